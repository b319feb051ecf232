#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "Arrangements.h"
#include "Array.h"
#include "Draws.h"
#include "Sort.h"
#include "test_util.h"

namespace {

// Positions whose value is one less than the index, for the sorted arrangement.
std::vector<int> ShiftedPositions(const std::vector<std::int32_t>& values) {
  std::vector<int> shifted;
  for (std::size_t k = 0; k < values.size(); ++k) {
    if (values[k] != static_cast<std::int32_t>(k)) {
      EXPECT_EQ(values[k], static_cast<std::int32_t>(k) - 1) << "position " << k;
      shifted.push_back(static_cast<int>(k));
    }
  }
  return shifted;
}

TEST(ArrayTest, AllocateZeroFillsAndFreeResets) {
  Array array;
  Allocate(&array, 5);
  ASSERT_NE(array.items, nullptr);
  EXPECT_EQ(array.count, 5);
  EXPECT_EQ(Items(array), std::vector<std::int32_t>(5, 0));
  FreeArray(&array);
  EXPECT_EQ(array.items, nullptr);
  EXPECT_EQ(array.count, 0);
  array.count = 3;  // no storage: only the count is reset
  FreeArray(&array);
  EXPECT_EQ(array.count, 0);
}

TEST(ArrayTest, IsSortedFindsFirstDescent) {
  struct Case {
    std::vector<std::int32_t> values;
    int expected;
  };
  const Case cases[] = {
      {{1, 1, 2}, -1}, {{7}, -1}, {{2, 1}, 0}, {{0, 1, 3, 2}, 2}, {{3, 2, 1}, 0}, {{}, -1},
  };
  for (const Case& c : cases) {
    Array array = MakeArray(c.values);
    EXPECT_EQ(IsSorted(&array), c.expected) << ::testing::PrintToString(c.values);
    FreeArray(&array);
  }
}

TEST(ArrayTest, SortedArrangementRoundsLikeDoubleArithmetic) {
  EXPECT_EQ(Generated(GenerateSorted, 10), Ascending(10));
  EXPECT_EQ(ShiftedPositions(Generated(GenerateSorted, 22)), (std::vector<int>{15}));
  EXPECT_EQ(ShiftedPositions(Generated(GenerateSorted, 49)),
            (std::vector<int>{1, 2, 4, 8, 16, 27, 32}));
  EXPECT_EQ(ShiftedPositions(Generated(GenerateSorted, 100)), (std::vector<int>{29, 57, 58}));
}

TEST(ArrayTest, InvertedArrangementRoundsLikeDoubleArithmetic) {
  EXPECT_EQ(Generated(GenerateInvert, 10), Descending(10));
  std::vector<std::int32_t> expected25;
  for (int v = 24; v >= 11; --v)
    expected25.push_back(v);
  expected25.push_back(9);
  for (int v = 9; v >= 0; --v)
    expected25.push_back(v);
  EXPECT_EQ(Generated(GenerateInvert, 25), expected25);
  const std::vector<std::int32_t> values100 = Generated(GenerateInvert, 100);
  EXPECT_EQ(values100[55], 43);
  EXPECT_EQ(values100[56], 42);
  EXPECT_TRUE(std::is_sorted(values100.rbegin(), values100.rend()));
}

TEST(ArrayTest, RandomArrangementsArePermutations) {
  for (int n : {1, 2, 3, 17, 100, 1000}) {
    for (auto generate : {GenerateRandomNoRep, GenerateAlmostSortedNoRep}) {
      std::vector<std::int32_t> values = Generated(generate, n);
      std::sort(values.begin(), values.end());
      EXPECT_EQ(values, Ascending(n)) << "n=" << n;
    }
  }
}

TEST(ArrayTest, RandomValuesAreProductsOfTwoDrawsIn64Bits) {
  const std::vector<std::int32_t> values = Generated(GenerateRandom, 40);
  std::srand(kTestSeed);
  for (int k = 0; k < 40; ++k) {
    const long long r1 = std::rand();
    const long long r2 = std::rand();
    EXPECT_EQ(values[static_cast<std::size_t>(k)], (r1 * r2) % 40);
  }
}

// The draws go to the last tenth in order, one per position: no more, no fewer.
TEST(ArrayTest, AlmostSortedDrawsTheLastTenth) {
  for (int n : {1, 10, 50, 101}) {
    const std::vector<std::int32_t> values = Generated(GenerateAlmostSorted, n);
    std::vector<std::int32_t> expected = Generated(GenerateSorted, n);
    std::srand(kTestSeed);
    for (int k = n * 9 / 10; k < n; ++k) {
      expected[static_cast<std::size_t>(k)] = std::rand() % n;
    }
    EXPECT_EQ(values, expected) << "n=" << n;
  }
}

TEST(ArrayTest, AlmostSortedKeepsNineTenthsSorted) {
  const std::vector<std::int32_t> values = Generated(GenerateAlmostSorted, 100);
  const std::vector<std::int32_t> sorted = Generated(GenerateSorted, 100);
  EXPECT_EQ(std::vector<std::int32_t>(values.begin(), values.begin() + 90),
            std::vector<std::int32_t>(sorted.begin(), sorted.begin() + 90));
  for (int k = 90; k < 100; ++k) {
    EXPECT_GE(values[static_cast<std::size_t>(k)], 0);
    EXPECT_LT(values[static_cast<std::size_t>(k)], 100);
  }
}

TEST(ArrayTest, CopyCountsOneAssignmentPerElement) {
  Array source = MakeArray({5, 6, 7, 8, 9});
  Array destination;
  Allocate(&destination, 3);
  std::int64_t assignments = 10;
  std::int64_t comparisons = 0;
  Copy(&source, &destination, 1, 3, &assignments, &comparisons);
  EXPECT_EQ(Items(destination), (std::vector<std::int32_t>{6, 7, 8}));
  EXPECT_EQ(assignments, 13);
  EXPECT_EQ(comparisons, 0);

  // A destination larger than the source is refused silently.
  Array larger;
  Allocate(&larger, 6);
  Copy(&source, &larger, 0, 4, &assignments, &comparisons);
  EXPECT_EQ(Items(larger), std::vector<std::int32_t>(6, 0));
  EXPECT_EQ(assignments, 13);
  FreeArray(&source);
  FreeArray(&destination);
  FreeArray(&larger);
}

TEST(ArrayTest, PrintLaysOutOneLine) {
  Array array = MakeArray({3, 1, 2});
  ::testing::internal::CaptureStdout();
  Print(&array);
  std::fflush(stdout);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "\nArray:\n3 - 1 - 2 - \n");
  FreeArray(&array);
}

}  // namespace

