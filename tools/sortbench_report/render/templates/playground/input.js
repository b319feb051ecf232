// Reading what the user typed.
// The values of text (blank, comma or newline separated), or the problems with it.
function parseValues(text, largest) {
  var tokens = text.split(/[\s,]+/).filter(function (t) { return t !== ""; });
  var values = [], problems = [];
  tokens.forEach(function (token, k) {
    var where = "item " + (k + 1);
    if (!/^-?[0-9]+$/.test(token)) {
      problems.push("\u201c" + token + "\u201d (" + where + ") is not a whole number");
      return;
    }
    var value = Number(token);
    if (value < INT_MIN || value > INT_MAX) {
      problems.push("\u201c" + token + "\u201d (" + where + ") lies outside " + INT_MIN + " to " + INT_MAX);
      return;
    }
    values.push(value);
  });
  if (tokens.length === 0) problems.push("type at least one value");
  if (tokens.length > largest) problems.push(tokens.length + " values: at most " + largest + " fit");
  return problems.length ? {problems: problems} : {values: values};
}

function parseWhole(text, low, high, what) {
  if (!/^[0-9]+$/.test(text.trim())) return {problem: what + " \u201c" + text + "\u201d is not a whole number"};
  var v = Number(text.trim());
  if (v < low || v > high) return {problem: what + " " + v + " lies outside " + low + " to " + high};
  return {value: v};
}
