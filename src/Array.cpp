#include "Array.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

// The almost sorted arrangements: about a tenth of the positions are exchanged at random
// (GenerateAlmostSortedNoRep), or the first nine tenths are sorted and the rest drawn
// (GenerateAlmostSorted).
constexpr double kExchangedShare = 0.1;
constexpr std::int64_t kSortedTenths = 9;

}  // namespace

const Arrangement* FindArrangement(const char* code) {
  for (const Arrangement& arrangement : kArrangements) {
    if (std::strcmp(arrangement.code, code) == 0) {
      return &arrangement;
    }
  }
  return nullptr;
}

void Allocate(Array* array, int n) {
  array->count = n;
  array->items = nullptr;
  if (n > 0) {
    array->items =
        static_cast<std::int32_t*>(std::calloc(static_cast<std::size_t>(n), sizeof(std::int32_t)));
  }
}

void ReuseOrAllocate(Array* array, int n) {
#ifdef __GLIBC__
  // The block's real size, which is also right after a bottom-up mergesort handed back its
  // run buffer in place of the block the array had.
  if (n > 0 && array->items != nullptr) {
    const std::size_t needed = static_cast<std::size_t>(n) * sizeof(std::int32_t);
    const std::size_t held = malloc_usable_size(array->items);
    if (held >= needed && held - needed <= kReuseSlack) {
      array->count = n;
      return;
    }
  }
#endif
  std::free(array->items);
  Allocate(array, n);
}

void SeedDraws(Draws* draws, unsigned seed) {
#ifdef SORTBENCH_GLIBC_DRAWS
  // glibc's seeding: 0 counts as 1; the words follow w * 16807 mod (2^31 - 1), computed in
  // Schrage's way (without overflow) on the seed taken as a signed 32-bit number; then ten
  // rounds of draws are thrown away.
  constexpr std::int64_t kModulus = 2147483647;  // 2^31 - 1
  constexpr std::int64_t kMultiplier = 16807;
  constexpr std::int64_t kQuotient = kModulus / kMultiplier;   // 127773
  constexpr std::int64_t kRemainder = kModulus % kMultiplier;  // 2836
  constexpr int kDiscarded = 10 * kDrawWords;
  std::int32_t word = static_cast<std::int32_t>(seed == 0 ? 1 : seed);
  draws->words[0] = static_cast<std::uint32_t>(word);
  for (int i = 1; i < kDrawWords; ++i) {
    const std::int64_t hi = word / kQuotient;
    const std::int64_t lo = word % kQuotient;
    std::int64_t next = kMultiplier * lo - kRemainder * hi;
    if (next < 0) {
      next += kModulus;
    }
    word = static_cast<std::int32_t>(next);
    draws->words[i] = static_cast<std::uint32_t>(word);
  }
  draws->front = kDrawSeparation;
  draws->rear = 0;
  for (int k = 0; k < kDiscarded; ++k) {
    Draw(draws);
  }
#else
  (void)draws;
  std::srand(seed);
#endif
}

void FreeArray(Array* array) {
  std::free(array->items);
  array->items = nullptr;
  array->count = 0;
}

void Print(Array* array) {
  std::printf("\nArray:\n");
  for (std::int32_t i = 0; i < array->count; ++i) {
    std::printf("%d - ", array->items[i]);
  }
  std::printf("\n");
}