namespace {

// The random arrangements as plain loops: rand() after srand(seed), a division for every
// position and one exchange or value after the other.
std::vector<std::int32_t> PlainRandomNoRep(int n, unsigned seed) {
  std::vector<std::int32_t> values = Ascending(n);
  std::srand(seed);
  for (int k = 0; k < n; ++k) {
    const long long r1 = std::rand();
    const long long r2 = std::rand();
    const long long r3 = std::rand();
    const long long r4 = std::rand();
    std::swap(values[static_cast<std::size_t>((r1 * r2) % n)],
              values[static_cast<std::size_t>((r3 * r4) % n)]);
  }
  return values;
}

std::vector<std::int32_t> PlainAlmostSortedNoRep(int n, unsigned seed) {
  std::vector<std::int32_t> values = Ascending(n);
  std::srand(seed);
  for (long long i = 0; static_cast<double>(i) < n * 0.1; ++i) {
    const int r1 = std::rand();
    const int r2 = std::rand();
    std::swap(values[static_cast<std::size_t>(r1 % n)], values[static_cast<std::size_t>(r2 % n)]);
  }
  return values;
}

std::vector<std::int32_t> PlainRandom(int n, unsigned seed) {
  std::vector<std::int32_t> values(static_cast<std::size_t>(n));
  std::srand(seed);
  for (std::int32_t& value : values) {
    const long long r1 = std::rand();
    const long long r2 = std::rand();
    value = static_cast<std::int32_t>((r1 * r2) % n);
  }
  return values;
}

std::vector<std::int32_t> PlainAlmostSorted(int n, unsigned seed) {
  std::vector<std::int32_t> values = Generated(GenerateSorted, n);
  std::srand(seed);
  for (int k = n * 9 / 10; k < n; ++k) {
    values[static_cast<std::size_t>(k)] = std::rand() % n;
  }
  return values;
}

struct RandomGenerator {
  const char* name;
  void (*generate)(Array*, int, unsigned);
  std::vector<std::int32_t> (*plain)(int, unsigned);
};

const RandomGenerator kRandomGenerators[] = {
    {"GenerateRandomNoRep", GenerateRandomNoRep, PlainRandomNoRep},
    {"GenerateAlmostSortedNoRep", GenerateAlmostSortedNoRep, PlainAlmostSortedNoRep},
    {"GenerateRandom", GenerateRandom, PlainRandom},
    {"GenerateAlmostSorted", GenerateAlmostSorted, PlainAlmostSorted},
};

// Every size up to 4096 covers the first draw blocks, the ring of positions wrapping and the lead
// of the exchanges ending at every place within them.
TEST(ArrayTest, RandomArrangementsFollowThePlainDrawsAtEverySmallSize) {
  for (const unsigned seed : {kTestSeed, 4294967295u}) {
    for (const RandomGenerator& generator : kRandomGenerators) {
      int differing = 0;
      for (int n = 1; n <= 4096 && differing == 0; ++n) {
        if (Generated(generator.generate, n, seed) != generator.plain(n, seed)) {
          differing = n;
        }
      }
      EXPECT_EQ(differing, 0) << generator.name << " seed " << seed;
    }
  }
}

// Many draw blocks; at 10^7 only the exchanging generators, whose exchanges run far ahead of
// the positions' blocks.
TEST(ArrayTest, RandomArrangementsFollowThePlainDrawsWhenLarge) {
  for (const unsigned seed : {kTestSeed, 0u, 7u}) {
    for (const RandomGenerator& generator : kRandomGenerators) {
      EXPECT_TRUE(Generated(generator.generate, 100000, seed) == generator.plain(100000, seed))
          << generator.name << " seed " << seed;
    }
  }
  for (const unsigned seed : {kTestSeed, 7u}) {
    for (const RandomGenerator& generator : {kRandomGenerators[0], kRandomGenerators[1]}) {
      EXPECT_TRUE(Generated(generator.generate, 10000000, seed) == generator.plain(10000000, seed))
          << generator.name << " seed " << seed;
    }
  }
}

}  // namespace

