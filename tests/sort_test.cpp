#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "Array.h"
#include "Sort.h"
#include "test_util.h"

namespace {

using Routine = void (*)(Array*, std::int64_t*, std::int64_t*);

struct CountCase {
  const char* name;
  std::vector<std::int32_t> input;
  std::int64_t assignments;
  std::int64_t comparisons;
};

std::vector<std::int32_t> SortedArrangement(int n) {
  return Generated(GenerateSorted, n);
}

void ExpectCounts(Routine routine, const std::vector<CountCase>& cases) {
  for (const CountCase& c : cases) {
    Array array = MakeArray(c.input);
    std::int64_t assignments = 0;
    std::int64_t comparisons = 0;
    routine(&array, &assignments, &comparisons);
    std::vector<std::int32_t> expected = c.input;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Items(array), expected) << c.name;
    EXPECT_EQ(assignments, c.assignments) << c.name;
    EXPECT_EQ(comparisons, c.comparisons) << c.name;
    FreeArray(&array);
  }
}

TEST(SortCountsTest, QuickSort) {
  ExpectCounts(QuickSort, {
                              {"5", {5}, 4, 8},
                              {"2,1", {2, 1}, 4, 8},
                              {"1,2", {1, 2}, 4, 9},
                              {"3,1,2", {3, 1, 2}, 8, 17},
                              {"1,2,3", {1, 2, 3}, 4, 10},
                              {"3,2,1", {3, 2, 1}, 7, 8},
                              {"4x4", {4, 4, 4, 4}, 15, 24},
                              {"0..9", Ascending(10), 24, 67},
                              {"9..0", Descending(10), 40, 68},
                              {"sor 22", SortedArrangement(22), 56, 173},
                          });
}

TEST(SortCountsTest, QuickSortO) {
  ExpectCounts(QuickSortO, {
                               {"1", {1}, 0, 0},
                               {"2,1", {2, 1}, 3, 1},
                               {"3,1,2", {3, 1, 2}, 6, 3},
                               {"0..9", Ascending(10), 27, 45},
                               {"9..0", Descending(10), 27, 45},
                               {"0..24", Ascending(25), 70, 164},
                               {"24..0", Descending(25), 106, 140},
                               {"sor 22", SortedArrangement(22), 61, 129},
                           });
}

const std::vector<CountCase>& HeapCases() {
  static const std::vector<CountCase> cases = {
      {"1", {1}, 7, 0},
      {"2,1", {2, 1}, 14, 1},
      {"1,2", {1, 2}, 15, 1},
      {"3,1,2", {3, 1, 2}, 19, 3},
      {"1,2,3", {1, 2, 3}, 21, 3},
      {"3,2,1", {3, 2, 1}, 20, 3},
      {"4x4", {4, 4, 4, 4}, 26, 6},
      {"0..9", Ascending(10), 83, 41},
      {"9..0", Descending(10), 74, 35},
  };
  return cases;
}

TEST(SortCountsTest, HeapSort) {
  ExpectCounts(HeapSort, HeapCases());
}

TEST(SortCountsTest, HeapSortO) {
  ExpectCounts(HeapSortO, HeapCases());
}

TEST(SortCountsTest, MergeSort) {
  ExpectCounts(MergeSort, {
                              {"1", {1}, 0, 0},
                              {"2,1", {2, 1}, 4, 1},
                              {"3,1,2", {3, 1, 2}, 10, 3},
                              {"3,2,1", {3, 2, 1}, 10, 2},
                              {"4x4", {4, 4, 4, 4}, 16, 4},
                              {"0..9", Ascending(10), 68, 19},
                              {"9..0", Descending(10), 68, 15},
                          });
}

TEST(SortCountsTest, MergeSortO) {
  ExpectCounts(MergeSortO, {
                               {"1", {1}, 0, 0},
                               {"2,1", {2, 1}, 2, 1},
                               {"3,1,2", {3, 1, 2}, 6, 3},
                               {"3,2,1", {3, 2, 1}, 6, 2},
                               {"4x4", {4, 4, 4, 4}, 8, 4},
                               {"0..9", Ascending(10), 40, 21},
                               {"9..0", Descending(10), 40, 15},
                           });
}

TEST(SortCountsTest, CountsAddToWhatTheCountersHeld) {
  for (Routine routine : {QuickSort, QuickSortO, HeapSort, HeapSortO, MergeSort, MergeSortO}) {
    Array array = MakeArray({3, 1, 2});
    std::int64_t assignments = 0;
    std::int64_t comparisons = 0;
    routine(&array, &assignments, &comparisons);
    FreeArray(&array);
    array = MakeArray({3, 1, 2});
    std::int64_t moreAssignments = 1000;
    std::int64_t moreComparisons = 2000;
    routine(&array, &moreAssignments, &moreComparisons);
    EXPECT_EQ(moreAssignments, 1000 + assignments);
    EXPECT_EQ(moreComparisons, 2000 + comparisons);
    FreeArray(&array);
  }
}

