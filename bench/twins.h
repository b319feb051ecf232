// Uncounted twins of the six routines in src/Sort.h: the same steps on the same data with the
// counting taken out, so that timing a twin against its routine shows what the counting costs.
// The helpers keep external linkage like their counted originals, so the compiler sees the
// same call structure in both.
#ifndef SORTBENCH_BENCH_TWINS_H
#define SORTBENCH_BENCH_TWINS_H

#include <cstdint>

#include "Array.h"
#include "Sort.h"

void QuickSortTwin(Array* array);
void SortTwin(int left, int right, Array* array);
void PartitionTwin(int left, int right, int* i, int* j, Array* array);

void QuickSortOTwin(Array* array);
void QuickSortOWithCapacityTwin(Array* array, int capacity);

void RemakeHeapTwin(int left, int right, Array* array);
void MakeHeapTwin(Array* array);
void HeapSortTwin(Array* array);
void HeapSortOTwin(Array* array);

void MergeSortTwin(Array* array);
void MSDivideTwin(Array* array, Array* scratch, int lo, int hi);
void MergeTwin(Array* array, Array* scratch, int start, int mid, int rightStart, int end);

// Like MergeSortO, array->items may point at another block afterwards.
void MergeSortOTwin(Array* array);

// Each method code with its counted routine and its twin.
struct TwinMethod {
  const char* code;
  void (*counted)(Array*, std::int64_t*, std::int64_t*);
  void (*twin)(Array*);
};

inline constexpr TwinMethod kTwinMethods[] = {
    {"qui", QuickSort, QuickSortTwin}, {"quio", QuickSortO, QuickSortOTwin},
    {"hea", HeapSort, HeapSortTwin},   {"heao", HeapSortO, HeapSortOTwin},
    {"mer", MergeSort, MergeSortTwin}, {"mero", MergeSortO, MergeSortOTwin},
};

// The arrangements a script can ask for, with their generators.
struct TwinArrangement {
  const char* code;
  void (*generate)(Array*, int);
};

inline constexpr TwinArrangement kTwinArrangements[] = {
    {"sor", GenerateSorted},
    {"ran", GenerateRandomNoRep},
    {"als", GenerateAlmostSortedNoRep},
    {"inv", GenerateInvert},
};

#endif
