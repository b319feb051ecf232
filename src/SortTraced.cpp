// The traced forms of the sorting routines, from the same bodies as the timed forms. A file of
// their own, in a library of its own, so that programs that do not trace do not link them.
#include "SortBodies.h"
#include "SortHarness.h"
#include "Trace.h"

// The traced forms count nothing themselves, so the counters they are handed stay untouched.
bool QuickSortTraced(Array* array, Trace* trace) {
  std::int64_t unused = 0;
  return TryQuickSortT<false>(array, &unused, &unused, trace);
}

bool QuickSortOTraced(Array* array, Trace* trace) {
  std::int64_t unused = 0;
  return TryQuickSortOT<false>(array, &unused, &unused, trace);
}

bool HeapSortTraced(Array* array, Trace* trace) {
  std::int64_t unused = 0;
  return TryHeapSortT<false>(array, &unused, &unused, trace);
}

bool HeapSortOTraced(Array* array, Trace* trace) {
  std::int64_t unused = 0;
  return TryHeapSortOT<false>(array, &unused, &unused, trace);
}

bool MergeSortTraced(Array* array, Trace* trace) {
  std::int64_t unused = 0;
  return TryMergeSortT<false>(array, &unused, &unused, trace);
}

bool MergeSortOTraced(Array* array, Trace* trace) {
  std::int64_t unused = 0;
  return TryMergeSortOT<false>(array, &unused, &unused, trace);
}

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
