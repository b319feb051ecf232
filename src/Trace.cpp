#include "Trace.h"

#include <cerrno>
#include <cinttypes>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Array.h"
#include "Sort.h"

void RecordAssignment(Trace* trace, TraceRule rule, TraceOperand target, TraceOperand source) {
  TraceEvent event = {};
  event.kind = TraceKind::kAssignment;
  event.rule = rule;
  event.first = target;
  event.second = source;
  trace->events.push_back(event);
  ++trace->assignments;
}

void RecordComparison(Trace* trace, TraceRule rule, TraceOperand first, TraceOperator op,
                      TraceOperand second) {
  TraceEvent event = {};
  event.kind = TraceKind::kComparison;
  event.rule = rule;
  event.op = op;
  event.outcome = Holds(first.value, op, second.value);
  event.first = first;
  event.second = second;
  trace->events.push_back(event);
  ++trace->comparisons;
}

void RecordStructure(Trace* trace, TraceKind kind, std::int64_t a, std::int64_t b, std::int64_t c) {
  TraceEvent event = {};
  event.kind = kind;
  event.span[0] = a;
  event.span[1] = b;
  event.span[2] = c;
  trace->events.push_back(event);
}

bool Holds(std::int32_t first, TraceOperator op, std::int32_t second) {
  switch (op) {
    case TraceOperator::kLess:
      return first < second;
    case TraceOperator::kGreater:
      return first > second;
    case TraceOperator::kGreaterOrEqual:
      return first >= second;
    case TraceOperator::kNone:
      break;
  }
  return false;
}

const char* TraceKindName(TraceKind kind) {
  switch (kind) {
    case TraceKind::kAssignment:
      return "assignment";
    case TraceKind::kComparison:
      return "comparison";
    case TraceKind::kPartition:
      return "partition";
    case TraceKind::kSelection:
      return "selection";
    case TraceKind::kSiftDown:
      return "sift-down";
    case TraceKind::kMerge:
      return "merge";
    case TraceKind::kPass:
      return "pass";
    case TraceKind::kSwap:
      return "swap";
    case TraceKind::kPush:
      return "push";
    case TraceKind::kPop:
      return "pop";
  }
  return "?";
}

const char* TracePlaceName(TracePlace place) {
  switch (place) {
    case TracePlace::kArray:
      return "array";
    case TracePlace::kScratch:
      return "scratch";
    case TracePlace::kBuffer:
      return "buffer";
    case TracePlace::kPivot:
      return "pivot";
    case TracePlace::kTemp:
      return "temp";
    case TracePlace::kSift:
      return "sift";
  }
  return "?";
}

const char* TraceRuleName(TraceRule rule) {
  switch (rule) {
    case TraceRule::kNone:
      return "";
    case TraceRule::kPivotChoice:
      return "pivot-choice";
    case TraceRule::kPivot:
      return "pivot";
    case TraceRule::kLeftScan:
      return "left-scan";
    case TraceRule::kRightScan:
      return "right-scan";
    case TraceRule::kExchange:
      return "exchange";
    case TraceRule::kSelectMin:
      return "select-min";
    case TraceRule::kSiftHold:
      return "sift-hold";
    case TraceRule::kSiftChild:
      return "sift-child";
    case TraceRule::kSiftTest:
      return "sift-test";
    case TraceRule::kSiftMove:
      return "sift-move";
    case TraceRule::kSiftStore:
      return "sift-store";
    case TraceRule::kCopy:
      return "copy";
    case TraceRule::kMergeCompare:
      return "merge-compare";
    case TraceRule::kMergeTake:
      return "merge-take";
    case TraceRule::kMergeRest:
      return "merge-rest";
    case TraceRule::kCarry:
      return "carry";
  }
  return "?";
}

const char* TraceOperatorName(TraceOperator op) {
  switch (op) {
    case TraceOperator::kLess:
      return "<";
    case TraceOperator::kGreater:
      return ">";
    case TraceOperator::kGreaterOrEqual:
      return ">=";
    case TraceOperator::kNone:
      break;
  }
  return "";
}

