#include "Trace.h"

#include <cerrno>
#include <cinttypes>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "Sort.h"
#include "main.h"

namespace {

void Append(Trace* trace, const TraceEvent& event) {
  if (trace->count == trace->capacity) {
    const std::int64_t wanted = trace->capacity > 0 ? 2 * trace->capacity : 1024;
    void* grown =
        std::realloc(trace->events, static_cast<std::size_t>(wanted) * sizeof(TraceEvent));
    if (grown == nullptr) {
      trace->truncated = true;
      return;
    }
    trace->events = static_cast<TraceEvent*>(grown);
    trace->capacity = wanted;
  }
  trace->events[trace->count++] = event;
}

}  // namespace

void FreeTrace(Trace* trace) {
  std::free(trace->events);
  *trace = {};
}

void RecordAssignment(Trace* trace, TraceRule rule, TraceOperand target, TraceOperand source) {
  TraceEvent event = {};
  event.kind = TraceKind::kAssignment;
  event.rule = rule;
  event.first = target;
  event.second = source;
  Append(trace, event);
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
  Append(trace, event);
  ++trace->comparisons;
}

void RecordStructure(Trace* trace, TraceKind kind, std::int64_t a, std::int64_t b, std::int64_t c) {
  TraceEvent event = {};
  event.kind = kind;
  event.span[0] = a;
  event.span[1] = b;
  event.span[2] = c;
  Append(trace, event);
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

void WriteOperand(std::FILE* out, const TraceOperand& operand) {
  if (IsHeld(operand.place)) {
    std::fprintf(out, "{\"place\":\"%s\",\"value\":%" PRId32 "}", TracePlaceName(operand.place),
                 operand.value);
  } else {
    std::fprintf(out, "{\"place\":\"%s\",\"at\":%" PRId64 ",\"value\":%" PRId32 "}",
                 TracePlaceName(operand.place), operand.at, operand.value);
  }
}

void WriteEvent(std::FILE* out, const TraceEvent& event) {
  std::fprintf(out, "{\"kind\":\"%s\"", TraceKindName(event.kind));
  const std::int64_t* span = event.span;
  switch (event.kind) {
    case TraceKind::kAssignment:
      std::fprintf(out, ",\"rule\":\"%s\",\"target\":", TraceRuleName(event.rule));
      WriteOperand(out, event.first);
      std::fputs(",\"source\":", out);
      WriteOperand(out, event.second);
      break;
    case TraceKind::kComparison:
      std::fprintf(out, ",\"rule\":\"%s\",\"first\":", TraceRuleName(event.rule));
      WriteOperand(out, event.first);
      std::fprintf(out, ",\"op\":\"%s\",\"second\":", TraceOperatorName(event.op));
      WriteOperand(out, event.second);
      std::fputs(event.outcome ? ",\"outcome\":true" : ",\"outcome\":false", out);
      break;
    case TraceKind::kPartition:
      std::fprintf(out, ",\"left\":%" PRId64 ",\"right\":%" PRId64 ",\"pivot\":%" PRId64, span[0],
                   span[1], span[2]);
      break;
    case TraceKind::kSelection:
    case TraceKind::kPush:
    case TraceKind::kPop:
      std::fprintf(out, ",\"left\":%" PRId64 ",\"right\":%" PRId64, span[0], span[1]);
      break;
    case TraceKind::kSiftDown:
      std::fprintf(out, ",\"start\":%" PRId64 ",\"last\":%" PRId64, span[0], span[1]);
      break;
    case TraceKind::kMerge:
      std::fprintf(out, ",\"start\":%" PRId64 ",\"mid\":%" PRId64 ",\"end\":%" PRId64, span[0],
                   span[1], span[2]);
      break;
    case TraceKind::kPass:
      std::fprintf(out, ",\"width\":%" PRId64, span[0]);
      break;
    case TraceKind::kSwap:
      break;
  }
  std::fputc('}', out);
}

void WriteValues(std::FILE* out, const Array* values) {
  std::fputc('[', out);
  for (std::int32_t k = 0; k < values->count; ++k) {
    std::fprintf(out, k == 0 ? "%" PRId32 : ",%" PRId32, values->items[k]);
  }
  std::fputc(']', out);
}

// A method's or arrangement's label without the log's closing ";".
void WriteLabel(std::FILE* out, const char* label) {
  const std::size_t length = std::strlen(label);
  std::fprintf(out, "%.*s",
               static_cast<int>(length > 0 && label[length - 1] == ';' ? length - 1 : length),
               label);
}

}  // namespace

