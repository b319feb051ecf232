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

// Arrangements for studies of distributions, which the script cannot ask for (the driver reads
// kArrangements alone): the module, sortbench-trace and the playground offer them. Both are the
// values 0 <= v[i] = floor(i * k / n) < k, i from 0 to n - 1, put in a uniformly random order by
// Fisher-Yates from the seed's draws (GenerateFewValues says how). With k = n the values are
// 0 .. n - 1 and the result is a uniform random permutation; with the same seed, few k is
// floor(shu * k / n) element by element.
void GenerateShuffled(Array* array, int k, unsigned seed);  // k is ignored: k = n
void GenerateFewValues(Array* array, int k, unsigned seed);

struct StudyArrangement {
  const char* code;  // "shu", or "few" followed by k, e.g. "few4"
  void (*generate)(Array*, int k, unsigned seed);
  const char* label;
  bool takesK;  // the code ends in k, a whole number from 1 to 2147483647 without leading zeros
};

inline constexpr StudyArrangement kStudyArrangements[] = {
    {"shu", GenerateShuffled, "Shuffled;", false},
    {"few", GenerateFewValues, "Few values;", true},
};

// The entry whose code is code ("shu", "few4", ...), with its k in *k (0 when it takes none),
// or nullptr.
const StudyArrangement* FindStudyArrangement(const char* code, int* k);

#endif
