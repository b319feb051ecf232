#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "Arrangements.h"
#include "Array.h"
#include "Sort.h"
#include "SortHarness.h"
#include "reference_sort.h"
#include "test_util.h"

// Test names and messages show a method by its code.
void PrintTo(const Method& method, std::ostream* out) {
  *out << method.code;
}

namespace {

using Routine = void (*)(Array*, std::int64_t*, std::int64_t*);

std::vector<std::int32_t> SortedArrangement(int n) {
  return Generated(GenerateSorted, n);
}

// Small inputs whose counts can be followed by hand, each a method and the counts it gives.
TEST(SortCountsTest, SmallInputs) {
  struct Case {
    const char* code;
    const char* name;
    std::vector<std::int32_t> input;
    std::int64_t assignments;
    std::int64_t comparisons;
  };
  std::vector<Case> cases = {
      {"qui", "5", {5}, 4, 8},
      {"qui", "2,1", {2, 1}, 4, 8},
      {"qui", "1,2", {1, 2}, 4, 9},
      {"qui", "3,1,2", {3, 1, 2}, 8, 17},
      {"qui", "1,2,3", {1, 2, 3}, 4, 10},
      {"qui", "3,2,1", {3, 2, 1}, 7, 8},
      {"qui", "4x4", {4, 4, 4, 4}, 15, 24},
      {"qui", "0..9", Ascending(10), 24, 67},
      {"qui", "9..0", Descending(10), 40, 68},
      {"qui", "sor 22", SortedArrangement(22), 56, 173},
      {"quio", "1", {1}, 0, 0},
      {"quio", "2,1", {2, 1}, 3, 1},
      {"quio", "3,1,2", {3, 1, 2}, 6, 3},
      {"quio", "0..9", Ascending(10), 27, 45},
      {"quio", "9..0", Descending(10), 27, 45},
      {"quio", "0..24", Ascending(25), 70, 164},
      {"quio", "24..0", Descending(25), 106, 140},
      {"quio", "sor 22", SortedArrangement(22), 61, 129},
      {"mer", "1", {1}, 0, 0},
      {"mer", "2,1", {2, 1}, 4, 1},
      {"mer", "3,1,2", {3, 1, 2}, 10, 3},
      {"mer", "3,2,1", {3, 2, 1}, 10, 2},
      {"mer", "4x4", {4, 4, 4, 4}, 16, 4},
      {"mer", "0..9", Ascending(10), 68, 19},
      {"mer", "9..0", Descending(10), 68, 15},
      {"mero", "1", {1}, 0, 0},
      {"mero", "2,1", {2, 1}, 2, 1},
      {"mero", "3,1,2", {3, 1, 2}, 6, 3},
      {"mero", "3,2,1", {3, 2, 1}, 6, 2},
      {"mero", "4x4", {4, 4, 4, 4}, 8, 4},
      {"mero", "0..9", Ascending(10), 40, 21},
      {"mero", "9..0", Descending(10), 40, 15},
  };
  // The two heapsorts count alike.
  for (const char* code : {"hea", "heao"}) {
    const std::vector<Case> heap = {
        {code, "1", {1}, 7, 0},
        {code, "2,1", {2, 1}, 14, 1},
        {code, "1,2", {1, 2}, 15, 1},
        {code, "3,1,2", {3, 1, 2}, 19, 3},
        {code, "1,2,3", {1, 2, 3}, 21, 3},
        {code, "3,2,1", {3, 2, 1}, 20, 3},
        {code, "4x4", {4, 4, 4, 4}, 26, 6},
        {code, "0..9", Ascending(10), 83, 41},
        {code, "9..0", Descending(10), 74, 35},
    };
    cases.insert(cases.end(), heap.begin(), heap.end());
  }
  for (const Case& c : cases) {
    const Method* method = FindMethod(c.code);
    ASSERT_NE(method, nullptr) << c.code;
    Array array = MakeArray(c.input);
    std::int64_t assignments = 0;
    std::int64_t comparisons = 0;
    method->sort(&array, &assignments, &comparisons);
    std::vector<std::int32_t> expected = c.input;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Items(array), expected) << c.code << " " << c.name;
    EXPECT_EQ(assignments, c.assignments) << c.code << " " << c.name;
    EXPECT_EQ(comparisons, c.comparisons) << c.code << " " << c.name;
    FreeArray(&array);
  }
}

// Runs every method on every input and checks the array and both counts against the plain
// reference count. Reports the first difference per method only, so that one fault does not
// bury the output under thousands of lines.
void ExpectLikeReference(
    const std::vector<std::pair<std::string, std::vector<std::int32_t>>>& inputs) {
  for (const Method& method : kMethods) {
    for (const auto& [name, input] : inputs) {
      std::vector<std::int32_t> reference = input;
      ReferenceCounts counts = {-1, -1};
      ASSERT_TRUE(ReferenceSort(method.code, reference.data(),
                                static_cast<std::int32_t>(reference.size()), &counts));
      std::vector<std::int32_t> expected = input;
      std::sort(expected.begin(), expected.end());
      ASSERT_EQ(reference, expected) << "reference " << method.code << " " << name;
      Array array = MakeArray(input);
      std::int64_t assignments = 0;
      std::int64_t comparisons = 0;
      method.sort(&array, &assignments, &comparisons);
      const bool sorted = Items(array) == expected;
      FreeArray(&array);
      if (!sorted || assignments != counts.assignments || comparisons != counts.comparisons) {
        ADD_FAILURE() << method.code << " " << name << ": (" << assignments << ", " << comparisons
                      << "), reference (" << counts.assignments << ", " << counts.comparisons << ")"
                      << (sorted ? "" : ", array not sorted");
        break;
      }
    }
  }
}

