// The traced forms of the sorting routines, from the same bodies as the timed forms, and their
// table. A file of their own, in a library of its own, so that programs that do not trace do
// not link them.
#include <cstring>
#include <iterator>

#include "SortBodies.h"
#include "SortHarness.h"
#include "Trace.h"

// Each traced form runs its Try form's template body (TryQuickSort: TryQuickSortT) with the
// counting left out and the trace recording. It counts nothing itself, so the counters it hands
// the body stay untouched.
#define SORTBENCH_METHOD(code, routine, tryRoutine, uncounted, traced, ...) \
  bool traced(Array* array, Trace* trace) {                                 \
    std::int64_t unused = 0;                                                \
    return tryRoutine##T<false>(array, &unused, &unused, trace);            \
  }
#include "methods.def"

namespace {

#define SORTBENCH_METHOD(code, routine, tryRoutine, uncounted, traced, label, title, name, family, \
                         storage, ...)                                                             \
  constexpr TraceRule k##routine##Rules[] = {__VA_ARGS__};
#include "methods.def"

constexpr TracedMethod kTracedMethods[] = {
#define SORTBENCH_METHOD(code, routine, tryRoutine, uncounted, traced, ...) \
  {code, traced, k##routine##Rules, static_cast<int>(std::size(k##routine##Rules))},
#include "methods.def"
};

// A row missing, out of order or without its routine fails the build, never a lookup.
constexpr bool TracedFollowMethods() {
  if (std::size(kTracedMethods) != std::size(kMethods)) {
    return false;
  }
  for (int k = 0; k < kMethodCount; ++k) {
    if (!SameText(kTracedMethods[k].code, kMethods[k].code) ||
        kTracedMethods[k].traced == nullptr || kTracedMethods[k].ruleCount == 0) {
      return false;
    }
  }
  return true;
}
static_assert(TracedFollowMethods(),
              "kTracedMethods must hold a traced routine for each row of kMethods, in its order");

}  // namespace

const TracedMethod* FindTracedMethod(const char* code) {
  for (const TracedMethod& method : kTracedMethods) {
    if (std::strcmp(method.code, code) == 0) {
      return &method;
    }
  }
  return nullptr;
}
