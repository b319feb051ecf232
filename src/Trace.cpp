/*
 * Collects the steps of a sort as a growing array of events and turns them into one JSON object.
 * The Record functions fill a zeroed TraceEvent and hand it to Append, where the storage grows;
 * those for assignments and comparisons also raise the tallies in Trace. WriteTraceJson later
 * walks the events in recorded order through WriteEvent, which takes its strings from the name
 * functions. The Trace owns its block, so it must start zeroed, be written out before FreeTrace,
 * and be freed at the end.
 */
#include "Trace.h"

#include <cinttypes>
#include <cstdlib>
#include <cstring>

#include "Arrangements.h"
#include "SortHarness.h"

namespace {

void Append(Trace* trace, const TraceEvent& event) {
  // A refused growth ends the trace: retried on every later event, a growth of gigabytes
  // took minutes to fail, and one that succeeded later would leave a hole in the events.
  if (trace->truncated) {
    return;
  }
  if (trace->count == trace->capacity) {
    // Doubling from 1024 (then 2048, 4096 and so on) keeps the number of reallocations small for
    // long traces. A zeroed Trace has capacity 0 and a null block, which realloc treats as a first
    // allocation.
    const std::int64_t wanted = trace->capacity > 0 ? 2 * trace->capacity : 1024;
    // Kept apart from trace->events until it is known to be good: a failed realloc leaves the old
    // block allocated, and FreeTrace must still find it.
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

// Clears the whole struct as well, so the Trace can record again from empty and a second call only
// frees a null pointer.
void FreeTrace(Trace* trace) {
  std::free(trace->events);
  *trace = {};
}

void RecordAssignment(Trace* trace, TraceRule rule, TraceOperand target, TraceOperand source) {
  // Zeroing gives the fields an assignment has no use for, op, outcome and span, a defined value.
  TraceEvent event = {};
  event.kind = TraceKind::kAssignment;
  event.rule = rule;
  event.first = target;
  event.second = source;
  Append(trace, event);
  // The tally goes up even when Append drops the event, so after truncation it can exceed the
  // assignments stored.
  ++trace->assignments;
}

void RecordComparison(Trace* trace, TraceRule rule, TraceOperand first, TraceOperator op,
                      TraceOperand second) {
  TraceEvent event = {};
  event.kind = TraceKind::kComparison;
  event.rule = rule;
  event.op = op;
  // Worked out here from the recorded values instead of being passed in, so operands, operator and
  // outcome agree in the JSON: 5 kGreater 3 gives true.
  event.outcome = Holds(first.value, op, second.value);
  event.first = first;
  event.second = second;
  Append(trace, event);
  ++trace->comparisons;
}

// The meaning of a, b and c depends on kind, and WriteEvent has to read them in the same order.
// For a merge they are start, mid and end; for a partition the third is the pivot's value, not a
// position. No tally changes, because structure is not counted work.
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
    // Listed instead of covered by a default, so that a compiler with switch warnings on can point
    // out a new operator that lacks a case.
    case TraceOperator::kNone:
      break;
  }
  return false;
}

// These strings are part of the JSON format, so renaming one changes what readers of a trace must
// match. A new TraceKind needs a case here and another in WriteEvent, or it is written as "?"
// without fields.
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
    case TraceKind::kMakeHeap:
      return "make-heap";
    case TraceKind::kExtract:
      return "extract";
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

// Held values live in a variable of the routine, not in a block, so their position carries no
// information. A new TracePlace of that sort must be added here, or its meaningless 0 is written
// as a position.
bool IsHeld(TracePlace place) {
  return place == TracePlace::kPivot || place == TracePlace::kTemp || place == TracePlace::kSift;
}

// An array operand becomes {"place":"array","at":3,"value":7}, a held one just
// {"place":"pivot","value":7}.
void WriteOperand(std::FILE* out, const TraceOperand& operand) {
  if (IsHeld(operand.place)) {
    std::fprintf(out, "{\"place\":\"%s\",\"value\":%" PRId32 "}", TracePlaceName(operand.place),
                 operand.value);
  } else {
    std::fprintf(out, "{\"place\":\"%s\",\"at\":%" PRId64 ",\"value\":%" PRId32 "}",
                 TracePlaceName(operand.place), operand.at, operand.value);
  }
}

// The opening brace and the kind come first, each case adds its own fields with a leading comma,
// and the brace after the switch closes the object. A kind without fields therefore still gives
// valid JSON, as {"kind":"swap"} does.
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
    case TraceKind::kMakeHeap:
      std::fprintf(out, ",\"first\":%" PRId64 ",\"last\":%" PRId64, span[0], span[1]);
      break;
    case TraceKind::kExtract:
      std::fprintf(out, ",\"m\":%" PRId64, span[0]);
      break;
    case TraceKind::kSwap:
      break;
  }
  std::fputc('}', out);
}

void WriteValues(std::FILE* out, const Array* values) {
  std::fputc('[', out);
  for (std::int32_t k = 0; k < values->count; ++k) {
    // The comma goes before each value but the first, so 3, 1, 2 gives [3,1,2] and an empty array
    // gives [].
    std::fprintf(out, k == 0 ? "%" PRId32 : ",%" PRId32, values->items[k]);
  }
  std::fputc(']', out);
}

// A method's or arrangement's label without the log's closing ";".
void WriteLabel(std::FILE* out, const char* label) {
  const std::size_t length = std::strlen(label);
  // The precision cuts the label without copying it: a label of 4 characters ending in ';' prints
  // 3. Testing length first keeps label[length - 1] from reading before an empty label.
  std::fprintf(out, "%.*s",
               static_cast<int>(length > 0 && label[length - 1] == ';' ? length - 1 : length),
               label);
}

}  // namespace

// Codes and labels go between the quotes without escaping, so they must hold no quote or
// backslash. RunTrace passes only codes it has looked up, or "values".
bool WriteTraceJson(std::FILE* out, const char* method, const char* arrangement,
                    const std::uint32_t* seed, const Array* input, const Trace* trace,
                    const Array* output) {
  const Method* found = FindMethod(method);
  const Arrangement* arranged = FindArrangement(arrangement);
  std::fprintf(out, "{\"format\":\"sortbench-trace\",\"version\":1,\"method\":\"%s\",", method);
  std::fputs("\"methodLabel\":\"", out);
  WriteLabel(out, found != nullptr ? found->label : method);
  std::fprintf(out, "\",\"arrangement\":\"%s\",\"arrangementLabel\":\"", arrangement);
  int values = 0;  // a study arrangement's k, which its label leaves to the code
  // Tried only when no plain arrangement matches, the same order as in RunTrace, so a code gets
  // the label of the arrangement that made the array. If neither lookup matches, the label is
  // "Typed in".
  const StudyArrangement* studied =
      arranged == nullptr ? FindStudyArrangement(arrangement, &values) : nullptr;
  WriteLabel(out, arranged != nullptr  ? arranged->label
                  : studied != nullptr ? studied->label
                                       : "Typed in");
  // Both branches begin with the quote that closes arrangementLabel.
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
  // Taken from the running tallies, not recounted from the events.
  std::fprintf(out, ",\n\"counts\":{\"assignments\":%" PRId64 ",\"comparisons\":%" PRId64 "}}\n",
               trace->assignments, trace->comparisons);
  // The writes above go unchecked because a stream's error flag stays set once one fails; the
  // flush brings out failures still hidden in the buffer.
  return std::fflush(out) == 0 && std::ferror(out) == 0;
}