bool WriteTraceJson(std::FILE* out, const char* method, const char* arrangement,
                    const std::uint32_t* seed, const Array* input, const Trace* trace,
                    const Array* output) {
  const Method* found = FindMethod(method);
  const Arrangement* arranged = FindArrangement(arrangement);
  std::fprintf(out, "{\"format\":\"sortbench-trace\",\"version\":1,\"method\":\"%s\",", method);
  std::fputs("\"methodLabel\":\"", out);
  WriteLabel(out, found != nullptr ? found->label : method);
  std::fprintf(out, "\",\"arrangement\":\"%s\",\"arrangementLabel\":\"", arrangement);
  WriteLabel(out, arranged != nullptr ? arranged->label : "Typed in");
  if (seed != nullptr) {
    std::fprintf(out, "\",\"seed\":%" PRIu32, *seed);
  } else {
    std::fputs("\",\"seed\":null", out);
  }
  std::fprintf(out, ",\"size\":%" PRId32 ",\n\"input\":", input->count);
  WriteValues(out, input);
  std::fputs(",\n\"events\":[", out);
  for (std::int64_t k = 0; k < trace->count; ++k) {
    std::fputs(k == 0 ? "\n" : ",\n", out);
    WriteEvent(out, trace->events[k]);
  }
  std::fputs("],\n\"output\":", out);
  WriteValues(out, output);
  std::fprintf(out, ",\n\"counts\":{\"assignments\":%" PRId64 ",\"comparisons\":%" PRId64 "}}\n",
               trace->assignments, trace->comparisons);
  return std::fflush(out) == 0 && std::ferror(out) == 0;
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
    "usage: sortbench-trace METHOD ARRANGEMENT SIZE [--seed N]\n"
    "       sortbench-trace METHOD --values V1,V2,...\n"
    "Sorts one array with METHOD (qui, quio, hea, heao, mer, mero) and writes every counted\n"
    "assignment and comparison, in order, as JSON to standard output. ARRANGEMENT is one of\n"
    "sor, ran, als, inv; SIZE and the number of values lie between 1 and 4096. ran and als\n"
    "draw from seed N (0 to 4294967295; default the clock's second), which the trace records.\n";

int Refuse(std::FILE* err, const char* message, const char* argument) {
  std::fprintf(err, "sortbench-trace: ");
  std::fprintf(err, message, argument);
  std::fprintf(err, "\n%s", kUsage);
  return kTraceUsage;
}

constexpr int kOutOfMemory = 1;

int NoMemory(std::FILE* err) {
  std::fprintf(err, "sortbench-trace: not enough memory\n");
  return kOutOfMemory;
}

}  // namespace

bool ParseValues(const char* text, Array* values) {
  std::int64_t count = 1;
  for (const char* c = text; *c != '\0'; ++c) {
    count += *c == ',' ? 1 : 0;
  }
  if (count > kLargestTrace) {
    return false;
  }
  Array parsed;
  Allocate(&parsed, static_cast<int>(count));
  if (parsed.items == nullptr) {
    return false;
  }
  const char* item = text;
  for (std::int64_t k = 0; k < count; ++k) {
    const char* comma = std::strchr(item, ',');
    const std::size_t length =
        comma != nullptr ? static_cast<std::size_t>(comma - item) : std::strlen(item);
    char number[12];
    std::int64_t value = 0;
    if (length == 0 || length >= sizeof number) {
      FreeArray(&parsed);
      return false;
    }
    std::memcpy(number, item, length);
    number[length] = '\0';
    if (!ParseInteger(number, INT32_MIN, INT32_MAX, &value)) {
      FreeArray(&parsed);
      return false;
    }
    parsed.items[k] = static_cast<std::int32_t>(value);
    item = comma + 1;
  }
  *values = parsed;
  return true;
}

int RunTrace(int argc, char** argv, std::FILE* out, std::FILE* err) {
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(kUsage, out);
    return 0;
  }
  const bool seeded = argc == 6 && std::strcmp(argv[4], "--seed") == 0;
  if (argc != 4 && !seeded) {
    return Refuse(err, "expected METHOD ARRANGEMENT SIZE [--seed N] or METHOD --values LIST%s", "");
  }
  const Method* method = FindMethod(argv[1]);
  if (method == nullptr) {
    return Refuse(err, "unknown method \"%s\"", argv[1]);
  }
  Array input = {nullptr, 0};
  const char* arrangementCode = "values";
  std::uint32_t seed = static_cast<std::uint32_t>(std::time(nullptr));
  if (seeded && !ParseSeed(argv[5], &seed)) {
    return Refuse(err, "bad seed \"%s\": expected a whole number from 0 to 4294967295", argv[5]);
  }
  const bool typedIn = std::strcmp(argv[2], "--values") == 0;
  if (typedIn) {
    if (seeded) {
      return Refuse(err, "--seed goes with an arrangement, not with --values%s", "");
    }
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
    Allocate(&input, static_cast<int>(size));
    if (input.items == nullptr) {
      return NoMemory(err);
    }
    arrangement->generate(&input, static_cast<int>(size), seed);
  }
  Array array;
  Allocate(&array, input.count);
  if (array.items == nullptr) {
    FreeArray(&input);
    return NoMemory(err);
  }
  std::memcpy(array.items, input.items,
              static_cast<std::size_t>(input.count) * sizeof(std::int32_t));
  Trace trace = {};
  const bool sorted = FindTracedRoutine(method->code)(&array, &trace) && !trace.truncated;
  int status = 0;
  if (!sorted) {
    status = NoMemory(err);
  } else if (!WriteTraceJson(out, method->code, arrangementCode, typedIn ? nullptr : &seed, &input,
                             &trace, &array)) {
    std::fprintf(err, "sortbench-trace: cannot write the trace\n");
    status = 1;
  }
  FreeTrace(&trace);
  FreeArray(&array);
  FreeArray(&input);
  return status;
}

// Only the sortbench-trace program defines this: builds that compile every source into one
// program (the fuzz target, the huge test) have their entry point in main.cpp.
#ifdef SORTBENCH_TRACE_MAIN
int main(int argc, char** argv) {
  return RunTrace(argc, argv, stdout, stderr);
}
#endif

// The traced forms of the sorting routines, from Sort.cpp's bodies (see there why here).
#define SORTBENCH_TRACED_FORMS
#include "Sort.cpp"

namespace {

struct TracedMethod {
  const char* code;
  TracedRoutine traced;
};

constexpr TracedMethod kTracedMethods[] = {
    {"qui", QuickSortTraced},  {"quio", QuickSortOTraced}, {"hea", HeapSortTraced},
    {"heao", HeapSortOTraced}, {"mer", MergeSortTraced},   {"mero", MergeSortOTraced},
};

}  // namespace

TracedRoutine FindTracedRoutine(const char* code) {
  for (const TracedMethod& method : kTracedMethods) {
    if (std::strcmp(method.code, code) == 0) {
      return method.traced;
    }
  }
  return nullptr;
}
