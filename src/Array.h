// Integer arrays: the record every sorting routine works on, its storage, the
// arrangement generators, the console layout and the sortedness check.
#ifndef SORTBENCH_ARRAY_H
#define SORTBENCH_ARRAY_H

#include <cstdint>
#include <cstdlib>
#include <limits>

// The largest number of elements an array can hold: its count is a 32-bit signed integer.
constexpr std::int32_t kLargestSize = std::numeric_limits<std::int32_t>::max();

struct Array {
  std::int32_t* items;  // absent (nullptr) or count elements
  std::int32_t count;
};

// Takes zero-filled storage for n elements without releasing what items held.
// items stays nullptr when the storage cannot be obtained (callers check).
void Allocate(Array* array, int n);
void FreeArray(Array* array);
// Storage for n elements that a generator is about to fill: keeps the block items holds when it
// has room for n elements and is at most kReuseSlack bytes larger than that, and otherwise
// releases it and takes fresh storage as Allocate does. A kept block keeps its old values,
// which is safe because every generator writes every element before anything reads them; it
// saves the page faults and zero-filling of fresh storage for every line of a long script.
// items stays nullptr when fresh storage cannot be obtained.
void ReuseOrAllocate(Array* array, int n);
// Bytes by which a kept block may exceed n elements: a page, about what the allocator's own
// rounding adds to fresh storage, so that a kept block holds at most a page more than fresh
// storage would and the peak memory of a run does not grow.
constexpr std::size_t kReuseSlack = 4096;
// Fresh storage of at least this many bytes taken by ReuseOrAllocate is asked for as
// transparent huge pages (see Array.cpp): from 8 Mi elements on, where the random exchanges
// and the heapsorts gained from it; the mergesorts' own buffers did not, and are not advised.
constexpr std::size_t kHugePageBlock = std::size_t{32} << 20;

// Copies source[first..last] to destination[0..], one assignment per element, stopping after
// source->count elements. Nothing happens when the destination has no storage or more
// elements than the source. Defined here so that callers that merge many small runs get it
// inlined: a call per run would cost more than the copying.
inline void Copy(Array* source, Array* destination, int first, int last, std::int64_t* assignments,
                 std::int64_t* comparisons) {
  (void)comparisons;
  if (source->count < destination->count || destination->items == nullptr) {
    return;
  }
  // The number to copy is settled before copying, so the loop compiles to a block copy.
  std::int64_t length = static_cast<std::int64_t>(last) - first + 1;
  if (length > source->count) {
    length = source->count;
  }
  if (length <= 0) {
    return;
  }
  const std::int32_t* from = source->items + first;
  std::int32_t* to = destination->items;
  for (std::int64_t k = 0; k < length; ++k) {
    to[k] = from[k];
  }
  *assignments += length;
}

void Print(Array* array);
// First position i with items[i] > items[i + 1], or -1 when in order.
int IsSorted(Array* array);

// The pseudo-random draws of the random generators: exactly the values rand() returns after
// srand(seed), in the same order. With glibc, rand() is an additive feedback generator
// (x[n] = x[n-3] + x[n-31] mod 2^32, returned without its lowest bit), which is drawn here from
// a state of its own: rand() takes a lock and makes a library call for every draw. The words
// are made a block at a time from the same step taken four times over,
//   x[n] = x[n-12] + 4 x[n-40] + 6 x[n-68] + 4 x[n-96] + x[n-124],
// whose nearest term lies 12 words back, so that the compiler computes a block in vector lanes
// where the step itself would chain every word to the one three before. Elsewhere the draws
// come from rand() itself, except in the WebAssembly build of the traced forms, which draws as
// glibc does so that a page makes the arrays that sortbench makes on Linux.
constexpr int kDrawHistory = 124;  // words the fourth power of the step reaches back
constexpr int kDrawBlock = 256;    // words made at a time

#if defined(__GLIBC__) || defined(__wasi__)
#define SORTBENCH_GLIBC_DRAWS 1
#endif

struct Draws {
#ifdef SORTBENCH_GLIBC_DRAWS
  // The block's words follow the kDrawHistory words before them.
  std::uint32_t words[kDrawHistory + kDrawBlock];
  int next;  // the block's next word to be drawn; kDrawBlock when the block is used up
#else
  int unused;
#endif
};

void SeedDraws(Draws* draws, unsigned seed);
// Makes the next block of words, the last kDrawHistory words of the previous one before it.
void RefillDraws(Draws* draws);

inline int Draw(Draws* draws) {
#ifdef SORTBENCH_GLIBC_DRAWS
  if (draws->next == kDrawBlock) {
    RefillDraws(draws);
  }
  return static_cast<int>(draws->words[kDrawHistory + draws->next++] >> 1);
#else
  (void)draws;
  return std::rand();
#endif
}

// Remainders of non-negative numbers below 2^63 by one divisor below 2^32, for the random
// generators' positions: a 64-bit division takes tens of cycles, this two multiplications and
// one correction (Barrett's reduction). With reciprocal = floor((2^64 - 1) / divisor), the
// quotient estimate (x * reciprocal) >> 64 is the true quotient or one less for every such x.
struct Divisor {
  std::uint64_t reciprocal;
  std::uint64_t divisor;
};

inline Divisor MakeDivisor(std::uint64_t divisor) {
  return {~std::uint64_t{0} / divisor, divisor};
}

__extension__ typedef unsigned __int128 Wide;

inline std::uint64_t Remainder(const Divisor* by, std::uint64_t x) {
  const std::uint64_t quotient =
      static_cast<std::uint64_t>((static_cast<Wide>(x) * by->reciprocal) >> 64);
  const std::uint64_t rest = x - quotient * by->divisor;
  return rest >= by->divisor ? rest - by->divisor : rest;
}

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
