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

// Words of the generator's state, and how far the word added trails the one it is added to.
constexpr int kDrawWords = 31;
constexpr int kDrawSeparation = 3;

// The pseudo-random draws of the random generators: exactly the values rand() returns after
// srand(seed), in the same order. With glibc, rand() is an additive feedback generator on 31
// words (x[n] = x[n-31] + x[n-3] mod 2^32, returned without its lowest bit), which is drawn
// here from a state of its own: rand() takes a lock and makes a library call for every draw,
// which cost a random arrangement of 10^7 elements a fifth of a second. Elsewhere the draws
// come from rand() itself, except in the WebAssembly build of the traced forms, which draws as
// glibc does so that a page makes the arrays that sortbench makes on Linux.
#if defined(__GLIBC__) || defined(__wasi__)
#define SORTBENCH_GLIBC_DRAWS 1
#endif
struct Draws {
#ifdef SORTBENCH_GLIBC_DRAWS
  std::uint32_t words[kDrawWords];
  int front;  // the word that the next draw adds to
  int rear;   // the word added to it, kDrawSeparation behind in the circle
#else
  int unused;
#endif
};

void SeedDraws(Draws* draws, unsigned seed);

inline int Draw(Draws* draws) {
#ifdef SORTBENCH_GLIBC_DRAWS
  const std::uint32_t value = draws->words[draws->front] += draws->words[draws->rear];
  draws->front = draws->front == kDrawWords - 1 ? 0 : draws->front + 1;
  draws->rear = draws->rear == kDrawWords - 1 ? 0 : draws->rear + 1;
  return static_cast<int>(value >> 1);
#else
  (void)draws;
  return std::rand();
#endif
}

// Remainders of non-negative 64-bit numbers by one 32-bit divisor, for the random generators'
// (r1 * r2) mod max: a 64-bit division takes tens of cycles, this three multiplications. Exact
// for every 64-bit numerator and divisor below 2^32 (Lemire, Kaser and Kurz, "Faster remainder
// by direct computation", 2019: 128 bits of fraction are enough for 64-bit numerators).
__extension__ typedef unsigned __int128 Wide;
struct Divisor {
  Wide fraction;  // ceil(2^128 / divisor), 0 for the divisor 1
  std::uint64_t divisor;
};

inline Divisor MakeDivisor(std::uint64_t divisor) {
  return {~static_cast<Wide>(0) / divisor + 1, divisor};
}

inline std::uint64_t Remainder(const Divisor* by, std::uint64_t x) {
  const Wide low = by->fraction * x;
  const Wide bottom = (static_cast<Wide>(static_cast<std::uint64_t>(low)) * by->divisor) >> 64;
  const Wide top = static_cast<Wide>(static_cast<std::uint64_t>(low >> 64)) * by->divisor;
  return static_cast<std::uint64_t>((bottom + top) >> 64);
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

// The random generators draw a block of positions before they exchange them (see Array.cpp).
constexpr int kDrawBlock = 64;

// Calls visit(start, length) for consecutive blocks of at most kDrawBlock positions covering
// 0..count-1. The position is 64-bit: a 32-bit one would pass 2147483647 after the last block
// of the largest arrays.
template <typename Visit>
void ForEachDrawBlock(std::int64_t count, Visit visit) {
  for (std::int64_t start = 0; start < count; start += kDrawBlock) {
    const std::int64_t left = count - start;
    visit(start, static_cast<int>(left < kDrawBlock ? left : kDrawBlock));
  }
}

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
