// The page's door into the traced sorting forms: plain C functions that a script calls on a
// WebAssembly instance. A session holds the array typed in or generated and the last trace,
// written as the JSON sortbench-trace writes (to save it, or to check it against the program),
// or as that JSON without its events plus the events packed in words (to play it: a large
// trace's JSON is longer than a browser's longest string).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Arrangements.h"
#include "Array.h"
#include "Seeds.h"
#include "SortHarness.h"
#include "Trace.h"
#include "TraceCli.h"

#define SORTBENCH_EXPORT(name) extern "C" __attribute__((export_name(#name)))

namespace {

struct Session {
  Array input;         // the array to sort: typed in, or made by a generator
  bool generated;      // made by a generator (then arrangement and seed say which)
  int arrangement;     // index in the page's arrangements (ArrangementCode)
  std::uint32_t seed;  // what a random arrangement drew from
  char* json;          // the last trace as JSON, or nullptr
  std::size_t jsonLength;
  std::int64_t assignments;  // the last trace's counts
  std::int64_t comparisons;
  std::int32_t* words;  // the last packed trace's events, kEventWords each, or nullptr
  std::int64_t eventCount;
};

// A packed event: word 0 holds the kind (bits 0-3), the rule (4-8), the operator (9-10), the
// outcome (11) and the two operands' places (12-14, 15-17); a counted step's operands follow
// as (at, value) pairs in words 1-4, a structure event's span in words 1-3. Positions and
// values fit 32 bits: a trace holds at most kLargestTrace elements.
constexpr int kEventWords = 5;

constexpr int kScriptArrangements =
    static_cast<int>(sizeof kArrangements / sizeof kArrangements[0]);

// The study arrangements the page offers after the script's, each with its k: few values as one
// choice, four of them, which a trace of a few dozen elements shows as runs of equal heights.
struct OfferedStudy {
  const char* code;  // as FindStudyArrangement reads it
  const char* label;
};
constexpr OfferedStudy kOfferedStudies[] = {
    {"shu", "Shuffled;"},
    {"few4", "Four values;"},
};

constexpr int kArrangementCount =
    kScriptArrangements + static_cast<int>(sizeof kOfferedStudies / sizeof kOfferedStudies[0]);

const char* CodeOf(int k) {
  return k < kScriptArrangements ? kArrangements[k].code
                                 : kOfferedStudies[k - kScriptArrangements].code;
}

void GenerateOffered(int k, Array* array, std::uint32_t seed) {
  if (k < kScriptArrangements) {
    kArrangements[k].generate(array, array->count, seed);
    return;
  }
  int values = 0;
  const StudyArrangement* studied = FindStudyArrangement(CodeOf(k), &values);
  studied->generate(array, values, seed);
}

void DropJson(Session* session) {
  std::free(session->json);
  session->json = nullptr;
  session->jsonLength = 0;
  std::free(session->words);
  session->words = nullptr;
  session->eventCount = 0;
}

void Pack(const TraceEvent& e, std::int32_t* w) {
  w[0] = static_cast<std::int32_t>(
      static_cast<std::uint32_t>(e.kind) | static_cast<std::uint32_t>(e.rule) << 4 |
      static_cast<std::uint32_t>(e.op) << 9 | static_cast<std::uint32_t>(e.outcome) << 11 |
      static_cast<std::uint32_t>(e.first.place) << 12 |
      static_cast<std::uint32_t>(e.second.place) << 15);
  if (e.kind == TraceKind::kAssignment || e.kind == TraceKind::kComparison) {
    w[1] = static_cast<std::int32_t>(e.first.at);
    w[2] = e.first.value;
    w[3] = static_cast<std::int32_t>(e.second.at);
    w[4] = e.second.value;
  } else {
    w[1] = static_cast<std::int32_t>(e.span[0]);
    w[2] = static_cast<std::int32_t>(e.span[1]);
    w[3] = static_cast<std::int32_t>(e.span[2]);
    w[4] = 0;
  }
}

}  // namespace

SORTBENCH_EXPORT(sb_open) Session* OpenSession() {
  return static_cast<Session*>(std::calloc(1, sizeof(Session)));
}

SORTBENCH_EXPORT(sb_largest) int Largest() {
  return kLargestTrace;
}

SORTBENCH_EXPORT(sb_method_count) int MethodCount() {
  return kMethodCount;
}

SORTBENCH_EXPORT(sb_method_code) const char* MethodCode(int k) {
  return k >= 0 && k < kMethodCount ? kMethods[k].code : nullptr;
}

SORTBENCH_EXPORT(sb_method_label) const char* MethodLabel(int k) {
  return k >= 0 && k < kMethodCount ? kMethods[k].label : nullptr;
}

SORTBENCH_EXPORT(sb_arrangement_count) int ArrangementCount() {
  return kArrangementCount;
}

SORTBENCH_EXPORT(sb_arrangement_code) const char* ArrangementCode(int k) {
  return k >= 0 && k < kArrangementCount ? CodeOf(k) : nullptr;
}

SORTBENCH_EXPORT(sb_arrangement_label) const char* ArrangementLabel(int k) {
  if (k < 0 || k >= kArrangementCount) {
    return nullptr;
  }
  return k < kScriptArrangements ? kArrangements[k].label
                                 : kOfferedStudies[k - kScriptArrangements].label;
}