TEST(SortCountsTest, EmptyArrayIsLeftAlone) {
  for (Routine routine : {QuickSort, QuickSortO, HeapSort, HeapSortO, MergeSort, MergeSortO}) {
    Array array = {nullptr, 0};
    std::int64_t assignments = 0;
    std::int64_t comparisons = 0;
    routine(&array, &assignments, &comparisons);
    EXPECT_EQ(assignments, 0);
    EXPECT_EQ(comparisons, 0);
    EXPECT_EQ(array.items, nullptr);
  }
}

TEST(QuickSortOTest, CapacityIsTwiceLog2) {
  const std::pair<int, int> cases[] = {{1, 0},     {2, 2},     {21, 8},         {100, 13},
                                       {1000, 19}, {1024, 20}, {2147483647, 61}};
  for (const auto& [count, capacity] : cases) {
    EXPECT_EQ(QuickSortOCapacity(count), capacity) << count;
  }
}

// A stack too small for the pending ranges grows instead of dropping them: the result and
// the counts are those of a stack that was large enough from the start.
TEST(QuickSortOTest, FullStackStillSortsWithTheSameCounts) {
  std::mt19937 random(7);
  for (int n : {100, 1000, 5000}) {
    std::vector<std::int32_t> input(static_cast<std::size_t>(n));
    for (auto& value : input)
      value = static_cast<std::int32_t>(random() % 1000);
    std::int64_t counts[2][2] = {};
    const int capacities[2] = {1, 64};
    for (int k = 0; k < 2; ++k) {
      Array array = MakeArray(input);
      QuickSortOWithCapacity(&array, capacities[k], &counts[k][0], &counts[k][1]);
      EXPECT_EQ(IsSorted(&array), -1) << n;
      FreeArray(&array);
    }
    EXPECT_EQ(counts[0][0], counts[1][0]) << n;
    EXPECT_EQ(counts[0][1], counts[1][1]) << n;
    Array array = MakeArray(input);
    std::int64_t assignments = 0;
    std::int64_t comparisons = 0;
    QuickSortO(&array, &assignments, &comparisons);
    EXPECT_EQ(assignments, counts[1][0]);
    EXPECT_EQ(comparisons, counts[1][1]);
    FreeArray(&array);
  }
}

TEST(MergeSortOTest, ResultBlockAlternatesWithThePasses) {
  Array three = MakeArray({3, 1, 2});
  std::int32_t* before = three.items;
  std::int64_t assignments = 0;
  std::int64_t comparisons = 0;
  MergeSortO(&three, &assignments, &comparisons);
  EXPECT_EQ(three.items, before);  // two passes: back on the caller's block
  FreeArray(&three);

  Array two = MakeArray({2, 1});
  before = two.items;
  MergeSortO(&two, &assignments, &comparisons);
  EXPECT_NE(two.items, before);  // one pass: the result is in the routine's block
  EXPECT_EQ(Items(two), (std::vector<std::int32_t>{1, 2}));
  FreeArray(&two);
}

// Every method sorts every arrangement into a permutation of its input; the two heapsorts
// agree on the result and the counts.
TEST(SortPropertyTest, EveryMethodSortsEveryArrangement) {
  const Routine routines[] = {QuickSort, QuickSortO, HeapSort, HeapSortO, MergeSort, MergeSortO};
  void (*const generators[])(Array*, int) = {
      GenerateSorted, GenerateRandomNoRep, GenerateAlmostSortedNoRep,
      GenerateInvert, GenerateRandom,      GenerateAlmostSorted};
  std::vector<int> sizes;
  for (int n = 1; n <= 70; ++n)
    sizes.push_back(n);
  for (int n : {99, 100, 127, 128, 129, 255, 256, 300, 1000, 2047, 4096})
    sizes.push_back(n);
  for (auto generate : generators) {
    for (int n : sizes) {
      Array source;
      Allocate(&source, n);
      generate(&source, n);
      std::vector<std::int32_t> expected = Items(source);
      std::sort(expected.begin(), expected.end());
      std::int64_t heapCounts[2][2] = {};
      for (int r = 0; r < 6; ++r) {
        Array array = MakeArray(Items(source));
        std::int64_t assignments = 0;
        std::int64_t comparisons = 0;
        routines[r](&array, &assignments, &comparisons);
        ASSERT_EQ(Items(array), expected) << "routine " << r << " n=" << n;
        if (r == 2 || r == 3) {
          heapCounts[r - 2][0] = assignments;
          heapCounts[r - 2][1] = comparisons;
        }
        FreeArray(&array);
      }
      EXPECT_EQ(heapCounts[0][0], heapCounts[1][0]) << n;
      EXPECT_EQ(heapCounts[0][1], heapCounts[1][1]) << n;
      FreeArray(&source);
    }
  }
}

// Counts that depend only on the size.
TEST(SortCountsTest, MergeSortAssignmentsDependOnlyOnSize) {
  for (int n : {1, 2, 3, 10, 100, 1000, 1025}) {
    std::int64_t passes = 0;
    for (std::int64_t w = 1; w < n; w *= 2)
      ++passes;
    Array array;
    Allocate(&array, n);
    GenerateRandomNoRep(&array, n);
    std::int64_t assignments = 0;
    std::int64_t comparisons = 0;
    MergeSortO(&array, &assignments, &comparisons);
    EXPECT_EQ(assignments, passes * n) << n;
    FreeArray(&array);
  }
}

}  // namespace
