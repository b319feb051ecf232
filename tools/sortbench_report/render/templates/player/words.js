// The routines' words and position names come as data (each routine's descriptor), in a small
// form read here, so that the player holds no routine of its own:
//
//   a phrase    a string, a list of phrases said one after the other, or
//               {"if": condition, "then": phrase, "else": phrase}
//   a string    text with {expression} filled in: an operand stands for its place's name
//   condition   "a == b", "a != b", "a < b", "a > b", "!a" or "a" (a truthy value), or a list
//               of conditions that must all hold
//   expression  names and whole numbers joined by + and -, a name a path such as first.at
//               into the step's values; a quoted 'word' is a string

// A term of an expression, read once: a number, a quoted string or a path of keys.
function term(path) {
  if (/^-?[0-9]+$/.test(path)) return {value: Number(path)};
  if (/^'.*'$/.test(path)) return {value: path.slice(1, -1)};
  return {keys: path.split(".")};
}

function valueOf(vars, t) {
  if (!t.keys) return t.value;
  var v = vars;
  for (var k = 0; k < t.keys.length; k++) {
    if (v === null || v === undefined) return undefined;
    v = v[t.keys[k]];
  }
  return v;
}

// Each expression's terms and signs, read once: the cursors evaluate a few expressions for
// every event of a trace, a million times at 4096 elements.
var expressions = new Map();
function evaluate(vars, text) {
  var parts = expressions.get(text);
  if (!parts) {
    parts = text.trim().split(/\s+/).map(function (token, k) { return k % 2 ? token : term(token); });
    expressions.set(text, parts);
  }
  var v = valueOf(vars, parts[0]);
  for (var k = 1; k + 1 < parts.length; k += 2) {
    var w = valueOf(vars, parts[k + 1]);
    v = parts[k] === "+" ? v + w : v - w;
  }
  return v;
}

function holdsIn(vars, condition) {
  if (Array.isArray(condition)) return condition.every(function (c) { return holdsIn(vars, c); });
  var m = /^(.*?) (==|!=|<|>) (.*)$/.exec(condition);
  if (!m) return condition[0] === "!" ? !evaluate(vars, condition.slice(1)) : Boolean(evaluate(vars, condition));
  var a = evaluate(vars, m[1]), b = evaluate(vars, m[3]);
  return m[2] === "==" ? a === b : m[2] === "!=" ? a !== b : m[2] === "<" ? a < b : a > b;
}

function say(vars, phrase) {
  if (phrase === undefined || phrase === null) return "";
  if (Array.isArray(phrase)) return phrase.map(function (p) { return say(vars, p); }).join("");
  if (typeof phrase === "object") return say(vars, holdsIn(vars, phrase["if"]) ? phrase.then : phrase["else"]);
  return phrase.replace(/\{([^}]*)\}/g, function (_, expression) {
    var v = evaluate(vars, expression);
    return v !== null && typeof v === "object" && "place" in v ? vars.place(v) : String(v);
  });
}
