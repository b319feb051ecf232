// The bodies of the sorting routines, as templates: private to the sorting code, included by
// Sort.cpp (the counted and uncounted forms, the method table) and by SortTraced.cpp (the
// traced forms) only.
#ifndef SORTBENCH_SORT_BODIES_H
#define SORTBENCH_SORT_BODIES_H

#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "PilhaAD.h"
#include "Sort.h"
#include "SortHarness.h"
#include "Trace.h"
// Every routine is written once, as a template on kCount: the named routines are the counted
// instances, the Uncounted forms the same bodies with the counting compiled out, so that timing
// one against the other measures the counting and nothing else, and the Traced forms the
// uncounted bodies given a trace to record every counted step in, so that a reader can follow
// the counts one by one. The steps that are functions of their own (partition, selection sort,
// sift-down, merge) are neither inlined nor cloned for constant arguments, so that the compiler
// cannot specialise them in one form only. Counts are kept in locals and added to the caller's
// counters once per step, or derived once per call where they depend on the size only, so that
// the counting does not slow down the loops it measures.

// gcc's noipa forbids inlining, cloning and the other interprocedural changes; clang knows
// only noinline, and clones no function for constant arguments.
#if defined(__clang__)
#define SORT_STEP [[gnu::noinline]]
#else
#define SORT_STEP [[gnu::noipa]]
#endif

