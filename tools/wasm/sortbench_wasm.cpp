// The page's door into the traced sorting forms: plain C functions that a script calls on a
// WebAssembly instance. A session holds the array typed in or generated and the last trace,
// written as the JSON sortbench-trace writes, so that the page plays and saves exactly the
// program's events.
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
  int arrangement;     // index in kArrangements
  std::uint32_t seed;  // what a random arrangement drew from
  char* json;          // the last trace as JSON, or nullptr
  std::size_t jsonLength;
  std::int64_t assignments;  // the last trace's counts
  std::int64_t comparisons;
};

constexpr int kArrangementCount = static_cast<int>(sizeof kArrangements / sizeof kArrangements[0]);

void DropJson(Session* session) {
  std::free(session->json);
  session->json = nullptr;
  session->jsonLength = 0;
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
  return k >= 0 && k < kArrangementCount ? kArrangements[k].code : nullptr;
}

SORTBENCH_EXPORT(sb_arrangement_label) const char* ArrangementLabel(int k) {
  return k >= 0 && k < kArrangementCount ? kArrangements[k].label : nullptr;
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
  kArrangements[k].generate(&session->input, n, seed);
  session->generated = true;
  session->arrangement = k;
  session->seed = seed;
  return session->input.items;
}

// Traces method k on the session's array; the length of its JSON (sb_json), or -1 when storage
// runs out.
SORTBENCH_EXPORT(sb_trace) long Run(Session* session, int k) {
  DropJson(session);
  const Array* input = &session->input;
  if (k < 0 || k >= kMethodCount || input->items == nullptr) {
    return -1;
  }
  Array array;
  Allocate(&array, input->count);
  if (array.items == nullptr) {
    return -1;
  }
  std::memcpy(array.items, input->items,
              static_cast<std::size_t>(input->count) * sizeof(std::int32_t));
  Trace trace = {};
  const TracedMethod* traced = FindTracedMethod(kMethods[k].code);
  bool done = traced != nullptr && traced->traced(&array, &trace) && !trace.truncated;
  if (done) {
    std::FILE* out = open_memstream(&session->json, &session->jsonLength);
    done = out != nullptr;
    if (done) {
      done =
          WriteTraceJson(out, kMethods[k].code,
                         session->generated ? kArrangements[session->arrangement].code : "values",
                         session->generated ? &session->seed : nullptr, input, &trace, &array);
      done = std::fclose(out) == 0 && done;
    }
  }
  session->assignments = trace.assignments;
  session->comparisons = trace.comparisons;
  FreeTrace(&trace);
  FreeArray(&array);
  if (!done) {
    DropJson(session);
    return -1;
  }
  return static_cast<long>(session->jsonLength);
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
