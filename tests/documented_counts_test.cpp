// The counts that docs/counting.md works out by hand, so that the page and the routines cannot
// drift apart: each row names the section it comes from.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "Arrangements.h"
#include "Array.h"
#include "SortHarness.h"
#include "test_util.h"

namespace {

struct Counts {
  std::int64_t assignments;
  std::int64_t comparisons;
};

Counts SortedCounts(const char* code, const std::vector<std::int32_t>& input) {
  const Method* method = FindMethod(code);
  Counts counts = {0, 0};
  if (method == nullptr) {
    ADD_FAILURE() << "no method " << code;
    return counts;
  }
  Array array = MakeArray(input);
  method->sort(&array, &counts.assignments, &counts.comparisons);
  std::vector<std::int32_t> expected = input;
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Items(array), expected) << code;
  FreeArray(&array);
  return counts;
}

std::vector<std::int32_t> Equal(int n) {
  return std::vector<std::int32_t>(static_cast<std::size_t>(n), 3);
}

std::vector<std::int32_t> Random(int n) {
  return Generated(GenerateRandomNoRep, n);
}

// ceil(log2 n) for n >= 1.
std::int64_t CeilLog2(std::int64_t n) {
  std::int64_t levels = 0;
  while ((std::int64_t{1} << levels) < n)
    ++levels;
  return levels;
}

TEST(DocumentedCountsTest, WorkedExamplesAndFigures) {
  struct Row {
    const char* where;
    const char* code;
    std::vector<std::int32_t> input;
    std::int64_t assignments;
    std::int64_t comparisons;  // -1 where the page gives only the assignments
  };
  std::vector<Row> rows = {
      {"Recursive quicksort, worked example: one element", "qui", {5}, 4, 8},
      {"Recursive quicksort, worked example: 1, 2", "qui", {1, 2}, 4, 9},
      {"Recursive quicksort, sorted 0..9 (the README's sample line)", "qui", Ascending(10), 24, 67},
      {"Recursive quicksort, sorted 0..20", "qui", Ascending(21), 52, 162},
      {"Iterative quicksort, worked example: one element", "quio", {5}, 0, 0},
      {"Iterative quicksort, 20 elements sorted", "quio", Ascending(20), 57, 190},
      {"Iterative quicksort, 20 elements inverted", "quio", Descending(20), 57, 190},
      {"Iterative quicksort, 20 elements at random", "quio", Random(20), 57, 190},
      {"Iterative quicksort, 20 equal elements", "quio", Equal(20), 57, 190},
      {"Iterative quicksort, sorted 0..20", "quio", Ascending(21), 58, 118},
      {"Heapsort, worked example: 2, 1", "hea", {2, 1}, 14, 1},
      {"Heapsort, worked example: 1, 2", "hea", {1, 2}, 15, 1},
      {"Heapsort, one element", "hea", {5}, 7, 0},
      {"Heapsort, worked example: 2, 1 (heao)", "heao", {2, 1}, 14, 1},
      {"Heapsort, worked example: 1, 2 (heao)", "heao", {1, 2}, 15, 1},
      {"Heapsort, one element (heao)", "heao", {5}, 7, 0},
      {"Top-down mergesort, worked example: one element", "mer", {5}, 0, 0},
      {"Top-down mergesort, worked example: 2, 1", "mer", {2, 1}, 4, 1},
      {"Top-down mergesort, sorted 0..9", "mer", Ascending(10), 68, 19},
      {"Top-down mergesort, inverted 9..0", "mer", Descending(10), 68, 15},
      {"Bottom-up mergesort, worked example: one element", "mero", {5}, 0, 0},
      {"Bottom-up mergesort, worked example: 2, 1", "mero", {2, 1}, 2, 1},
      {"Bottom-up mergesort, sorted 0..9", "mero", Ascending(10), 40, 21},
      {"Bottom-up mergesort, inverted 9..0", "mero", Descending(10), 40, 15},
      {"Bottom-up mergesort, 10^6 elements", "mero", Random(1000000), 20000000, -1},
  };
  // "whatever the arrangement": the mergesorts' assignments on all four.
  for (const Arrangement& arrangement : kArrangements) {
    for (const auto& [n, mer, mero] :
         {std::tuple{10, 68, 40}, std::tuple{100, 1344, 700}, std::tuple{1000, 19952, 10000}}) {
      const std::vector<std::int32_t> input = Generated(arrangement.generate, n);
      rows.push_back({"Top-down mergesort, assignments", "mer", input, mer, -1});
      rows.push_back({"Bottom-up mergesort, assignments", "mero", input, mero, -1});
    }
  }
  for (const Row& row : rows) {
    const Counts counts = SortedCounts(row.code, row.input);
    const std::string where = std::string(row.where) + " (" + row.code + ", " +
                              std::to_string(row.input.size()) + " elements)";
    EXPECT_EQ(counts.assignments, row.assignments) << where;
    if (row.comparisons >= 0) {
      EXPECT_EQ(counts.comparisons, row.comparisons) << where;
    }
  }
}

// The closed forms, at every size where the page says they hold.
TEST(DocumentedCountsTest, ClosedForms) {
  // Recursive quicksort, sorted 0..n-1: A(k) = 4 + A(floor((k-1)/2)) + A(ceil((k-1)/2)),
  // C(k) = 7 + k + C(...) + C(...), A(0) = A(1) = C(0) = C(1) = 0, for the whole array of at
  // least one element.
  std::vector<Counts> halves(301);
  for (std::size_t k = 2; k < halves.size(); ++k) {
    const Counts& low = halves[(k - 1) / 2];
    const Counts& high = halves[k / 2];
    halves[k] = {4 + low.assignments + high.assignments,
                 7 + static_cast<std::int64_t>(k) + low.comparisons + high.comparisons};
  }
  for (int n = 2; n <= 300; ++n) {
    const Counts counts = SortedCounts("qui", Ascending(n));
    EXPECT_EQ(counts.assignments, halves[static_cast<std::size_t>(n)].assignments) << "qui " << n;
    EXPECT_EQ(counts.comparisons, halves[static_cast<std::size_t>(n)].comparisons) << "qui " << n;
  }
  for (int k = 1; k <= 20; ++k) {
    // Iterative quicksort: a selection-sorted range of k elements, whatever its order.
    for (const auto& input : {Ascending(k), Descending(k), Random(k), Equal(k)}) {
      const Counts counts = SortedCounts("quio", input);
      EXPECT_EQ(counts.assignments, 3 * (k - 1)) << "quio " << k;
      EXPECT_EQ(counts.comparisons, k * (k - 1) / 2) << "quio " << k;
    }
  }
  for (int n = 1; n <= 300; ++n) {
    // Heapsort: assignments = 5n + 2 floor(n/2) + 2 + L, and equal values never move a level.
    for (const char* code : {"hea", "heao"}) {
      EXPECT_EQ(SortedCounts(code, Equal(n)).assignments, 5 * n + 2 * (n / 2) + 2)
          << code << " " << n;
    }
    // Mergesorts: 2 D(n) with D(n) = n ceil(log2 n) - 2^ceil(log2 n) + n, and n ceil(log2 n).
    const std::int64_t levels = CeilLog2(n);
    const std::vector<std::int32_t> input = Random(n);
    EXPECT_EQ(SortedCounts("mer", input).assignments,
              2 * (n * levels - (std::int64_t{1} << levels) + n))
        << "mer " << n;
    EXPECT_EQ(SortedCounts("mero", input).assignments, n * levels) << "mero " << n;
  }
}

}  // namespace
