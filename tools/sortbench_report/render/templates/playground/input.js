// Reading what the user typed.
// A paste of a wrong file can hold a million bad tokens, or one of a million characters: the
// message names the first few, each cut short, and counts the rest.
var NAMED_PROBLEMS = 5, NAMED_LENGTH = 24;

function quoteToken(token) {
  return "\u201c" + (token.length > NAMED_LENGTH ? token.slice(0, NAMED_LENGTH) + "\u2026" : token) +
    "\u201d";
}

// The values of text (blank, comma, semicolon or newline separated), or the problems with it.
// A leading "+" and a typographic minus (U+2212, what a word processor or a slide pastes) are
// read as a number is written by hand; what was read so is said back in `took`.
function parseValues(text, largest) {
  var tokens = text.split(/[\s,;]+/).filter(function (t) { return t !== ""; });
  var values = [], problems = [], bad = 0, reread = false;
  function refuse(token, k, why) {
    if (++bad <= NAMED_PROBLEMS) problems.push(quoteToken(token) + " (item " + (k + 1) + ") " + why);
  }
  tokens.forEach(function (token, k) {
    var plain = token.replace(/^\u2212/, "-").replace(/^\+/, "");
    if (!/^-?[0-9]+$/.test(plain)) return refuse(token, k, "is not a whole number");
    var value = Number(plain);
    if (value < INT_MIN || value > INT_MAX) return refuse(token, k, "lies outside " + INT_MIN + " to " + INT_MAX);
    if (plain !== token) reread = true;
    values.push(value);
  });
  if (bad > NAMED_PROBLEMS) problems.push("and " + (bad - NAMED_PROBLEMS) + " more (" + bad + " bad items in all)");
  if (tokens.length === 0) problems.push("type at least one value");
  if (tokens.length > largest) problems.push(tokens.length + " values: at most " + largest + " fit");
  if (problems.length) return {problems: problems};
  return {values: values, took: reread || /;/.test(text) ? "took " + values.length + " values: " +
    (values.length <= 40 ? values.join(", ") : values.slice(0, 40).join(", ") + ", \u2026") : ""};
}

function parseWhole(text, low, high, what) {
  if (!/^[0-9]+$/.test(text.trim())) return {problem: what + " " + quoteToken(text) + " is not a whole number"};
  var v = Number(text.trim());
  if (v < low || v > high) return {problem: what + " " + v + " lies outside " + low + " to " + high};
  return {value: v};
}