// The program's arrangements at every size to 300 and where the routines change behaviour:
// the selection-sort cutoff (20, 21), powers of two and one past them (pass counts, halving),
// and larger sizes.
TEST(ReferenceCountsTest, EveryArrangementAtEverySizeTo300AndAtBoundaries) {
  std::vector<int> sizes;
  for (int n = 0; n <= 300; ++n)
    sizes.push_back(n);
  for (int n : {511, 512, 513, 1000, 1023, 1024, 1025, 2048, 2049, 4096, 4097, 8192, 8193, 16384,
                16385, 32768, 32769, 65536, 65537})
    sizes.push_back(n);
  std::vector<std::pair<std::string, std::vector<std::int32_t>>> inputs;
  for (const Arrangement& arrangement : kArrangements) {
    // The generators need at least one element; every empty array is alike.
    for (const int n : sizes)
      inputs.emplace_back(
          std::string(arrangement.code) + " " + std::to_string(n),
          n == 0 ? std::vector<std::int32_t>() : Generated(arrangement.generate, n));
  }
  ExpectLikeReference(inputs);
}

// Arrays with equal values, where the strict and non-strict comparisons of the rules differ:
// pivot ties, sift-down ties and merge ties.
TEST(ReferenceCountsTest, ArraysWithTies) {
  std::mt19937 random(2024);
  const auto draw = [&](int n, std::uint32_t distinct) {
    std::vector<std::int32_t> values(static_cast<std::size_t>(n));
    for (std::int32_t& v : values)
      v = static_cast<std::int32_t>(random() % distinct);
    return values;
  };
  const auto pattern = [](int n, auto value) {
    std::vector<std::int32_t> values(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k)
      values[static_cast<std::size_t>(k)] = value(k, n);
    return values;
  };
  std::vector<int> sizes;
  for (int n = 1; n <= 70; ++n)
    sizes.push_back(n);
  for (int n : {99, 100, 255, 256, 257, 1000, 4097})
    sizes.push_back(n);
  std::vector<std::pair<std::string, std::vector<std::int32_t>>> inputs;
  for (const int n : sizes) {
    const auto add = [&](const std::string& what, std::vector<std::int32_t> values) {
      inputs.emplace_back(what + " " + std::to_string(n), std::move(values));
    };
    add("all equal", std::vector<std::int32_t>(static_cast<std::size_t>(n), 7));
    add("two values alternating", pattern(n, [](int k, int) { return k % 2; }));
    add("two values at random", draw(n, 2));
    add("five values at random", draw(n, 5));
    add("distinct at random", draw(n, 1000000));
    add("ascending runs of 3", pattern(n, [](int k, int) { return k / 3; }));
    add("descending runs of 4", pattern(n, [](int k, int m) { return (m - k) / 4; }));
    // Equal values in both runs of every merge: sawtooth and two equal ascending halves.
    add("sawtooth of 3", pattern(n, [](int k, int) { return k % 3; }));
    add("two equal halves", pattern(n, [](int k, int m) { return k % ((m + 1) / 2); }));
    // The first, middle and last element, the pivot's candidates, tied in pairs and all three.
    const std::size_t first = 0;
    const std::size_t mid = static_cast<std::size_t>((n - 1) / 2);
    const std::size_t last = static_cast<std::size_t>(n - 1);
    const struct {
      const char* name;
      std::size_t a;
      std::size_t b;
    } ties[] = {{"first = middle", first, mid},
                {"first = last", first, last},
                {"middle = last", mid, last}};
    for (const auto& tie : ties) {
      for (const bool low : {true, false}) {
        std::vector<std::int32_t> values = draw(n, 1000000);
        values[tie.a] = values[tie.b] = low ? -1 : 1000000;
        add(std::string(tie.name) + (low ? " lowest" : " highest"), values);
      }
      std::vector<std::int32_t> values = draw(n, 1000000);
      values[tie.a] = values[tie.b] = 500000;
      add(std::string(tie.name) + " median", values);
    }
    std::vector<std::int32_t> three = draw(n, 1000000);
    three[first] = three[mid] = three[last] = 500000;
    add("first = middle = last", three);
    add("random with repeats", Generated(GenerateRandom, n));
    add("almost sorted with repeats", Generated(GenerateAlmostSorted, n));
  }
  ExpectLikeReference(inputs);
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
                         [](const ::testing::TestParamInfo<Method>& instance) {
                           return std::string(instance.param.code);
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
