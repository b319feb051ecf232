// The arrangements a script can ask for: the generators that fill an array and their table.
#ifndef SORTBENCH_ARRANGEMENTS_H
#define SORTBENCH_ARRANGEMENTS_H

#include "Array.h"

// The generators fill the array's count elements. The random ones seed their draws from seed
// (as srand(seed) would), which their caller chooses, so that a harness can make any array
// again; the others ignore it, so that every generator can stand in one table.
void GenerateSorted(Array* array, int max, unsigned seed);
void GenerateInvert(Array* array, int max, unsigned seed);
void GenerateRandomNoRep(Array* array, int max, unsigned seed);
void GenerateAlmostSortedNoRep(Array* array, int max, unsigned seed);
void GenerateRandom(Array* array, int max, unsigned seed);
void GenerateAlmostSorted(Array* array, int max, unsigned seed);

// The arrangements a script can ask for: code, generator and the label the log shows.
struct Arrangement {
  const char* code;
  void (*generate)(Array*, int max, unsigned seed);
  const char* label;
};

inline constexpr Arrangement kArrangements[] = {
    {"sor", GenerateSorted, "Sorted;"},
    {"ran", GenerateRandomNoRep, "Random;"},
    {"als", GenerateAlmostSortedNoRep, "Almost Sorted;"},
    {"inv", GenerateInvert, "Inverted;"},
};

// The entry whose code is exactly code, or nullptr.
const Arrangement* FindArrangement(const char* code);

#endif