namespace {

// The traced forms are the uncounted bodies handed a trace: a body that is given one (a pack of
// one Trace*) records into it, and for the other two forms the pack is empty, so their code and
// signatures are exactly those of bodies that know nothing of tracing. The traced forms are
// instantiated in SortTraced.cpp, not in Sort.cpp: their code in Sort.o would move the timed
// forms' code, and where that lies changes its speed (bench/placement.sh). Each of the two
// objects leaves the other's helpers unused, hence the maybe_unused below.
template <typename... Tracing>
constexpr bool kTraced = sizeof...(Tracing) > 0;

// The three stores of exchanging items[p] and items[q] through a temporary, as a trace has them.
[[maybe_unused]] inline void TraceExchange(Trace* trace, const std::int32_t* items, std::int64_t p,
                                           std::int64_t q) {
  RecordAssignment(trace, TraceRule::kExchange, Held(TracePlace::kTemp, items[p]),
                   InArray(p, items[p]));
  RecordAssignment(trace, TraceRule::kExchange, InArray(p, items[q]), InArray(q, items[q]));
  RecordAssignment(trace, TraceRule::kExchange, InArray(q, items[p]),
                   Held(TracePlace::kTemp, items[p]));
}

// Natural logarithm of 2, to turn the natural logarithm of the size into its base-2 logarithm
// for the stack's capacity. The quotient is truncated, so it is computed exactly this way.
constexpr double kLn2 = 0.6931471805599453;

// Ranges of this many elements or fewer are selection-sorted by the iterative quicksort.
constexpr std::int64_t kSelectionSortCutoff = 20;

// Counts of a quicksort or part of one, kept in registers while it runs.
struct Tally {
  std::int64_t assignments;
  std::int64_t comparisons;
};

inline void AddTally(Tally* to, Tally from) {
  to->assignments += from.assignments;
  to->comparisons += from.comparisons;
}

inline void AddToCounters(Tally tally, std::int64_t* assignments, std::int64_t* comparisons) {
  *assignments += tally.assignments;
  *comparisons += tally.comparisons;
}

// Where a partition left its cursors: i is the first position of the right part, j the last
// of the left part.
struct Cut {
  int i;
  int j;
};

// The counted partition also hands back, in the same two registers, what its counts need
// beyond the range and the cursors: its exchanges and whether choosing the pivot took all
// eight comparisons (2 * exchanges + 1 when it did).
struct CountedCut {
  Cut cut;
  std::int64_t code;
};

template <bool kCount>
using CutOf = std::conditional_t<kCount, CountedCut, Cut>;

inline Cut CutIn(Cut cut) {
  return cut;
}

inline Cut CutIn(CountedCut cut) {
  return cut.cut;
}

// The partition's range and pivot, and its pivot choice as the rule charges it: the 4
// comparisons of asking whether the left element lies strictly between the other two, and when
// it does not, the 4 of asking the same of the right element; then the pivot is held.
[[maybe_unused]] inline void TracePivotChoice(Trace* trace, int left, int mid, int right,
                                              const std::int32_t* items, bool leftIsMedian,
                                              int chosen) {
  RecordStructure(trace, TraceKind::kPartition, left, right, items[chosen]);
  const TraceOperand l = InArray(left, items[left]);
  const TraceOperand m = InArray(mid, items[mid]);
  const TraceOperand r = InArray(right, items[right]);
  const TraceOperand tests[2][4][2] = {{{r, l}, {l, m}, {m, l}, {l, r}},
                                       {{l, r}, {r, m}, {m, r}, {r, l}}};
  const int asked = leftIsMedian ? 1 : 2;
  for (int t = 0; t < asked; ++t) {
    for (const auto& pair : tests[t]) {
      RecordComparison(trace, TraceRule::kPivotChoice, pair[0], TraceOperator::kLess, pair[1]);
    }
  }
  RecordAssignment(trace, TraceRule::kPivot, Held(TracePlace::kPivot, items[chosen]),
                   InArray(chosen, items[chosen]));
}

// Sums over partitions from which their counts follow (see CountsOf): the partitions' codes,
// how many of them chose their pivot with all eight comparisons, how many partitions there
// were, and their range lengths with the cursors' overlaps. The counted recursive quicksort
// keeps them in memory for the whole sort: one addition per sum and partition, fewer
// instructions than adding up the counts themselves. The sums lie a word apart, so that gcc
// does not pair them in vector registers (docs/performance.md has the figures).
struct PartitionSums {
  std::int64_t codes;
  std::int64_t apart1;
  std::int64_t fullChoices;
  std::int64_t apart2;
  std::int64_t partitions;
  std::int64_t apart3;
  std::int64_t spans;  // right - left + i - j
};

// Adds the partition of left..right that ended in cut.
inline void AddToSums(PartitionSums* sums, int left, int right, CountedCut cut) {
  sums->codes += cut.code;
  sums->fullChoices += cut.code & 1;
  sums->partitions += 1;
  // Unsigned, since right - left + 2 exceeds an int for the largest arrays.
  sums->spans +=
      static_cast<std::uint32_t>(right - left) + static_cast<std::uint32_t>(cut.cut.i - cut.cut.j);
}

// The counts of the partitions summed. Each takes its pivot (1 assignment) and 3 assignments per
// exchange; its pivot choice takes 4 comparisons, or 8 when it asked of both ends. A scan counts
// the elements it passes, not the comparison that stops it; the cursors move by one for every
// element scanned and for every exchange, so the scans' comparisons follow from where the
// cursors stopped: the distance they covered (right - left + i - j), less the 2 steps of each
// exchange. With E the exchanges (the codes sum to 2E plus the full choices) and P the
// partitions: P + 3E assignments, and 4P + 4 per full choice + the spans - 2E comparisons.
inline Tally CountsOf(const PartitionSums* sums) {
  const std::int64_t exchanges = (sums->codes - sums->fullChoices) / 2;
  return {sums->partitions + 3 * exchanges,
          4 * sums->partitions + 4 * sums->fullChoices + sums->spans - 2 * exchanges};
}

// The counts of one partition of left..right, added to *tally.
inline void AddPartition(Tally* tally, int left, int right, CountedCut cut) {
  PartitionSums one = {};
  AddToSums(&one, left, right, cut);
  AddTally(tally, CountsOf(&one));
}

template <bool kCount, typename... Tracing>
SORT_STEP CutOf<kCount> PartitionT(int left, int right, std::int32_t* items, Tracing*... trace) {
  // Written this way so that the sum cannot overflow; equal to (left + right) / 2 here.
  const int mid = left + (right - left) / 2;
  const std::int32_t l = items[left];
  const std::int32_t r = items[right];
  const std::int32_t m = items[mid];
  std::int32_t pivot;
  std::int64_t code = 0;
  // Where the pivot came from, for the trace.
  int chosen = mid;
  bool leftIsMedian = false;
  if ((r < l && l < m) || (m < l && l < r)) {
    pivot = l;
    chosen = left;
    leftIsMedian = true;
  } else {
    if constexpr (kCount) {
      code = 1;
    }
    if ((l < r && r < m) || (m < r && r < l)) {
      pivot = r;
      chosen = right;
    } else {
      pivot = m;
    }
  }
  if constexpr (kTraced<Tracing...>) {
    TracePivotChoice(trace..., left, mid, right, items, leftIsMedian, chosen);
  } else {
    (void)chosen;
    (void)leftIsMedian;
  }
  // 64-bit cursors: a passes right by one, which is 2147483647 for the largest arrays.
  std::int64_t a = left;
  std::int64_t b = right;
  do {
    // The scans step pointers, so that both forms get the same four-instruction loop.
    const std::int32_t* scanA = items + a;
    while (*scanA < pivot) {
      if constexpr (kTraced<Tracing...>) {
        RecordComparison(trace..., TraceRule::kLeftScan, InArray(scanA - items, *scanA),
                         TraceOperator::kLess, Held(TracePlace::kPivot, pivot));
      }
      ++scanA;
    }
    const std::int32_t* scanB = items + b;
    while (*scanB > pivot) {
      if constexpr (kTraced<Tracing...>) {
        RecordComparison(trace..., TraceRule::kRightScan, InArray(scanB - items, *scanB),
                         TraceOperator::kGreater, Held(TracePlace::kPivot, pivot));
      }
      --scanB;
    }
    a = scanA - items;
    b = scanB - items;
    if (a <= b) {
      if constexpr (kTraced<Tracing...>) {
        TraceExchange(trace..., items, a, b);
      }
      const std::int32_t held = items[a];
      items[a] = items[b];
      items[b] = held;
      if constexpr (kCount) {
        code += 2;
      }
      ++a;
      --b;
    }
  } while (a <= b);
  const Cut cut = {static_cast<int>(a), static_cast<int>(b)};
  if constexpr (kCount) {
    return {cut, code};
  } else {
    return cut;
  }
}

// The counted quicksort of left..right, adding to *sums. The sums stay in memory rather than
// in registers: held across the loop, those pushed the storage's address out to the stack, to
// be reloaded at every pass.
template <typename... Tracing>
void SortIntoT(int left, int right, std::int32_t* items, PartitionSums* sums, Tracing*... trace) {
  for (;;) {
    const CountedCut result = PartitionT<true>(left, right, items, trace...);
    AddToSums(sums, left, right, result);
    if (left < result.cut.j) {
      SortIntoT(left, result.cut.j, items, sums, trace...);
    }
    if (result.cut.i >= right) {
      break;
    }
    left = result.cut.i;
  }
}

// The recursive quicksort of left..right; the counted form returns its counts.
template <bool kCount, typename... Tracing>
std::conditional_t<kCount, Tally, void> SortT(int left, int right, std::int32_t* items,
                                              Tracing*... trace) {
  if constexpr (kCount) {
    PartitionSums sums = {};
    SortIntoT(left, right, items, &sums, trace...);
    return CountsOf(&sums);
  } else {
    // The right part is taken by the loop instead of a second call: the same steps in the same
    // order, with a call depth that grows with the left parts only.
    for (;;) {
      const CutOf<kCount> result = PartitionT<kCount>(left, right, items, trace...);
      const Cut cut = CutIn(result);
      if (left < cut.j) {
        SortT<false>(left, cut.j, items, trace...);
      }
      if (cut.i >= right) {
        break;
      }
      left = cut.i;
    }
  }
}

template <bool kCount, typename... Tracing>
bool TryQuickSortT(Array* array, std::int64_t* assignments, std::int64_t* comparisons,
                   Tracing*... trace) {
  if (array->count >= 1) {
    if constexpr (kCount) {
      AddToCounters(SortT<kCount>(0, array->count - 1, array->items, trace...), assignments,
                    comparisons);
    } else {
      SortT<kCount>(0, array->count - 1, array->items, trace...);
    }
  }
  return true;
}

// Moves the stack's items to one of twice the capacity; stack operations are not counted,
// so the sort goes on exactly as if the stack had been large enough. False when refused.
bool GrowStack(Pilha* stack) {
  const std::int64_t wanted =
      stack->capacity > 0 ? 2 * static_cast<std::int64_t>(stack->capacity) : 1;
  Pilha larger;
  if (wanted > kLargestSize || FPVazia(&larger, static_cast<int>(wanted)) == 0) {
    return false;
  }
  std::memcpy(larger.items, stack->items, static_cast<std::size_t>(stack->top) * sizeof(Range));
  larger.top = stack->top;
  PLibera(stack);
  *stack = larger;
  return true;
}

// The selection sort of lo..hi; the traced form records its steps.
template <typename... Tracing>
[[gnu::always_inline]] inline void SelectionSortT(std::int32_t* items, std::int64_t lo,
                                                  std::int64_t hi, Tracing*... trace) {
  if (lo >= hi) {
    return;
  }
  if constexpr (kTraced<Tracing...>) {
    RecordStructure(trace..., TraceKind::kSelection, lo, hi);
  }
  for (std::int64_t s = lo; s < hi; ++s) {
    std::int64_t m = s;
    for (std::int64_t k = s + 1; k <= hi; ++k) {
      if constexpr (kTraced<Tracing...>) {
        RecordComparison(trace..., TraceRule::kSelectMin, InArray(k, items[k]),
                         TraceOperator::kLess, InArray(m, items[m]));
      }
      if (items[k] < items[m]) {
        m = k;
      }
    }
    if constexpr (kTraced<Tracing...>) {
      TraceExchange(trace..., items, m, s);
    }
    const std::int32_t held = items[m];
    items[m] = items[s];
    items[s] = held;
  }
}

// The counted and uncounted forms run the same selection sort, one step of its own; the counted
// one adds its counts from the size.
[[maybe_unused]] SORT_STEP void SelectionSort(std::int32_t* items, std::int64_t lo,
                                              std::int64_t hi) {
  SelectionSortT(items, lo, hi);
}

// The counts of a selection sort of lo..hi: k(k - 1) / 2 comparisons, 3 (k - 1) assignments.
inline void AddSelectionSort(Tally* tally, std::int64_t lo, std::int64_t hi) {
  if (lo < hi) {
    const std::int64_t k = hi - lo + 1;
    tally->comparisons += k * (k - 1) / 2;
    tally->assignments += 3 * (k - 1);
  }
}

// The iterative quicksort's steps over a stack that holds its capacity; adds its counts to
// tally, also when it stops because the stack cannot grow.
template <bool kCount, typename... Tracing>
bool QuickSortOStepsT(Array* array, Pilha* stack, Tally* counts, Tracing*... trace) {
  std::int32_t* items = array->items;
  Tally tally = {0, 0};
  bool sorted = true;
  int lo = 0;
  int hi = array->count - 1;
  for (;;) {
    if (static_cast<std::int64_t>(hi) - lo + 1 > kSelectionSortCutoff) {
      const CutOf<kCount> result = PartitionT<kCount>(lo, hi, items, trace...);
      const Cut cut = CutIn(result);
      if constexpr (kCount) {
        AddPartition(&tally, lo, hi, result);
      }
      if (lo < cut.j) {
        if (cut.i < hi) {
          Range pending = {cut.i, hi};
          if (PEmpilha(stack, &pending) == 0) {
            if (!GrowStack(stack)) {
              sorted = false;
              break;
            }
            PEmpilha(stack, &pending);
          }
          if constexpr (kTraced<Tracing...>) {
            RecordStructure(trace..., TraceKind::kPush, pending.left, pending.right);
          }
        }
        hi = cut.j;
        continue;
      }
      if (cut.i < hi) {
        lo = cut.i;
        continue;
      }
    } else {
      if constexpr (kTraced<Tracing...>) {
        SelectionSortT(items, lo, hi, trace...);
      } else {
        SelectionSort(items, lo, hi);
      }
      if constexpr (kCount) {
        AddSelectionSort(&tally, lo, hi);
      }
    }
    if (PEhVazia(stack)) {
      break;
    }
    Range next;
    PDesempilha(stack, &next);
    if constexpr (kTraced<Tracing...>) {
      RecordStructure(trace..., TraceKind::kPop, next.left, next.right);
    }
    lo = next.left;
    hi = next.right;
  }
  AddTally(counts, tally);
  return sorted;
}

template <bool kCount, typename... Tracing>
bool TryQuickSortOWithCapacityT(Array* array, int capacity, std::int64_t* assignments,
                                std::int64_t* comparisons, Tracing*... trace) {
  if (array->count < 1) {
    return true;
  }
  Pilha stack;
  if (FPVazia(&stack, capacity) == 0) {
    return false;
  }
  Tally tally = {0, 0};
  const bool sorted = QuickSortOStepsT<kCount>(array, &stack, &tally, trace...);
  PLibera(&stack);
  if constexpr (kCount) {
    AddToCounters(tally, assignments, comparisons);
  }
  return sorted;
}

template <bool kCount, typename... Tracing>
bool TryQuickSortOT(Array* array, std::int64_t* assignments, std::int64_t* comparisons,
                    Tracing*... trace) {
  if (array->count < 1) {
    return true;
  }
  return TryQuickSortOWithCapacityT<kCount>(array, QuickSortOCapacity(array->count), assignments,
                                            comparisons, trace...);
}

// Sift-downs are counted without counting level by level, so that their loops run the same
// instructions in both forms:
//   - Every level moved (1 assignment, 2 comparisons) raises floor(log2(p + 1)) by exactly one,
//     so the levels follow from where the sift-downs started and where they stopped.
//   - What is left is counted on the paths that run at most once per sift-down: 2 comparisons
//     for the pass that stops at the held value, 1 less for the pass that finds a single child
//     (only the parent of an odd last has one). The loop takes the passes with two children;
//     the single child is looked at after it, where the counted form can count it for free.
//   - 2 assignments per sift-down for holding the value and storing it back.

// floor(log2(x)) for x >= 1: one instruction. gcc computes 63 ^ clz as a 32-bit result and
// widens it before adding it to a 64-bit sum; on x86-64 the bsr is written out, so that the
// heapsorts' tally of where their sift-downs stopped costs no more than it must.
inline std::int64_t FloorLog2(std::int64_t x) {
#if defined(__x86_64__)
  std::int64_t log;
  asm("bsr %1, %0" : "=r"(log) : "r"(x) : "cc");
  return log;
#else
  return 63 ^ __builtin_clzll(static_cast<std::uint64_t>(x));
#endif
}

// floor(log2(1)) + ... + floor(log2(k)) for k >= 1: each l < L = floor(log2(k)) appears 2^l
// times and L appears k - 2^L + 1 times.
inline std::int64_t SumFloorLog2(std::int64_t k) {
  const std::int64_t top = FloorLog2(k);
  return (k + 1) * top - (std::int64_t{2} << top) + 2;
}

// The sums from which a phase's sift-down counts follow.
struct SiftTally {
  std::int64_t ends;  // floor(log2(p + 1)) summed over where the sift-downs stopped
  std::int64_t rest;  // 2 per stopping pass, less 1 per single-child pass
};

// Adds the counts of siftDowns tallied sift-downs whose floor(log2(start + 1)) sum to starts.
inline void SettleSiftDowns(const SiftTally* tally, std::int64_t siftDowns, std::int64_t starts,
                            std::int64_t* assignments, std::int64_t* comparisons) {
  const std::int64_t moves = tally->ends - starts;
  *assignments += 2 * siftDowns + moves;
  *comparisons += 2 * moves + tally->rest;
}

// Where a sift-down stopped, and 2 for its stopping pass less 1 for its single-child pass
// (always 0 in the uncounted form).
struct SiftEnd {
  std::int64_t p;
  std::int64_t rest;
};

// A sift-down's start and its held value; one pass's comparisons (the choice between two
// children only when there are two); a child moving up; the held value stored.
[[maybe_unused]] inline void TraceSiftStart(Trace* trace, const std::int32_t* items,
                                            std::int64_t left, std::int64_t last) {
  RecordStructure(trace, TraceKind::kSiftDown, left, last);
  RecordAssignment(trace, TraceRule::kSiftHold, Held(TracePlace::kSift, items[left]),
                   InArray(left, items[left]));
}

[[maybe_unused]] inline void TraceSiftPass(Trace* trace, const std::int32_t* items, std::int32_t x,
                                           std::int64_t c, bool twoChildren) {
  if (twoChildren) {
    RecordComparison(trace, TraceRule::kSiftChild, InArray(c, items[c]), TraceOperator::kLess,
                     InArray(c + 1, items[c + 1]));
    if (items[c] < items[c + 1]) {
      ++c;
    }
  }
  RecordComparison(trace, TraceRule::kSiftTest, Held(TracePlace::kSift, x),
                   TraceOperator::kGreaterOrEqual, InArray(c, items[c]));
}

[[maybe_unused]] inline void TraceSiftMove(Trace* trace, const std::int32_t* items, std::int64_t p,
                                           std::int64_t c) {
  RecordAssignment(trace, TraceRule::kSiftMove, InArray(p, items[c]), InArray(c, items[c]));
}

[[maybe_unused]] inline void TraceSiftStore(Trace* trace, std::int64_t p, std::int32_t x) {
  RecordAssignment(trace, TraceRule::kSiftStore, InArray(p, x), Held(TracePlace::kSift, x));
}

// The sift-down of the recursive heapsort over positions left..last.
template <bool kCount, typename... Tracing>
SORT_STEP SiftEnd SiftDownT(std::int32_t* items, std::int64_t left, std::int64_t last,
                            Tracing*... trace) {
  std::int64_t p = left;
  std::int64_t c = HeapLeftChild(p);
  const std::int32_t x = items[p];
  if constexpr (kTraced<Tracing...>) {
    TraceSiftStart(trace..., items, left, last);
  }
  std::int64_t rest = 0;
  bool stopped = false;
  while (c < last) {
    if constexpr (kTraced<Tracing...>) {
      TraceSiftPass(trace..., items, x, c, true);
    }
    if (items[c] < items[c + 1]) {
      ++c;
    }
    if (x >= items[c]) {
      stopped = true;
      break;
    }
    if constexpr (kTraced<Tracing...>) {
      TraceSiftMove(trace..., items, p, c);
    }
    items[p] = items[c];
    p = c;
    c = HeapLeftChild(p);
  }
  if (!stopped && c == last) {
    if constexpr (kTraced<Tracing...>) {
      TraceSiftPass(trace..., items, x, c, false);
    }
    if constexpr (kCount) {
      rest -= 1;  // no choice between two children
    }
    if (x >= items[c]) {
      stopped = true;
    } else {
      if constexpr (kTraced<Tracing...>) {
        TraceSiftMove(trace..., items, p, c);
      }
      items[p] = items[c];
      p = c;
    }
  }
  if constexpr (kTraced<Tracing...>) {
    TraceSiftStore(trace..., p, x);
  }
  items[p] = x;
  if constexpr (kCount) {
    rest += stopped ? 2 : 0;
  }
  return {p, rest};
}

template <bool kCount, typename... Tracing>
inline void SiftDownInto(std::int32_t* items, std::int64_t left, std::int64_t last,
                         SiftTally* tally, Tracing*... trace) {
  const SiftEnd end = SiftDownT<kCount>(items, left, last, trace...);
  if constexpr (kCount) {
    tally->ends += FloorLog2(end.p + 1);
    tally->rest += end.rest;
  }
}

template <bool kCount, typename... Tracing>
void RemakeHeapT(int left, int right, Array* array, std::int64_t* assignments,
                 std::int64_t* comparisons, Tracing*... trace) {
  SiftTally tally = {};
  SiftDownInto<kCount>(array->items, left, right, &tally, trace...);
  if constexpr (kCount) {
    SettleSiftDowns(&tally, 1, FloorLog2(static_cast<std::int64_t>(left) + 1), assignments,
                    comparisons);
  }
}

template <bool kCount, typename... Tracing>
void MakeHeapT(Array* array, std::int64_t* assignments, std::int64_t* comparisons,
               Tracing*... trace) {
  const std::int64_t first = array->count / 2;
  if constexpr (kTraced<Tracing...>) {
    RecordStructure(trace..., TraceKind::kMakeHeap, first, array->count - 1);
  }
  SiftTally tally = {};
  for (std::int64_t left = first; left >= 0; --left) {
    SiftDownInto<kCount>(array->items, left, array->count - 1, &tally, trace...);
  }
  if constexpr (kCount) {
    SettleSiftDowns(&tally, first + 1, SumFloorLog2(first + 1), assignments, comparisons);
  }
}

template <bool kCount, typename... Tracing>
bool TryHeapSortT(Array* array, std::int64_t* assignments, std::int64_t* comparisons,
                  Tracing*... trace) {
  const std::int64_t count = array->count;
  if (count < 1) {
    return true;
  }
  MakeHeapT<kCount>(array, assignments, comparisons, trace...);
  std::int32_t* items = array->items;
  SiftTally tally = {};
  for (std::int64_t m = count - 1; m >= 0; --m) {
    if constexpr (kTraced<Tracing...>) {
      RecordStructure(trace..., TraceKind::kExtract, m);
      TraceExchange(trace..., items, 0, m);
    }
    const std::int32_t held = items[0];
    items[0] = items[m];
    items[m] = held;
    SiftDownInto<kCount>(items, 0, m - 1, &tally, trace...);
  }
  if constexpr (kCount) {
    // The exchanges of the sorting phase, 3 assignments each, one per position; its sift-downs
    // all start at the root.
    *assignments += 3 * count;
    SettleSiftDowns(&tally, count, 0, assignments, comparisons);
  }
  return true;
}

template <bool kCount, typename... Tracing>
bool TryHeapSortOT(Array* array, std::int64_t* assignments, std::int64_t* comparisons,
                   Tracing*... trace) {
  const std::int64_t count = array->count;
  if (count < 1) {
    return true;
  }
  std::int32_t* items = array->items;
  const std::int64_t first = count / 2;
  SiftTally building = {};
  if constexpr (kTraced<Tracing...>) {
    RecordStructure(trace..., TraceKind::kMakeHeap, first, count - 1);
  }
  // Building the heap: the sift-down of every position from count / 2 down to 0.
  for (std::int64_t left = first; left >= 0; --left) {
    const std::int64_t last = count - 1;
    std::int64_t p = left;
    std::int64_t c = HeapLeftChild(p);
    const std::int32_t x = items[p];
    if constexpr (kTraced<Tracing...>) {
      TraceSiftStart(trace..., items, left, last);
    }
    bool stopped = false;
    while (c < last) {
      if constexpr (kTraced<Tracing...>) {
        TraceSiftPass(trace..., items, x, c, true);
      }
      if (items[c] < items[c + 1]) {
        ++c;
      }
      if (x >= items[c]) {
        stopped = true;
        if constexpr (kCount) {
          building.rest += 2;
        }
        break;
      }
      if constexpr (kTraced<Tracing...>) {
        TraceSiftMove(trace..., items, p, c);
      }
      items[p] = items[c];
      p = c;
      c = HeapLeftChild(p);
    }
    if (!stopped && c == last) {
      if constexpr (kTraced<Tracing...>) {
        TraceSiftPass(trace..., items, x, c, false);
      }
      if constexpr (kCount) {
        building.rest -= 1;
      }
      if (x >= items[c]) {
        stopped = true;
        if constexpr (kCount) {
          building.rest += 2;
        }
      } else {
        if constexpr (kTraced<Tracing...>) {
          TraceSiftMove(trace..., items, p, c);
        }
        items[p] = items[c];
        p = c;
      }
    }
    if constexpr (kTraced<Tracing...>) {
      TraceSiftStore(trace..., p, x);
    }
    items[p] = x;
    if constexpr (kCount) {
      building.ends += FloorLog2(p + 1);
    }
  }
  if constexpr (kCount) {
    // Settled now, so that the sorting loop has the registers to itself.
    SettleSiftDowns(&building, first + 1, SumFloorLog2(first + 1), assignments, comparisons);
  }
  SiftTally sorting = {};
  // Sorting: move the maximum behind the heap, then sift the new root down.
  for (std::int64_t m = count - 1; m >= 0; --m) {
    if constexpr (kTraced<Tracing...>) {
      RecordStructure(trace..., TraceKind::kExtract, m);
      TraceExchange(trace..., items, 0, m);
    }
    const std::int32_t held = items[0];
    items[0] = items[m];
    items[m] = held;
    const std::int64_t last = m - 1;
    std::int64_t p = 0;
    std::int64_t c = 1;
    const std::int32_t x = items[0];
    if constexpr (kTraced<Tracing...>) {
      TraceSiftStart(trace..., items, 0, last);
    }
    bool stopped = false;
    while (c < last) {
      if constexpr (kTraced<Tracing...>) {
        TraceSiftPass(trace..., items, x, c, true);
      }
      if (items[c] < items[c + 1]) {
        ++c;
      }
      if (x >= items[c]) {
        stopped = true;
        if constexpr (kCount) {
          sorting.rest += 2;
        }
        break;
      }
      if constexpr (kTraced<Tracing...>) {
        TraceSiftMove(trace..., items, p, c);
      }
      items[p] = items[c];
      p = c;
      c = HeapLeftChild(p);
    }
    if (!stopped && c == last) {
      if constexpr (kTraced<Tracing...>) {
        TraceSiftPass(trace..., items, x, c, false);
      }
      if constexpr (kCount) {
        sorting.rest -= 1;
      }
      if (x >= items[c]) {
        stopped = true;
        if constexpr (kCount) {
          sorting.rest += 2;
        }
      } else {
        if constexpr (kTraced<Tracing...>) {
          TraceSiftMove(trace..., items, p, c);
        }
        items[p] = items[c];
        p = c;
      }
    }
    if constexpr (kTraced<Tracing...>) {
      TraceSiftStore(trace..., p, x);
    }
    items[p] = x;
    if constexpr (kCount) {
      sorting.ends += FloorLog2(p + 1);
    }
  }
  if constexpr (kCount) {
    // 3 assignments for the exchange of every position in the sorting phase.
    *assignments += 3 * count;
    SettleSiftDowns(&sorting, count, 0, assignments, comparisons);
  }
  return true;
}

template <bool kCount, typename... Tracing>
SORT_STEP bool TryMergeT(Array* array, Array* scratch, int start, int mid, int rightStart, int end,
                         std::int64_t* assignments, std::int64_t* comparisons, Tracing*... trace) {
  // The scratch storage is released and taken here rather than through FreeArray and
  // Allocate: a call into the array module for each cost a small merge more than its merging.
  std::free(scratch->items);
  scratch->count = end - start + 1;
  scratch->items = static_cast<std::int32_t*>(
      std::calloc(static_cast<std::size_t>(scratch->count), sizeof(std::int32_t)));
  if (scratch->items == nullptr) {
    scratch->count = 0;
    return false;
  }
  if constexpr (kTraced<Tracing...>) {
    RecordStructure(trace..., TraceKind::kMerge, start, mid, end);
  }
  // The copy counts into a local, added to the counter once with the rest of the merge's
  // assignments (the uncounted form reads it nowhere, so the compiler drops it).
  std::int64_t copied = 0;
  Copy(array, scratch, start, end, &copied, &copied);
  std::int32_t* items = array->items;
  const std::int32_t* runs = scratch->items;
  if constexpr (kTraced<Tracing...>) {
    for (std::int64_t t = 0; t < scratch->count; ++t) {
      RecordAssignment(trace..., TraceRule::kCopy, {TracePlace::kScratch, t, runs[t]},
                       InArray(start + t, items[start + t]));
    }
  }
  const std::int64_t leftEnd = static_cast<std::int64_t>(mid) - start + 1;
  const std::int64_t rightEnd =
      static_cast<std::int64_t>(mid) + (end - static_cast<std::int64_t>(rightStart)) - start + 2;
  std::int64_t li = 0;
  std::int64_t ri = leftEnd;
  std::int64_t k = start;
  while (li < leftEnd && ri < rightEnd) {
    if constexpr (kTraced<Tracing...>) {
      RecordComparison(trace..., TraceRule::kMergeCompare, {TracePlace::kScratch, li, runs[li]},
                       TraceOperator::kLess, {TracePlace::kScratch, ri, runs[ri]});
      const std::int64_t taken = runs[li] < runs[ri] ? li : ri;
      RecordAssignment(trace..., TraceRule::kMergeTake, InArray(k, runs[taken]),
                       {TracePlace::kScratch, taken, runs[taken]});
    }
    // Ties take the right run's element first.
    if (runs[li] < runs[ri]) {
      items[k++] = runs[li++];
    } else {
      items[k++] = runs[ri++];
    }
  }
  // One comparison for every element placed while both runs still held elements.
  const std::int64_t compared = k - start;
  while (li < leftEnd) {
    if constexpr (kTraced<Tracing...>) {
      RecordAssignment(trace..., TraceRule::kMergeRest, InArray(k, runs[li]),
                       {TracePlace::kScratch, li, runs[li]});
    }
    items[k++] = runs[li++];
  }
  while (ri < rightEnd) {
    if constexpr (kTraced<Tracing...>) {
      RecordAssignment(trace..., TraceRule::kMergeRest, InArray(k, runs[ri]),
                       {TracePlace::kScratch, ri, runs[ri]});
    }
    items[k++] = runs[ri++];
  }
  if constexpr (kCount) {
    *assignments += copied + (k - start);
    *comparisons += compared;
  } else {
    (void)compared;
  }
  std::free(scratch->items);
  scratch->items = nullptr;
  scratch->count = 0;
  return true;
}

template <bool kCount, typename... Tracing>
bool TryMSDivideT(Array* array, Array* scratch, int lo, int hi, std::int64_t* assignments,
                  std::int64_t* comparisons, Tracing*... trace) {
  if (lo == hi) {
    return true;
  }
  const int mid = lo + (hi - lo) / 2;
  // A one-element half is in order as it stands: no call is made for it.
  return (lo == mid ||
          TryMSDivideT<kCount>(array, scratch, lo, mid, assignments, comparisons, trace...)) &&
         (mid + 1 == hi ||
          TryMSDivideT<kCount>(array, scratch, mid + 1, hi, assignments, comparisons, trace...)) &&
         TryMergeT<kCount>(array, scratch, lo, mid, mid + 1, hi, assignments, comparisons,
                           trace...);
}

template <bool kCount, typename... Tracing>
bool TryMergeSortT(Array* array, std::int64_t* assignments, std::int64_t* comparisons,
                   Tracing*... trace) {
  if (array->count < 1) {
    return true;
  }
  Array* scratch = static_cast<Array*>(std::malloc(sizeof(Array)));
  if (scratch == nullptr) {
    return false;
  }
  Allocate(scratch, array->count);
  const bool sorted =
      scratch->items != nullptr &&
      TryMSDivideT<kCount>(array, scratch, 0, array->count - 1, assignments, comparisons, trace...);
  FreeArray(scratch);
  std::free(scratch);
  return sorted;
}

template <bool kCount, typename... Tracing>
bool TryMergeSortOT(Array* array, std::int64_t* assignments, std::int64_t* comparisons,
                    Tracing*... trace) {
  const std::int64_t n = array->count;
  if (n < 1) {
    return true;
  }
  std::int32_t* buffer =
      static_cast<std::int32_t*>(std::malloc(static_cast<std::size_t>(n) * sizeof(std::int32_t)));
  if (buffer == nullptr) {
    return false;
  }
  std::int32_t* from = array->items;
  std::int32_t* to = buffer;
  std::int64_t counted = 0;
  std::int64_t passes = 0;
  for (std::int64_t w = 1; w < n; w *= 2) {
    if constexpr (kTraced<Tracing...>) {
      RecordStructure(trace..., TraceKind::kPass, w);
    }
    if constexpr (kCount) {
      // The pass's pairs of runs start at 0, 2w, 4w, ...: their starts sum to w P (P - 1).
      const std::int64_t pairs = (n + w - 1) / (2 * w);
      counted -= w * pairs * (pairs - 1);
    }
    std::int64_t out = 0;
    std::int64_t left = 0;
    while (left + w < n) {
      const std::int64_t rs = left + w;
      const std::int64_t le = rs - 1;
      const std::int64_t re = rs + w - 1 < n ? rs + w - 1 : n - 1;
      std::int64_t li = left;
      std::int64_t ri = rs;
      if constexpr (kTraced<Tracing...>) {
        RecordStructure(trace..., TraceKind::kMerge, left, le, re);
      }
      while (li <= le && ri <= re) {
        if constexpr (kTraced<Tracing...>) {
          RecordComparison(trace..., TraceRule::kMergeCompare, InArray(li, from[li]),
                           TraceOperator::kGreater, InArray(ri, from[ri]));
          const std::int64_t taken = from[li] > from[ri] ? ri : li;
          RecordAssignment(trace..., TraceRule::kMergeTake, {TracePlace::kBuffer, out, from[taken]},
                           InArray(taken, from[taken]));
        }
        // Ties take the left run's element first. One conditional, not an if and an else, so
        // that both forms get one taken branch per element (docs/performance.md, mero at 10^6).
        to[out++] = from[li] > from[ri] ? from[ri++] : from[li++];
      }
      if constexpr (kCount) {
        // One comparison per element placed while both runs held elements: out - left, since
        // a pair's output starts at left (every pair before it placed as many elements as it
        // read). The lefts are taken off once per pass.
        counted += out;
      }
      while (li <= le) {
        if constexpr (kTraced<Tracing...>) {
          RecordAssignment(trace..., TraceRule::kMergeRest, {TracePlace::kBuffer, out, from[li]},
                           InArray(li, from[li]));
        }
        to[out++] = from[li++];
      }
      while (ri <= re) {
        if constexpr (kTraced<Tracing...>) {
          RecordAssignment(trace..., TraceRule::kMergeRest, {TracePlace::kBuffer, out, from[ri]},
                           InArray(ri, from[ri]));
        }
        to[out++] = from[ri++];
      }
      left = re + 1;
    }
    while (left < n) {
      if constexpr (kTraced<Tracing...>) {
        RecordAssignment(trace..., TraceRule::kCarry, {TracePlace::kBuffer, out, from[left]},
                         InArray(left, from[left]));
      }
      to[out++] = from[left++];
    }
    if constexpr (kTraced<Tracing...>) {
      RecordStructure(trace..., TraceKind::kSwap, 0);
    }
    std::int32_t* swapped = from;
    from = to;
    to = swapped;
    ++passes;
  }
  array->items = from;
  std::free(to);
  if constexpr (kCount) {
    *assignments += passes * n;
    *comparisons += counted;
  }
  return true;
}

}  // namespace

#endif
