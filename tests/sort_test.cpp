#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "Array.h"
#include "Sort.h"
#include "test_util.h"

// Test names and messages show a method by its code.
void PrintTo(const Method& method, std::ostream* out) {
  *out << method.code;
}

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

// The heapsorts derive a sift-down's counts from where it stopped; this one counts level by
// level as the rule reads.
void CountedByLevel(std::vector<std::int32_t>* values, std::int64_t* assignments,
                    std::int64_t* comparisons) {
  std::vector<std::int32_t>& items = *values;
  const auto siftDown = [&](std::int64_t p, std::int64_t last) {
    const std::int32_t x = items[static_cast<std::size_t>(p)];
    *assignments += 2;
    for (std::int64_t c = 2 * p + 1; c <= last; c = 2 * p + 1) {
      if (c < last) {
        ++*comparisons;
        c += items[static_cast<std::size_t>(c)] < items[static_cast<std::size_t>(c + 1)];
      }
      ++*comparisons;
      if (x >= items[static_cast<std::size_t>(c)])
        break;
      items[static_cast<std::size_t>(p)] = items[static_cast<std::size_t>(c)];
      ++*assignments;
      p = c;
    }
    items[static_cast<std::size_t>(p)] = x;
  };
  const std::int64_t count = static_cast<std::int64_t>(items.size());
  for (std::int64_t left = count / 2; left >= 0; --left)
    siftDown(left, count - 1);
  for (std::int64_t m = count - 1; m >= 0; --m) {
    std::swap(items[0], items[static_cast<std::size_t>(m)]);
    *assignments += 3;
    siftDown(0, m - 1);
  }
}

TEST(SortCountsTest, HeapSortsCountLikeALevelByLevelCount) {
  std::mt19937 random(2024);
  for (int n = 1; n <= 300; n += (n < 40 ? 1 : 37)) {
    for (const int distinct : {2, 5, 1000000}) {
      std::vector<std::int32_t> input(static_cast<std::size_t>(n));
      for (std::int32_t& v : input)
        v = static_cast<std::int32_t>(random() % distinct);
      std::vector<std::int32_t> expected = input;
      std::int64_t counts[2] = {};
      CountedByLevel(&expected, &counts[0], &counts[1]);
      for (Routine routine : {HeapSort, HeapSortO}) {
        Array array = MakeArray(input);
        std::int64_t assignments = 0;
        std::int64_t comparisons = 0;
        routine(&array, &assignments, &comparisons);
        EXPECT_EQ(Items(array), expected) << "n=" << n;
        EXPECT_EQ(assignments, counts[0]) << (routine == HeapSort ? "hea" : "heao") << " n=" << n;
        EXPECT_EQ(comparisons, counts[1]) << (routine == HeapSort ? "hea" : "heao") << " n=" << n;
        FreeArray(&array);
      }
    }
  }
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
  for (const Method& method : kMethods) {
    Array array = MakeArray({3, 1, 2});
    std::int64_t assignments = 0;
    std::int64_t comparisons = 0;
    method.sort(&array, &assignments, &comparisons);
    FreeArray(&array);
    array = MakeArray({3, 1, 2});
    std::int64_t moreAssignments = 1000;
    std::int64_t moreComparisons = 2000;
    method.sort(&array, &moreAssignments, &moreComparisons);
    EXPECT_EQ(moreAssignments, 1000 + assignments) << method.code;
    EXPECT_EQ(moreComparisons, 2000 + comparisons) << method.code;
    FreeArray(&array);
  }
}

