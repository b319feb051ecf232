// Integer arrays: the record every sorting routine works on, its storage, the
// arrangement generators, the console layout and the sortedness check.
#ifndef SORTBENCH_ARRAY_H
#define SORTBENCH_ARRAY_H

#include <cstdint>

struct Array {
  std::int32_t* items;  // absent (nullptr) or count elements
  std::int32_t count;
};

// Takes zero-filled storage for n elements without releasing what items held.
// items stays nullptr when the storage cannot be obtained (callers check).
void Allocate(Array* array, int n);
void FreeArray(Array* array);

// Copies source[first..last] to destination[0..], one assignment per element.
void Copy(Array* source, Array* destination, int first, int last, std::int64_t* assignments,
          std::int64_t* comparisons);
void Print(Array* array);
// First position i with items[i] > items[i + 1], or -1 when in order.
int IsSorted(Array* array);

void GenerateSorted(Array* array, int max);
void GenerateInvert(Array* array, int max);
void GenerateRandomNoRep(Array* array, int max);
void GenerateAlmostSortedNoRep(Array* array, int max);
void GenerateRandom(Array* array, int max);
void GenerateAlmostSorted(Array* array, int max);

#endif
