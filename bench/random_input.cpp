// How far the random arrangement is from a uniformly random permutation: for each size, 100
// arrays made as the lines 2 to 101 of a run with --seed 1 make them, the share of elements
// left where they started, and the mergesorts' mean comparisons on them, on 100 uniform
// shuffles and as the exact expectation on uniform permutations.
//
//   sortbench-random-input [SIZE...]     (default 1000 100000 1000000)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <random>
#include <vector>

#include "Arrangements.h"
#include "Array.h"
#include "Seeds.h"
#include "Sort.h"

namespace {

constexpr int kArrays = 100;
constexpr std::uint32_t kSeed = 1;
constexpr int kFirstLine = 2;

// Expected comparisons of one merge of two runs of a and b elements whose interleaving is
// uniformly random: every element is placed with one comparison except those left in one run
// once the other is used up, on average a/(b+1) of the first run and b/(a+1) of the second.
double MergeExpectation(double a, double b) {
  return a + b - a / (b + 1) - b / (a + 1);
}

// The top-down mergesort halves with the middle element in the left half.
double TopDownExpectation(std::int64_t n, std::vector<double>* memo) {
  if (n < 2) {
    return 0;
  }
  if (n < static_cast<std::int64_t>(memo->size()) && (*memo)[static_cast<std::size_t>(n)] >= 0) {
    return (*memo)[static_cast<std::size_t>(n)];
  }
  const std::int64_t left = (n + 1) / 2;
  const std::int64_t right = n / 2;
  const double total = TopDownExpectation(left, memo) + TopDownExpectation(right, memo) +
                       MergeExpectation(static_cast<double>(left), static_cast<double>(right));
  if (n < static_cast<std::int64_t>(memo->size())) {
    (*memo)[static_cast<std::size_t>(n)] = total;
  }
  return total;
}

// The bottom-up mergesort pairs runs of width 1, 2, 4, ... from the left.
double BottomUpExpectation(std::int64_t n) {
  double total = 0;
  for (std::int64_t width = 1; width < n; width *= 2) {
    for (std::int64_t start = 0; start + width < n; start += 2 * width) {
      total += MergeExpectation(static_cast<double>(width),
                                static_cast<double>(std::min(width, n - start - width)));
    }
  }
  return total;
}

std::int64_t Comparisons(void (*sort)(Array*, std::int64_t*, std::int64_t*),
                         const std::vector<std::int32_t>& values) {
  Array array;
  Allocate(&array, static_cast<int>(values.size()));
  std::copy(values.begin(), values.end(), array.items);
  std::int64_t assignments = 0;
  std::int64_t comparisons = 0;
  sort(&array, &assignments, &comparisons);
  FreeArray(&array);
  return comparisons;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> sizes;
  for (int k = 1; k < argc; ++k) {
    sizes.push_back(std::atoi(argv[k]));
  }
  if (sizes.empty()) {
    sizes = {1000, 100000, 1000000};
  }
  std::mt19937 shuffler(7);
  std::printf("%8s %11s  %-10s %14s %14s %14s\n", "size", "left alone", "method", "ran mean",
              "shuffle mean", "expectation");
  for (const int n : sizes) {
    if (n < 1) {
      std::fprintf(stderr, "sortbench-random-input: sizes from 1 on\n");
      return 2;
    }
    std::int64_t unmoved = 0;
    double ran[2] = {0, 0};
    double shuffled[2] = {0, 0};
    std::vector<std::int32_t> uniform(static_cast<std::size_t>(n));
    for (int k = 0; k < kArrays; ++k) {
      Array array;
      Allocate(&array, n);
      GenerateRandomNoRep(&array, n, LineSeed(kSeed, kFirstLine + k));
      const std::vector<std::int32_t> made(array.items, array.items + n);
      FreeArray(&array);
      for (int i = 0; i < n; ++i) {
        unmoved += made[static_cast<std::size_t>(i)] == i;
      }
      std::iota(uniform.begin(), uniform.end(), 0);
      std::shuffle(uniform.begin(), uniform.end(), shuffler);
      for (int m = 0; m < 2; ++m) {
        const auto sort = m == 0 ? MergeSort : MergeSortO;
        ran[m] += static_cast<double>(Comparisons(sort, made));
        shuffled[m] += static_cast<double>(Comparisons(sort, uniform));
      }
    }
    std::vector<double> memo(1 << 20, -1.0);
    const double expected[2] = {TopDownExpectation(n, &memo), BottomUpExpectation(n)};
    for (int m = 0; m < 2; ++m) {
      std::printf("%8d %10.1f%%  %-10s %14.1f %14.1f %14.1f\n", n,
                  100.0 * static_cast<double>(unmoved) / kArrays / n,
                  m == 0 ? "Mergesort" : "MergesortO", ran[m] / kArrays, shuffled[m] / kArrays,
                  expected[m]);
    }
  }
  return 0;
}
