#include "Array.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#ifndef __wasi__
#include <sys/mman.h>
#endif

namespace {

// The almost sorted arrangements: about a tenth of the positions are exchanged at random
// (GenerateAlmostSortedNoRep), or the first nine tenths are sorted and the rest drawn
// (GenerateAlmostSorted).
constexpr double kExchangedShare = 0.1;
constexpr std::int64_t kSortedTenths = 9;

// Every exchange of the exchanging generators asks for the elements of the one kExchangeLead
// places after it (`__builtin_prefetch`), so that the cache misses of the next kExchangeLead
// exchanges overlap with the one being made, in one continuous stream. Their positions are
// made kPositionGroup at a time, each group just before its first prefetch: with the lead
// longer than a group, the stream still runs while a group is made. (Made a block of 128 ahead
// of a lead of at most 128, the stream ran dry while the next block was made; made one at a
// time, interleaved with every exchange, they ran slower still where the page walks decide,
// from about 10^9 elements.) Positions depend on the draws alone, so the exchanges run in
// their order on the same positions and the arrays are the same.
constexpr int kExchangeLead = 96;
constexpr int kPositionGroup = 32;
constexpr int kPositionRing = kExchangeLead + kPositionGroup;
static_assert(kExchangeLead % kPositionGroup == 0, "a group never wraps around the ring");

// The positions of the exchange being made and of the kPositionRing - 1 after it.
struct PositionRing {
  std::uint32_t p[kPositionRing];
  std::uint32_t q[kPositionRing];
};

// Exchanges items[p] and items[q] for every pair of positions in order, where
// makePositions(p, q, length) writes the next length pairs (at most kExchangeLead) to p and q.
template <typename MakePositions>
void ExchangeInOrder(std::int32_t* items, std::int64_t exchanges, MakePositions makePositions) {
  if (exchanges <= 0) {
    return;
  }
  PositionRing ring;
  std::int64_t made = exchanges < kExchangeLead ? exchanges : kExchangeLead;
  makePositions(ring.p, ring.q, static_cast<int>(made));
  for (std::int64_t k = 0; k < made; ++k) {
    __builtin_prefetch(items + ring.p[k], 1);
    __builtin_prefetch(items + ring.q[k], 1);
  }
  for (std::int64_t start = 0; start < exchanges; start += kPositionGroup) {
    // Into the slots of the group before this one, which is done.
    if (made < exchanges) {
      const std::int64_t left = exchanges - made;
      const int length = left < kPositionGroup ? static_cast<int>(left) : kPositionGroup;
      const std::int64_t at = made % kPositionRing;
      makePositions(ring.p + at, ring.q + at, length);
      made += length;
    }
    const std::int64_t end =
        exchanges - start > kPositionGroup ? start + kPositionGroup : exchanges;
    for (std::int64_t k = start; k < end; ++k) {
      if (k + kExchangeLead < made) {
        const std::int64_t ahead = (k + kExchangeLead) % kPositionRing;
        __builtin_prefetch(items + ring.p[ahead], 1);
        __builtin_prefetch(items + ring.q[ahead], 1);
      }
      const std::int64_t at = k % kPositionRing;
      const std::int32_t held = items[ring.p[at]];
      items[ring.p[at]] = items[ring.q[at]];
      items[ring.q[at]] = held;
    }
  }
}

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

// Asks for the block's pages as transparent huge pages (2 MiB) from the first touch on. The
// random exchanges of a large array miss the TLB at nearly every element, and a miss walks the
// page tables of the guest and, on a virtual machine, of the host: with 2 MiB pages the TLB
// reaches 512 times as far and the walk is shorter. Only whole pages inside the block are
// advised, so no neighbour's memory is touched by the advice; a kernel without transparent
// huge pages, or one set to "never", ignores it.
static void AdviseHugePages(void* block, std::size_t bytes) {
#ifdef MADV_HUGEPAGE
  if (bytes < kHugePageBlock) {
    return;
  }
  constexpr std::uintptr_t kPage = 4096;
  const std::uintptr_t first = (reinterpret_cast<std::uintptr_t>(block) + kPage - 1) & ~(kPage - 1);
  const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(block) + bytes) & ~(kPage - 1);
  madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
#else
  (void)block;
  (void)bytes;
#endif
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
  if (array->items != nullptr) {
    AdviseHugePages(array->items, static_cast<std::size_t>(n) * sizeof(std::int32_t));
  }
}