int IsSorted(Array* array) {
  const std::int32_t* items = array->items;
  for (std::int64_t i = 0; i + 1 < array->count; ++i) {
    if (items[i] > items[i + 1]) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

// Scaling goes through double exactly as written: the rounding of i / count decides which
// positions repeat a value, and users compare against those values.
static int SortedValue(std::int64_t i, int count, int max) {
  return static_cast<int>(static_cast<double>(max) *
                          (static_cast<double>(i) / static_cast<double>(count)));
}

void GenerateSorted(Array* array, int max, unsigned seed) {
  (void)seed;
  const int count = array->count;
  std::int32_t* items = array->items;
  for (std::int64_t i = 0; i < count; ++i) {
    items[i] = SortedValue(i, count, max);
  }
}

void GenerateInvert(Array* array, int max, unsigned seed) {
  (void)seed;
  const int count = array->count;
  std::int32_t* items = array->items;
  const double dmax = static_cast<double>(max);
  for (std::int64_t i = 0; i < count; ++i) {
    items[i] =
        static_cast<int>(dmax - dmax * (static_cast<double>(i) / static_cast<double>(count)) - 1.0);
  }
}

static void FillIdentity(Array* array) {
  std::int32_t* items = array->items;
  for (std::int64_t i = 0; i < array->count; ++i) {
    items[i] = static_cast<std::int32_t>(i);
  }
}

static void Exchange(std::int32_t* items, std::int64_t p, std::int64_t q) {
  const std::int32_t held = items[p];
  items[p] = items[q];
  items[q] = held;
}

// The exchanges wait for a block of draws and then run together: with draws between them, each
// exchange's cache misses on a large array came one after the other; together they overlap. Each
// draw also asks for the two elements it will exchange, so that they are on their way while
// the rest of the block is drawn. Draws and exchanges keep their order, so the arrays are the
// same.
void GenerateRandomNoRep(Array* array, int max, unsigned seed) {
  FillIdentity(array);
  Draws draws;
  SeedDraws(&draws, seed);
  std::int32_t* items = array->items;
  // Draws are non-negative, so their products' remainders are the unsigned ones.
  const Divisor byMax = MakeDivisor(static_cast<std::uint64_t>(max));
  std::int64_t p[kDrawBlock];
  std::int64_t q[kDrawBlock];
  ForEachDrawBlock(array->count, [&](std::int64_t, int block) {
    for (int k = 0; k < block; ++k) {
      // Separate statements fix the order of the four draws.
      const std::int64_t r1 = Draw(&draws);
      const std::int64_t r2 = Draw(&draws);
      const std::int64_t r3 = Draw(&draws);
      const std::int64_t r4 = Draw(&draws);
      p[k] = static_cast<std::int64_t>(Remainder(&byMax, static_cast<std::uint64_t>(r1 * r2)));
      q[k] = static_cast<std::int64_t>(Remainder(&byMax, static_cast<std::uint64_t>(r3 * r4)));
      __builtin_prefetch(items + p[k], 1);
      __builtin_prefetch(items + q[k], 1);
    }
    for (int k = 0; k < block; ++k) {
      Exchange(items, p[k], q[k]);
    }
  });
}

void GenerateAlmostSortedNoRep(Array* array, int max, unsigned seed) {
  FillIdentity(array);
  Draws draws;
  SeedDraws(&draws, seed);
  std::int32_t* items = array->items;
  const double limit = array->count * kExchangedShare;
  std::int64_t p[kDrawBlock];
  std::int64_t q[kDrawBlock];
  std::int64_t i = 0;
  while (static_cast<double>(i) < limit) {
    int block = 0;
    for (; block < kDrawBlock && static_cast<double>(i) < limit; ++block, ++i) {
      const int r1 = Draw(&draws);
      const int r2 = Draw(&draws);
      p[block] = r1 % max;
      q[block] = r2 % max;
      __builtin_prefetch(items + p[block], 1);
      __builtin_prefetch(items + q[block], 1);
    }
    for (int k = 0; k < block; ++k) {
      Exchange(items, p[k], q[k]);
    }
  }
}

void GenerateRandom(Array* array, int max, unsigned seed) {
  Draws draws;
  SeedDraws(&draws, seed);
  std::int32_t* items = array->items;
  for (std::int64_t i = 0; i < array->count; ++i) {
    const std::int64_t r1 = Draw(&draws);
    const std::int64_t r2 = Draw(&draws);
    items[i] = static_cast<std::int32_t>((r1 * r2) % max);
  }
}

void GenerateAlmostSorted(Array* array, int max, unsigned seed) {
  const int count = array->count;
  std::int32_t* items = array->items;
  // In 64 bits: count * 9 leaves the 32-bit range from about 238 million elements on.
  const std::int64_t sortedPart = (static_cast<std::int64_t>(count) * kSortedTenths) / 10;
  std::int64_t i = 0;
  for (; i < sortedPart; ++i) {
    items[i] = SortedValue(i, count, max);
  }
  Draws draws;
  SeedDraws(&draws, seed);
  for (; i < count; ++i) {
    items[i] = Draw(&draws) % max;
  }
}