// The names the JSON gives an event's kinds, places, rules and operators, by their number in a
// packed event; nullptr past the last.
SORTBENCH_EXPORT(sb_kind_name) const char* KindName(int k) {
  return k >= 0 && k <= static_cast<int>(kLastTraceKind) ? TraceKindName(static_cast<TraceKind>(k))
                                                         : nullptr;
}

SORTBENCH_EXPORT(sb_place_name) const char* PlaceName(int k) {
  return k >= 0 && k <= static_cast<int>(kLastTracePlace)
             ? TracePlaceName(static_cast<TracePlace>(k))
             : nullptr;
}

SORTBENCH_EXPORT(sb_rule_name) const char* RuleName(int k) {
  return k >= 0 && k <= static_cast<int>(kLastTraceRule) ? TraceRuleName(static_cast<TraceRule>(k))
                                                         : nullptr;
}

SORTBENCH_EXPORT(sb_operator_name) const char* OperatorName(int k) {
  return k >= 0 && k <= static_cast<int>(kLastTraceOperator)
             ? TraceOperatorName(static_cast<TraceOperator>(k))
             : nullptr;
}

SORTBENCH_EXPORT(sb_line_seed) std::uint32_t LineSeedOf(std::uint32_t seed, int line) {
  return LineSeed(seed, line);
}

// Storage for n values that the caller writes in; nullptr when n is out of range or storage
// runs out.
SORTBENCH_EXPORT(sb_values) std::int32_t* Values(Session* session, int n) {
  FreeArray(&session->input);
  session->generated = false;
  if (n < 1 || n > kLargestTrace) {
    return nullptr;
  }
  Allocate(&session->input, n);
  return session->input.items;
}

// Makes arrangement k of n elements from seed; the array, or nullptr.
SORTBENCH_EXPORT(sb_generate)
std::int32_t* Generate(Session* session, int k, int n, std::uint32_t seed) {
  if (k < 0 || k >= kArrangementCount || Values(session, n) == nullptr) {
    return nullptr;
  }
  GenerateOffered(k, &session->input, seed);
  session->generated = true;
  session->arrangement = k;
  session->seed = seed;
  return session->input.items;
}

namespace {

// Traces method k on the session's array and writes it: as the program's JSON when packed is
// false, else as that JSON without its events and the events packed. False when storage runs
// out.
bool TraceInto(Session* session, int k, bool packed) {
  DropJson(session);
  const Array* input = &session->input;
  if (k < 0 || k >= kMethodCount || input->items == nullptr) {
    return false;
  }
  Array array;
  Allocate(&array, input->count);
  if (array.items == nullptr) {
    return false;
  }
  std::memcpy(array.items, input->items,
              static_cast<std::size_t>(input->count) * sizeof(std::int32_t));
  Trace trace = {};
  bool done = FindTracedMethod(kMethods[k].code)->traced(&array, &trace) && !trace.truncated;
  Trace written = trace;
  if (done && packed) {
    session->words = static_cast<std::int32_t*>(std::malloc(
        static_cast<std::size_t>(trace.count) * kEventWords * sizeof(std::int32_t) + 1));
    done = session->words != nullptr;
    for (std::int64_t e = 0; done && e < trace.count; ++e) {
      Pack(trace.events[e], session->words + e * kEventWords);
    }
    session->eventCount = trace.count;
    written.count = 0;  // the head: everything but the events
  }
  if (done) {
    std::FILE* out = open_memstream(&session->json, &session->jsonLength);
    done = out != nullptr;
    if (done) {
      done = WriteTraceJson(out, kMethods[k].code,
                            session->generated ? CodeOf(session->arrangement) : "values",
                            session->generated ? &session->seed : nullptr, input, &written, &array);
      done = std::fclose(out) == 0 && done;
    }
  }
  session->assignments = trace.assignments;
  session->comparisons = trace.comparisons;
  FreeTrace(&trace);
  FreeArray(&array);
  if (!done) {
    DropJson(session);
  }
  return done;
}

}  // namespace

// Traces method k on the session's array; the length of its JSON (sb_json), or -1 when storage
// runs out.
SORTBENCH_EXPORT(sb_trace) long Run(Session* session, int k) {
  return TraceInto(session, k, false) ? static_cast<long>(session->jsonLength) : -1;
}

// Traces method k for playing: the number of its events (sb_events, kEventWords words each),
// with the rest of its JSON in sb_json (sb_json_length bytes); -1 when storage runs out.
SORTBENCH_EXPORT(sb_trace_packed) long RunPacked(Session* session, int k) {
  return TraceInto(session, k, true) ? static_cast<long>(session->eventCount) : -1;
}

SORTBENCH_EXPORT(sb_events) const std::int32_t* Events(Session* session) {
  return session->words;
}

SORTBENCH_EXPORT(sb_event_words) int EventWords() {
  return kEventWords;
}

SORTBENCH_EXPORT(sb_json_length) long JsonLength(Session* session) {
  return static_cast<long>(session->jsonLength);
}

// Storage of the last trace given back, once the page holds its copy.
SORTBENCH_EXPORT(sb_drop) void Drop(Session* session) {
  DropJson(session);
}

SORTBENCH_EXPORT(sb_json) const char* Json(Session* session) {
  return session->json;
}

SORTBENCH_EXPORT(sb_assignments) std::int64_t Assignments(Session* session) {
  return session->assignments;
}

SORTBENCH_EXPORT(sb_comparisons) std::int64_t Comparisons(Session* session) {
  return session->comparisons;
}