namespace {

bool IsHeld(TracePlace place) {
  return place == TracePlace::kPivot || place == TracePlace::kTemp || place == TracePlace::kSift;
}

void AppendOperand(std::string* json, const TraceOperand& operand) {
  char text[96];
  if (IsHeld(operand.place)) {
    std::snprintf(text, sizeof text, "{\"place\":\"%s\",\"value\":%" PRId32 "}",
                  TracePlaceName(operand.place), operand.value);
  } else {
    std::snprintf(text, sizeof text, "{\"place\":\"%s\",\"at\":%" PRId64 ",\"value\":%" PRId32 "}",
                  TracePlaceName(operand.place), operand.at, operand.value);
  }
  *json += text;
}

void AppendEvent(std::string* json, const TraceEvent& event) {
  char text[160];
  *json += "{\"kind\":\"";
  *json += TraceKindName(event.kind);
  *json += '"';
  const std::int64_t* span = event.span;
  switch (event.kind) {
    case TraceKind::kAssignment:
      *json += ",\"rule\":\"";
      *json += TraceRuleName(event.rule);
      *json += "\",\"target\":";
      AppendOperand(json, event.first);
      *json += ",\"source\":";
      AppendOperand(json, event.second);
      break;
    case TraceKind::kComparison:
      *json += ",\"rule\":\"";
      *json += TraceRuleName(event.rule);
      *json += "\",\"first\":";
      AppendOperand(json, event.first);
      *json += ",\"op\":\"";
      *json += TraceOperatorName(event.op);
      *json += "\",\"second\":";
      AppendOperand(json, event.second);
      *json += event.outcome ? ",\"outcome\":true" : ",\"outcome\":false";
      break;
    case TraceKind::kPartition:
      std::snprintf(text, sizeof text,
                    ",\"left\":%" PRId64 ",\"right\":%" PRId64 ",\"pivot\":%" PRId64, span[0],
                    span[1], span[2]);
      *json += text;
      break;
    case TraceKind::kSelection:
    case TraceKind::kPush:
    case TraceKind::kPop:
      std::snprintf(text, sizeof text, ",\"left\":%" PRId64 ",\"right\":%" PRId64, span[0],
                    span[1]);
      *json += text;
      break;
    case TraceKind::kSiftDown:
      std::snprintf(text, sizeof text, ",\"start\":%" PRId64 ",\"last\":%" PRId64, span[0],
                    span[1]);
      *json += text;
      break;
    case TraceKind::kMerge:
      std::snprintf(text, sizeof text,
                    ",\"start\":%" PRId64 ",\"mid\":%" PRId64 ",\"end\":%" PRId64, span[0], span[1],
                    span[2]);
      *json += text;
      break;
    case TraceKind::kPass:
      std::snprintf(text, sizeof text, ",\"width\":%" PRId64, span[0]);
      *json += text;
      break;
    case TraceKind::kSwap:
      break;
  }
  *json += '}';
}

void AppendValues(std::string* json, const std::vector<std::int32_t>& values) {
  *json += '[';
  char text[16];
  for (std::size_t k = 0; k < values.size(); ++k) {
    std::snprintf(text, sizeof text, k == 0 ? "%" PRId32 : ",%" PRId32, values[k]);
    *json += text;
  }
  *json += ']';
}

// A method's or arrangement's label without the log's closing ";".
std::string Unterminated(const char* label) {
  std::string text = label;
  if (!text.empty() && text.back() == ';') {
    text.pop_back();
  }
  return text;
}

}  // namespace

bool WriteTraceJson(std::FILE* out, const char* method, const char* arrangement,
                    const std::vector<std::int32_t>& input, const Trace* trace,
                    const std::vector<std::int32_t>& output) {
  const Method* found = FindMethod(method);
  const Arrangement* arranged = FindArrangement(arrangement);
  std::string json = "{\"format\":\"sortbench-trace\",\"version\":1,\"method\":\"";
  json += method;
  json += "\",\"methodLabel\":\"";
  json += found != nullptr ? Unterminated(found->label) : method;
  json += "\",\"arrangement\":\"";
  json += arrangement;
  json += "\",\"arrangementLabel\":\"";
  json += arranged != nullptr ? Unterminated(arranged->label) : "Typed in";
  char text[96];
  std::snprintf(text, sizeof text, "\",\"size\":%zu,\n\"input\":", input.size());
  json += text;
  AppendValues(&json, input);
  json += ",\n\"events\":[";
  for (std::size_t k = 0; k < trace->events.size(); ++k) {
    json += k == 0 ? "\n" : ",\n";
    AppendEvent(&json, trace->events[k]);
  }
  json += "],\n\"output\":";
  AppendValues(&json, output);
  std::snprintf(text, sizeof text,
                ",\n\"counts\":{\"assignments\":%" PRId64 ",\"comparisons\":%" PRId64 "}}\n",
                trace->assignments, trace->comparisons);
  json += text;
  return std::fwrite(json.data(), 1, json.size(), out) == json.size() && std::fflush(out) == 0;
}