void SeedDraws(Draws* draws, unsigned seed) {
#ifdef SORTBENCH_GLIBC_DRAWS
  // glibc's seeding: 0 counts as 1; the 31 words follow w * 16807 mod (2^31 - 1), computed in
  // Schrage's way (without overflow) on the seed taken as a signed 32-bit number; the feedback
  // then starts over the first three words again (x[31..33] = x[0..2]) and its next 310 words
  // are thrown away.
  constexpr std::int64_t kModulus = 2147483647;  // 2^31 - 1
  constexpr std::int64_t kMultiplier = 16807;
  constexpr std::int64_t kQuotient = kModulus / kMultiplier;   // 127773
  constexpr std::int64_t kRemainder = kModulus % kMultiplier;  // 2836
  constexpr int kSeeded = 31;
  constexpr int kRepeated = 3;
  constexpr int kDiscarded = 310;
  constexpr int kMade = kSeeded + kRepeated + kDiscarded;
  std::uint32_t x[kMade];
  std::int32_t word = static_cast<std::int32_t>(seed == 0 ? 1 : seed);
  x[0] = static_cast<std::uint32_t>(word);
  for (int n = 1; n < kSeeded; ++n) {
    const std::int64_t hi = word / kQuotient;
    const std::int64_t lo = word % kQuotient;
    std::int64_t next = kMultiplier * lo - kRemainder * hi;
    if (next < 0) {
      next += kModulus;
    }
    word = static_cast<std::int32_t>(next);
    x[n] = static_cast<std::uint32_t>(word);
  }
  for (int n = kSeeded; n < kSeeded + kRepeated; ++n) {
    x[n] = x[n - kSeeded];
  }
  for (int n = kSeeded + kRepeated; n < kMade; ++n) {
    x[n] = x[n - 3] + x[n - 31];
  }
  // The thrown-away words are the history of the first block, which the first draw makes.
  std::memcpy(draws->words + kDrawBlock, x + kMade - kDrawHistory,
              sizeof(std::uint32_t) * kDrawHistory);
  draws->next = kDrawBlock;
#else
  (void)draws;
  std::srand(seed);
#endif
}

void RefillDraws(Draws* draws) {
#ifdef SORTBENCH_GLIBC_DRAWS
  std::uint32_t* x = draws->words;
  std::memmove(x, x + kDrawBlock, sizeof(std::uint32_t) * kDrawHistory);
  for (int n = kDrawHistory; n < kDrawHistory + kDrawBlock; ++n) {
    x[n] = x[n - 12] + 4 * x[n - 40] + 6 * x[n - 68] + 4 * x[n - 96] + x[n - 124];
  }
  draws->next = 0;
#else
  (void)draws;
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

void GenerateRandomNoRep(Array* array, int max, unsigned seed) {
  FillIdentity(array);
  Draws draws;
  SeedDraws(&draws, seed);
  // Draws are non-negative, so their products' remainders are the unsigned ones.
  const Divisor byMax = MakeDivisor(static_cast<std::uint64_t>(max));
  ExchangeInOrder(array->items, array->count, [&](std::uint32_t* p, std::uint32_t* q, int length) {
    for (int k = 0; k < length; ++k) {
      // Separate statements fix the order of the four draws.
      const std::uint64_t r1 = static_cast<std::uint64_t>(Draw(&draws));
      const std::uint64_t r2 = static_cast<std::uint64_t>(Draw(&draws));
      const std::uint64_t r3 = static_cast<std::uint64_t>(Draw(&draws));
      const std::uint64_t r4 = static_cast<std::uint64_t>(Draw(&draws));
      p[k] = static_cast<std::uint32_t>(Remainder(&byMax, r1 * r2));
      q[k] = static_cast<std::uint32_t>(Remainder(&byMax, r3 * r4));
    }
  });
}

// The number of i = 0, 1, 2, ... with i < count * 0.1 in double precision.
static std::int64_t AlmostSortedExchanges(int count) {
  const double limit = count * kExchangedShare;
  std::int64_t exchanges = static_cast<std::int64_t>(limit);
  while (static_cast<double>(exchanges) < limit) {
    ++exchanges;
  }
  return exchanges;
}

void GenerateAlmostSortedNoRep(Array* array, int max, unsigned seed) {
  FillIdentity(array);
  Draws draws;
  SeedDraws(&draws, seed);
  const Divisor byMax = MakeDivisor(static_cast<std::uint64_t>(max));
  ExchangeInOrder(array->items, AlmostSortedExchanges(array->count),
                  [&](std::uint32_t* p, std::uint32_t* q, int length) {
                    for (int k = 0; k < length; ++k) {
                      const std::uint64_t r1 = static_cast<std::uint64_t>(Draw(&draws));
                      const std::uint64_t r2 = static_cast<std::uint64_t>(Draw(&draws));
                      p[k] = static_cast<std::uint32_t>(Remainder(&byMax, r1));
                      q[k] = static_cast<std::uint32_t>(Remainder(&byMax, r2));
                    }
                  });
}

void GenerateRandom(Array* array, int max, unsigned seed) {
  Draws draws;
  SeedDraws(&draws, seed);
  const Divisor byMax = MakeDivisor(static_cast<std::uint64_t>(max));
  std::int32_t* items = array->items;
  for (std::int64_t i = 0; i < array->count; ++i) {
    const std::uint64_t r1 = static_cast<std::uint64_t>(Draw(&draws));
    const std::uint64_t r2 = static_cast<std::uint64_t>(Draw(&draws));
    items[i] = static_cast<std::int32_t>(Remainder(&byMax, r1 * r2));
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
  const Divisor byMax = MakeDivisor(static_cast<std::uint64_t>(max));
  for (; i < count; ++i) {
    items[i] =
        static_cast<std::int32_t>(Remainder(&byMax, static_cast<std::uint64_t>(Draw(&draws))));
  }
}
