#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "Array.h"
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

// Counting draws: after a generator, the next rand() value tells how many draws it made.
int DrawsMade(void (*generate)(Array*, int), int n) {
  // Reproduce the seed the generator uses; retry if the second changed meanwhile.
  for (;;) {
    const time_t before = time(nullptr);
    Array array;
    Allocate(&array, n);
    generate(&array, n);
    const int next = std::rand();
    FreeArray(&array);
    if (time(nullptr) != before) {
      continue;
    }
    std::srand(static_cast<unsigned>(before));
    for (int draws = 0; draws < 100000; ++draws) {
      if (std::rand() == next) {
        return draws;
      }
    }
    return -1;
  }
}

TEST(ArrayTest, GeneratorsDrawAsManyNumbersAsTheirStepsSay) {
  EXPECT_EQ(DrawsMade(GenerateAlmostSortedNoRep, 100), 20);
  EXPECT_EQ(DrawsMade(GenerateAlmostSortedNoRep, 101), 22);
  EXPECT_EQ(DrawsMade(GenerateAlmostSortedNoRep, 10), 2);
  EXPECT_EQ(DrawsMade(GenerateRandomNoRep, 50), 200);
  EXPECT_EQ(DrawsMade(GenerateRandom, 50), 100);
  EXPECT_EQ(DrawsMade(GenerateAlmostSorted, 50), 5);
}

TEST(ArrayTest, RandomValuesAreProductsOfTwoDrawsIn64Bits) {
  for (;;) {
    const time_t before = time(nullptr);
    Array array;
    Allocate(&array, 40);
    GenerateRandom(&array, 40);
    std::vector<std::int32_t> values = Items(array);
    FreeArray(&array);
    if (time(nullptr) != before)
      continue;
    std::srand(static_cast<unsigned>(before));
    for (int k = 0; k < 40; ++k) {
      const long long r1 = std::rand();
      const long long r2 = std::rand();
      EXPECT_EQ(values[static_cast<std::size_t>(k)], (r1 * r2) % 40);
    }
    return;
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

// The exchanges as a plain loop over the draws, for sizes that span several draw blocks.
TEST(ArrayTest, RandomArrangementsFollowTheDrawsInOrder) {
  for (int n : {1, 63, 64, 65, 200, 1000}) {
    for (bool almost : {false, true}) {
      for (;;) {
        const time_t before = time(nullptr);
        const std::vector<std::int32_t> made =
            Generated(almost ? GenerateAlmostSortedNoRep : GenerateRandomNoRep, n);
        if (time(nullptr) != before)
          continue;
        std::vector<std::int32_t> expected = Ascending(n);
        std::srand(static_cast<unsigned>(before));
        const long long exchanges = almost ? (n + 9) / 10 : n;
        for (long long k = 0; k < exchanges; ++k) {
          long long p;
          long long q;
          if (almost) {
            p = std::rand() % n;
            q = std::rand() % n;
          } else {
            const long long r1 = std::rand();
            const long long r2 = std::rand();
            const long long r3 = std::rand();
            const long long r4 = std::rand();
            p = (r1 * r2) % n;
            q = (r3 * r4) % n;
          }
          std::swap(expected[static_cast<std::size_t>(p)], expected[static_cast<std::size_t>(q)]);
        }
        EXPECT_EQ(made, expected) << "n=" << n << " almost=" << almost;
        break;
      }
    }
  }
}

}  // namespace

namespace {

// The draw blocks of the largest arrays, walked without any storage: each position is covered
// by exactly one block, in order, and no block is empty, negative or longer than kDrawBlock.
TEST(DrawBlockTest, BlocksCoverEveryCountUpToTheLargest) {
  struct Walk {
    std::int64_t next;  // first position not yet covered
    std::int64_t blocks;
    std::int64_t badBlocks;
    std::int64_t shortBlocks;
  };
  for (std::int64_t count :
       {std::int64_t{1}, std::int64_t{63}, std::int64_t{64}, std::int64_t{65},
        std::int64_t{2147483584}, std::int64_t{2147483585}, std::int64_t{2147483647}}) {
    Walk walk = {0, 0, 0, 0};
    ForEachDrawBlock(count, [&walk](std::int64_t start, int length) {
      if (start != walk.next || length < 1 || length > kDrawBlock) {
        ++walk.badBlocks;
      }
      if (length < kDrawBlock) {
        ++walk.shortBlocks;
      }
      ++walk.blocks;
      walk.next = start + (length > 0 ? length : 0);
    });
    EXPECT_EQ(walk.next, count) << "count " << count;
    EXPECT_EQ(walk.blocks, (count + kDrawBlock - 1) / kDrawBlock) << "count " << count;
    EXPECT_EQ(walk.badBlocks, 0) << "count " << count;
    // Only the last block may be short.
    EXPECT_EQ(walk.shortBlocks, count % kDrawBlock == 0 ? 0 : 1) << "count " << count;
  }
}

}  // namespace