namespace {

// A decimal integer in [low, high], all of text; no blanks, no '+'.
bool ParseInteger(const char* text, std::int64_t low, std::int64_t high, std::int64_t* value) {
  const char* digits = text[0] == '-' ? text + 1 : text;
  if (digits[0] < '0' || digits[0] > '9') {
    return false;
  }
  errno = 0;
  char* end = nullptr;
  const long long parsed = std::strtoll(text, &end, 10);
  if (errno != 0 || *end != '\0' || parsed < low || parsed > high) {
    return false;
  }
  *value = parsed;
  return true;
}

constexpr const char* kUsage =
    "usage: sortbench-trace METHOD ARRANGEMENT SIZE\n"
    "       sortbench-trace METHOD --values V1,V2,...\n"
    "Sorts one array with METHOD (qui, quio, hea, heao, mer, mero) and writes every counted\n"
    "assignment and comparison, in order, as JSON to standard output. ARRANGEMENT is one of\n"
    "sor, ran, als, inv; SIZE and the number of values lie between 1 and 4096.\n";

int Refuse(std::FILE* err, const char* message, const char* argument) {
  std::fprintf(err, "sortbench-trace: ");
  std::fprintf(err, message, argument);
  std::fprintf(err, "\n%s", kUsage);
  return kTraceUsage;
}

}  // namespace

bool ParseValues(const char* text, std::vector<std::int32_t>* values) {
  values->clear();
  const char* item = text;
  for (;;) {
    const char* comma = std::strchr(item, ',');
    const std::size_t length =
        comma != nullptr ? static_cast<std::size_t>(comma - item) : std::strlen(item);
    if (length == 0 || length > 11 || values->size() == kLargestTrace) {
      return false;
    }
    char number[12];
    std::memcpy(number, item, length);
    number[length] = '\0';
    std::int64_t value = 0;
    if (!ParseInteger(number, INT32_MIN, INT32_MAX, &value)) {
      return false;
    }
    values->push_back(static_cast<std::int32_t>(value));
    if (comma == nullptr) {
      return true;
    }
    item = comma + 1;
  }
}

int RunTrace(int argc, char** argv, std::FILE* out, std::FILE* err) {
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(kUsage, out);
    return 0;
  }
  if (argc != 4) {
    return Refuse(err, "expected METHOD ARRANGEMENT SIZE or METHOD --values LIST%s", "");
  }
  const Method* method = FindMethod(argv[1]);
  if (method == nullptr) {
    return Refuse(err, "unknown method \"%s\"", argv[1]);
  }
  std::vector<std::int32_t> input;
  const char* arrangementCode = "values";
  if (std::strcmp(argv[2], "--values") == 0) {
    if (!ParseValues(argv[3], &input)) {
      return Refuse(err,
                    "bad value list \"%s\": expected 1 to 4096 comma-separated integers between "
                    "-2147483648 and 2147483647",
                    argv[3]);
    }
  } else {
    const Arrangement* arrangement = FindArrangement(argv[2]);
    if (arrangement == nullptr) {
      return Refuse(err, "unknown arrangement \"%s\"", argv[2]);
    }
    std::int64_t size = 0;
    if (!ParseInteger(argv[3], 1, kLargestTrace, &size)) {
      return Refuse(err, "bad size \"%s\": expected a whole number from 1 to 4096", argv[3]);
    }
    arrangementCode = arrangement->code;
    Array generated;
    Allocate(&generated, static_cast<int>(size));
    if (generated.items == nullptr) {
      std::fprintf(err, "sortbench-trace: not enough memory\n");
      return 1;
    }
    arrangement->generate(&generated, static_cast<int>(size));
    input.assign(generated.items, generated.items + generated.count);
    FreeArray(&generated);
  }
  Array array;
  Allocate(&array, static_cast<int>(input.size()));
  if (array.items == nullptr) {
    std::fprintf(err, "sortbench-trace: not enough memory\n");
    return 1;
  }
  std::memcpy(array.items, input.data(), input.size() * sizeof(std::int32_t));
  Trace trace = {};
  const bool sorted = method->traced(&array, &trace);
  const std::vector<std::int32_t> output(array.items, array.items + array.count);
  FreeArray(&array);
  if (!sorted) {
    std::fprintf(err, "sortbench-trace: not enough memory to sort\n");
    return 1;
  }
  if (!WriteTraceJson(out, method->code, arrangementCode, input, &trace, output)) {
    std::fprintf(err, "sortbench-trace: cannot write the trace\n");
    return 1;
  }
  return 0;
}

#ifndef SORTBENCH_NO_MAIN
int main(int argc, char** argv) {
  return RunTrace(argc, argv, stdout, stderr);
}
#endif
