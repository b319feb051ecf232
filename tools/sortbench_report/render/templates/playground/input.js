// Reading what the user typed.
// The values of text (blank, comma, semicolon or newline separated), or the problems with it.
// A leading "+" and a typographic minus (U+2212, what a word processor or a slide pastes) are
// read as a number is written by hand; what was read so is said back in `took`.
function parseValues(text, largest) {
  var tokens = text.split(/[\s,;]+/).filter(function (t) { return t !== ""; });
  var values = [], problems = [], reread = false;
  tokens.forEach(function (token, k) {
    var where = "item " + (k + 1), plain = token.replace(/^\u2212/, "-").replace(/^\+/, "");
    if (!/^-?[0-9]+$/.test(plain)) {
      problems.push("\u201c" + token + "\u201d (" + where + ") is not a whole number");
      return;
    }
    var value = Number(plain);
    if (value < INT_MIN || value > INT_MAX) {
      problems.push("\u201c" + token + "\u201d (" + where + ") lies outside " + INT_MIN + " to " + INT_MAX);
      return;
    }
    if (plain !== token) reread = true;
    values.push(value);
  });
  if (tokens.length === 0) problems.push("type at least one value");
  if (tokens.length > largest) problems.push(tokens.length + " values: at most " + largest + " fit");
  if (problems.length) return {problems: problems};
  return {values: values, took: reread || /;/.test(text) ? "took " + values.length + " values: " +
    (values.length <= 40 ? values.join(", ") : values.slice(0, 40).join(", ") + ", \u2026") : ""};
}

function parseWhole(text, low, high, what) {
  if (!/^[0-9]+$/.test(text.trim())) return {problem: what + " \u201c" + text + "\u201d is not a whole number"};
  var v = Number(text.trim());
  if (v < low || v > high) return {problem: what + " " + v + " lies outside " + low + " to " + high};
  return {value: v};
}
