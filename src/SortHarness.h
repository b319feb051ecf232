// What the harness around the six routines needs and a reader of Sort.h does not: the forms
// that report a lack of storage instead of ending the process, the uncounted forms the
// benchmarks time, the traced forms, and the method table the driver dispatches through.
#ifndef SORTBENCH_SORT_HARNESS_H
#define SORTBENCH_SORT_HARNESS_H

#include <cstdint>

#include "Array.h"
#include "Sort.h"

struct Trace;

// The iterative quicksort (QuickSortO) starting with a stack of the given capacity; the stack grows
// when a push is refused, so the result and the counts do not depend on the capacity.
void QuickSortOWithCapacity(Array* array, int capacity, std::int64_t* assignments,
                            std::int64_t* comparisons);

// The routines of Sort.h print "Not enough memory to sort" and end the process when a stack,
// scratch array or run buffer cannot be obtained. Their Try forms return false instead (the
// array is then partly sorted and the counts are partial), so that a caller can record why it
// stops; those that need no storage always return true.
//
// The uncounted forms are compiled from the same bodies with the counting left out: they leave
// every array exactly as the counted forms do and never touch the counters. The benchmarks time
// them against the counted forms to show what the counting costs.
//
// The traced forms are compiled from the same bodies once more, recording into trace every
// assignment and comparison the counted forms count, in order, and the structure around them
// (Trace.h); they leave every array exactly as the counted forms do. False when a stack,
// scratch array or run buffer cannot be obtained. Only the traced library defines them.
//
// One of each per row of methods.def, e.g. TryQuickSort, QuickSortUncounted, QuickSortTraced.
#define SORTBENCH_METHOD(code, routine, tryRoutine, uncounted, traced, ...)            \
  bool tryRoutine(Array* array, std::int64_t* assignments, std::int64_t* comparisons); \
  void uncounted(Array* array, std::int64_t* assignments, std::int64_t* comparisons);  \
  bool traced(Array* array, Trace* trace);
#include "methods.def"

void QuickSortOWithCapacityUncounted(Array* array, int capacity, std::int64_t* assignments,
                                     std::int64_t* comparisons);

// The traced form of a method and the rules its trace holds (besides kNone), from the rows of
// methods.def. The method table does not name the traced forms, so that programs that do not
// trace (sortbench, the benchmarks) do not link them: their code would move the timed
// routines' code, and where that lies changes its speed (bench/placement.sh).
enum class TraceRule : std::uint8_t;
using TracedRoutine = bool (*)(Array*, Trace*);
struct TracedMethod {
  const char* code;
  TracedRoutine traced;
  const TraceRule* rules;
  int ruleCount;
};
// The traced row of the method whose code is exactly code, or nullptr. SortTraced.cpp ties its
// table to kMethods row by row at compile time, so every code of kMethods has one.
const TracedMethod* FindTracedMethod(const char* code);

using SortRoutine = void (*)(Array*, std::int64_t*, std::int64_t*);
using TrySortRoutine = bool (*)(Array*, std::int64_t*, std::int64_t*);

// The methods a script can ask for (methods.def): code, the routine in both forms, the title the
// console echo shows, the label the log shows and the routine's uncounted form.
struct Method {
  const char* code;
  SortRoutine sort;
  TrySortRoutine trySort;
  const char* title;
  const char* label;
  SortRoutine uncounted;
};

inline constexpr Method kMethods[] = {
#define SORTBENCH_METHOD(code, routine, tryRoutine, uncounted, traced, label, title, ...) \
  {code, routine, tryRoutine, title, label ";", uncounted},
#include "methods.def"
};

inline constexpr int kMethodCount = static_cast<int>(sizeof kMethods / sizeof kMethods[0]);

// What the usage texts, methods.json and the pages say about each method, in kMethods' order.
// A table of its own: Method's layout is part of the timed code (FindMethod walks it).
struct MethodFacts {
  const char* code;
  const char* label;  // the log's label without its ';'
  const char* name;
  const char* family;
  const char* routine;  // the counted form's name
  bool storage;
};

inline constexpr MethodFacts kMethodFacts[] = {
#define SORTBENCH_METHOD(code, routine, tryRoutine, uncounted, traced, label, title, name, family, \
                         storage, ...)                                                             \
  {code, label, name, family, #routine, storage},
#include "methods.def"
};

// Whether a and b hold the same characters, for the static_asserts that tie the tables.
constexpr bool SameText(const char* a, const char* b) {
  for (; *a != '\0' && *a == *b; ++a, ++b) {
  }
  return *a == *b;
}

constexpr bool FactsFollowMethods() {
  if (sizeof kMethodFacts / sizeof kMethodFacts[0] != sizeof kMethods / sizeof kMethods[0]) {
    return false;
  }
  for (int k = 0; k < kMethodCount; ++k) {
    if (!SameText(kMethodFacts[k].code, kMethods[k].code)) {
      return false;
    }
  }
  return true;
}
static_assert(FactsFollowMethods(), "kMethodFacts must hold kMethods' codes in kMethods' order");

// The entry whose code is exactly code, or nullptr.
const Method* FindMethod(const char* code);

#endif
