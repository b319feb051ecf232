#include "Arrangements.h"

#include <cstdint>
#include <cstring>

#include "Draws.h"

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
// longer than a group, the stream still runs while a group is made (the forms tried are in
// docs/performance.md, "Groups and lead"). Positions depend on the draws alone, so the
// exchanges run in their order on the same positions and the arrays are the same.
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

const StudyArrangement* FindStudyArrangement(const char* code, int* k) {
  for (const StudyArrangement& arrangement : kStudyArrangements) {
    const std::size_t length = std::strlen(arrangement.code);
    if (std::strncmp(arrangement.code, code, length) != 0) {
      continue;
    }
    const char* digits = code + length;
    if (!arrangement.takesK) {
      if (*digits != '\0') {
        continue;
      }
      *k = 0;
      return &arrangement;
    }
    // One spelling per k, so that a code names one arrangement in a table of results.
    if (*digits < '1' || *digits > '9') {
      continue;
    }
    std::int64_t value = 0;
    const char* p = digits;
    for (; *p >= '0' && *p <= '9' && value <= INT32_MAX; ++p) {
      value = value * 10 + (*p - '0');
    }
    if (*p != '\0' || value > INT32_MAX) {
      continue;
    }
    *k = static_cast<int>(value);
    return &arrangement;
  }
  return nullptr;
}

namespace {

// A draw of 62 bits: two of 31, the first the high half.
std::uint64_t WideDraw(Draws* draws) {
  const std::uint64_t high = static_cast<std::uint64_t>(Draw(draws));
  const std::uint64_t low = static_cast<std::uint64_t>(Draw(draws));
  return high << 31 | low;
}

// A uniform position from 0 to bound - 1 (bound >= 1), by Lemire's multiply and shift on 62-bit
// draws: j = floor(x * bound / 2^62), x drawn again while (x * bound) mod 2^62 falls below
// 2^62 mod bound. That leaves every j exactly floor(2^62 / bound) values of x; a second draw is
// needed less than once in 2^31.
std::uint32_t UniformBelow(Draws* draws, std::uint64_t bound) {
  constexpr std::uint64_t kLowMask = (std::uint64_t{1} << 62) - 1;
  Wide product = static_cast<Wide>(WideDraw(draws)) * bound;
  std::uint64_t low = static_cast<std::uint64_t>(product) & kLowMask;
  if (low < bound) {
    const std::uint64_t threshold = (std::uint64_t{1} << 62) % bound;
    while (low < threshold) {
      product = static_cast<Wide>(WideDraw(draws)) * bound;
      low = static_cast<std::uint64_t>(product) & kLowMask;
    }
  }
  return static_cast<std::uint32_t>(product >> 62);
}

}  // namespace

// Fisher-Yates, Durstenfeld's order: for i = n - 1 down to 1, exchange items[i] with items[j],
// j = UniformBelow(i + 1) from the draws srand(seed) would give. The exchanges go through
// ExchangeInOrder, whose prefetching hides the cache misses of the random positions.
void GenerateFewValues(Array* array, int k, unsigned seed) {
  const std::int64_t count = array->count;
  std::int32_t* items = array->items;
  for (std::int64_t i = 0; i < count; ++i) {
    items[i] = static_cast<std::int32_t>(i * k / count);
  }
  Draws draws;
  SeedDraws(&draws, seed);
  std::int64_t next = count - 1;
  ExchangeInOrder(items, count - 1, [&](std::uint32_t* p, std::uint32_t* q, int length) {
    for (int m = 0; m < length; ++m, --next) {
      p[m] = static_cast<std::uint32_t>(next);
      q[m] = UniformBelow(&draws, static_cast<std::uint64_t>(next) + 1);
    }
  });
}

void GenerateShuffled(Array* array, int k, unsigned seed) {
  (void)k;
  GenerateFewValues(array, array->count, seed);
}