TEST(SortCountsTest, EmptyArrayIsLeftAlone) {
  for (const Method& method : kMethods) {
    for (SortRoutine routine : {method.sort, method.uncounted}) {
      Array array = {nullptr, 0};
      std::int64_t assignments = 0;
      std::int64_t comparisons = 0;
      routine(&array, &assignments, &comparisons);
      EXPECT_EQ(assignments, 0) << method.code;
      EXPECT_EQ(comparisons, 0) << method.code;
      EXPECT_EQ(array.items, nullptr) << method.code;
    }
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
  void (*const generators[])(Array*, int, unsigned) = {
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
      generate(&source, n, kTestSeed);
      std::vector<std::int32_t> expected = Items(source);
      std::sort(expected.begin(), expected.end());
      std::int64_t heapCounts[2][2] = {};
      for (const Method& method : kMethods) {
        Array array = MakeArray(Items(source));
        std::int64_t assignments = 0;
        std::int64_t comparisons = 0;
        method.sort(&array, &assignments, &comparisons);
        ASSERT_EQ(Items(array), expected) << method.code << " n=" << n;
        const int heap = method.sort == HeapSort ? 0 : method.sort == HeapSortO ? 1 : -1;
        if (heap >= 0) {
          heapCounts[heap][0] = assignments;
          heapCounts[heap][1] = comparisons;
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
    GenerateRandomNoRep(&array, n, kTestSeed);
    std::int64_t assignments = 0;
    std::int64_t comparisons = 0;
    MergeSortO(&array, &assignments, &comparisons);
    EXPECT_EQ(assignments, passes * n) << n;
    FreeArray(&array);
  }
}

// The uncounted forms are only worth timing if they do what the counted routines do: every
// one must leave every input exactly as its routine leaves it, in the same block (the
// bottom-up mergesort hands back its run buffer after an odd number of passes), and must not
// touch the counters.
class UncountedFormTest : public ::testing::TestWithParam<Method> {};

void ExpectSameResult(const Method& method, const std::vector<std::int32_t>& input,
                      const std::string& what) {
  Array counted = MakeArray(input);
  const std::int32_t* countedBlock = counted.items;
  std::int64_t assignments = 0;
  std::int64_t comparisons = 0;
  method.sort(&counted, &assignments, &comparisons);
  Array uncounted = MakeArray(input);
  const std::int32_t* uncountedBlock = uncounted.items;
  std::int64_t untouched[2] = {-1, -1};
  method.uncounted(&uncounted, &untouched[0], &untouched[1]);
  EXPECT_EQ(Items(uncounted), Items(counted)) << what;
  EXPECT_EQ(uncounted.items == uncountedBlock, counted.items == countedBlock) << what;
  EXPECT_EQ(IsSorted(&uncounted), -1) << what;
  EXPECT_EQ(untouched[0], -1) << what;
  EXPECT_EQ(untouched[1], -1) << what;
  FreeArray(&counted);
  FreeArray(&uncounted);
}

TEST_P(UncountedFormTest, LeavesEveryArrangementAsTheCountedForm) {
  // Around the selection-sort cutoff, powers of two (mergesort pass counts) and beyond.
  const int sizes[] = {1, 2, 3, 7, 20, 21, 22, 63, 64, 65, 100, 1000, 4097, 30000};
  for (const Arrangement& arrangement : kArrangements) {
    for (const int n : sizes) {
      ExpectSameResult(GetParam(), Generated(arrangement.generate, n),
                       std::string(arrangement.code) + " " + std::to_string(n));
    }
  }
}

TEST_P(UncountedFormTest, LeavesDuplicatesAsTheCountedForm) {
  std::mt19937 random(12345);
  const struct {
    int size;
    int distinct;
  } cases[] = {{50, 1}, {500, 3}, {5000, 40}, {20000, 20000}};
  for (const auto& c : cases) {
    std::uniform_int_distribution<std::int32_t> value(-c.distinct / 2, (c.distinct - 1) / 2);
    std::vector<std::int32_t> input(static_cast<std::size_t>(c.size));
    for (std::int32_t& v : input) {
      v = value(random);
    }
    ExpectSameResult(GetParam(), input,
                     std::to_string(c.size) + " of " + std::to_string(c.distinct) + " values");
  }
}

INSTANTIATE_TEST_SUITE_P(Methods, UncountedFormTest, ::testing::ValuesIn(kMethods),
                         [](const ::testing::TestParamInfo<Method>& info) {
                           return std::string(info.param.code);
                         });

// The stack's growth path only runs when the starting capacity is too small.
TEST(UncountedStackTest, IterativeQuickSortGrowsItsStackAlike) {
  std::mt19937 random(7);
  std::vector<std::int32_t> input(20000);
  for (std::int32_t& v : input) {
    v = static_cast<std::int32_t>(random() % 1000);
  }
  for (const int capacity : {0, 1, 2}) {
    Array counted = MakeArray(input);
    std::int64_t assignments = 0;
    std::int64_t comparisons = 0;
    QuickSortOWithCapacity(&counted, capacity, &assignments, &comparisons);
    Array uncounted = MakeArray(input);
    QuickSortOWithCapacityUncounted(&uncounted, capacity, &assignments, &comparisons);
    EXPECT_EQ(Items(uncounted), Items(counted)) << "capacity " << capacity;
    FreeArray(&counted);
    FreeArray(&uncounted);
  }
}

}  // namespace