namespace {

// The generators' draws must be rand()'s own sequence after srand(seed): the arrangements
// users compare against come from it.
TEST(DrawsTest, FollowRandAfterTheSameSeed) {
  std::vector<unsigned> seeds = {0u,          1u,          2u,          3u,         42u,
                                 2147483647u, 2147483648u, 4294967294u, 4294967295u};
  for (unsigned seed = 1000000000u; seed < 1000000000u + 200u; ++seed) {
    seeds.push_back(seed);  // seconds from the clock, as the generators seed
  }
  std::mt19937 random(99);
  for (int k = 0; k < 200; ++k) {
    seeds.push_back(static_cast<unsigned>(random()));
  }
  for (const unsigned seed : seeds) {
    Draws draws;
    SeedDraws(&draws, seed);
    std::srand(seed);
    // Beyond the 34 words of the generator's state, so that its feedback wraps several times.
    const int length = seed % 50 == 0 ? 100000 : 1000;
    int differing = -1;
    for (int k = 0; k < length && differing < 0; ++k) {
      if (Draw(&draws) != std::rand()) {
        differing = k;
      }
    }
    EXPECT_EQ(differing, -1) << "seed " << seed;
  }
}

// Exact below 2^63, which holds every product of two draws.
TEST(DivisorTest, RemainderIsExact) {
  const std::uint64_t largestProduct = 2147483647ull * 2147483647ull;  // of two draws
  const std::uint64_t largest = (1ull << 63) - 1;
  std::mt19937_64 random(5);
  for (const std::uint64_t d : {1ull, 2ull, 3ull, 7ull, 10ull, 1000ull, 65536ull, 10000000ull,
                                1073741825ull, 2147483646ull, 2147483647ull, 4294967295ull}) {
    const Divisor by = MakeDivisor(d);
    std::vector<std::uint64_t> numerators = {
        0, 1, d - 1, d, d + 1, 2 * d, largestProduct, largestProduct - 1, largest, largest - d};
    for (std::uint64_t q : {largest / d, largestProduct / d}) {
      numerators.push_back(q * d);  // the quotient's edges, where an estimate falls short
      numerators.push_back(q * d - 1);
    }
    for (int k = 0; k < 20000; ++k) {
      numerators.push_back(random() >> (k % 3 == 0 ? 3 : 1));
    }
    for (const std::uint64_t x : numerators) {
      ASSERT_EQ(Remainder(&by, x), x % d) << x << " mod " << d;
    }
  }
}

TEST(ReuseTest, KeepsABlockThatFitsAndReplacesOneThatDoesNot) {
  Array array;
  Allocate(&array, 1000);
  std::int32_t* block = array.items;
  array.items[999] = 7;
  ReuseOrAllocate(&array, 1000);
  EXPECT_EQ(array.items, block);
  EXPECT_EQ(array.count, 1000);
  EXPECT_EQ(array.items[999], 7);  // kept, not cleared: the generator overwrites it
  ReuseOrAllocate(&array, 990);
  EXPECT_EQ(array.items, block);
  EXPECT_EQ(array.count, 990);

  // Too small: fresh zero-filled storage.
  ReuseOrAllocate(&array, 5000);
  ASSERT_NE(array.items, nullptr);
  EXPECT_EQ(array.count, 5000);
  EXPECT_EQ(Items(array), std::vector<std::int32_t>(5000, 0));
  // Far too large: a smaller block, so that a kept block never holds more than fresh storage.
  std::fill(array.items, array.items + array.count, 9);
  ReuseOrAllocate(&array, 10);
  EXPECT_EQ(array.count, 10);
  EXPECT_EQ(Items(array), std::vector<std::int32_t>(10, 0));
  ReuseOrAllocate(&array, 0);
  EXPECT_EQ(array.items, nullptr);
  EXPECT_EQ(array.count, 0);
  ReuseOrAllocate(&array, 3);  // from no storage at all
  EXPECT_EQ(Items(array), std::vector<std::int32_t>(3, 0));
  FreeArray(&array);
}

// Whether the mapping that holds address is advised for transparent huge pages ("hg" among
// its VmFlags in /proc/self/smaps); -1 when that cannot be read.
int HugePageAdvised(const void* address) {
  std::ifstream smaps("/proc/self/smaps");
  const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(address);
  bool inside = false;
  for (std::string line; std::getline(smaps, line);) {
    std::uintptr_t from = 0;
    std::uintptr_t to = 0;
    char dash = 0;
    std::istringstream range(line);
    if (range >> std::hex >> from >> dash >> to && dash == '-') {
      inside = from <= at && at < to;
    } else if (inside && line.rfind("VmFlags:", 0) == 0) {
      return line.find(" hg") != std::string::npos ? 1 : 0;
    }
  }
  return -1;
}

// Fresh blocks from kHugePageBlock bytes on are advised, smaller ones not.
TEST(ReuseTest, AdvisesHugePagesForLargeFreshBlocksOnly) {
  const int large = static_cast<int>(kHugePageBlock / sizeof(std::int32_t));
  Array array = {nullptr, 0};
  ReuseOrAllocate(&array, 1000);
  ASSERT_NE(array.items, nullptr);
  const int small = HugePageAdvised(array.items);
  if (small < 0 || !std::ifstream("/sys/kernel/mm/transparent_hugepage/enabled")) {
    FreeArray(&array);
    GTEST_SKIP() << "no /proc/self/smaps or no transparent huge pages";
  }
  EXPECT_EQ(small, 0);
  ReuseOrAllocate(&array, large);
  ASSERT_NE(array.items, nullptr);
  EXPECT_EQ(HugePageAdvised(array.items + large / 2), 1);
  EXPECT_EQ(array.items[large - 1], 0);  // still zero-filled
  FreeArray(&array);
}

// After the bottom-up mergesort the array holds its run buffer; the next line of the same size
// keeps that block, and the generator's values are all that the sort sees.
TEST(ReuseTest, KeepsTheRunBufferAMergesortHandedBack) {
  Array array;
  Allocate(&array, 2);
  GenerateInvert(&array, 2, kTestSeed);
  std::int32_t* block = array.items;
  std::int64_t assignments = 0;
  std::int64_t comparisons = 0;
  MergeSortO(&array, &assignments, &comparisons);  // one pass: the result is in the buffer
  ASSERT_NE(array.items, block);
  block = array.items;
  ReuseOrAllocate(&array, 2);
  EXPECT_EQ(array.items, block);
  GenerateInvert(&array, 2, kTestSeed);
  EXPECT_EQ(Items(array), (std::vector<std::int32_t>{1, 0}));
  FreeArray(&array);
}

}  // namespace
