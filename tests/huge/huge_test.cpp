// Sorts of arrays just below the 32-bit index range, where positions, sums and counters
// overflow if anything is computed in int. Needs about 9 GB of memory and some minutes, so it
// is not part of the default test run. Arguments: none for the full run, --quick for the
// checks that take no time, or a size to run the sorts at instead of 1,100,000,000.
#include <sys/resource.h>

#include <bit>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Array.h"
#include "Sort.h"

namespace {

constexpr std::int64_t kHugeSize = 1100000000;

struct Checks {
  int failed;
};

void Check(Checks* checks, bool ok, const char* what, std::int64_t got, std::int64_t expected) {
  if (!ok) {
    ++checks->failed;
    std::printf("FAILED: %s: got %lld, expected %lld\n", what, static_cast<long long>(got),
                static_cast<long long>(expected));
  }
}

// MergeSort's assignments for lo..hi: every merge copies its range to the scratch and stores
// it back, and the ranges are halved as the sort halves them.
std::int64_t MergeSortAssignments(std::int64_t lo, std::int64_t hi) {
  if (lo >= hi) {
    return 0;
  }
  const std::int64_t mid = lo + (hi - lo) / 2;
  return MergeSortAssignments(lo, mid) + MergeSortAssignments(mid + 1, hi) + 2 * (hi - lo + 1);
}

// MergeSortO makes ceil(log2 n) passes, each storing every element once.
std::int64_t MergeSortOAssignments(std::int64_t n) {
  return n * std::bit_width(static_cast<std::uint64_t>(n - 1));
}

long PeakRssMiB() {
  rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024;
}

void CheckHeapChildNearTheLimit(Checks* checks) {
  Check(checks, HeapLeftChild(1073741823) == 2147483647, "HeapLeftChild(2^30 - 1)",
        HeapLeftChild(1073741823), 2147483647);
  Check(checks, HeapLeftChild(2147483646) == 4294967293LL, "HeapLeftChild(2^31 - 2)",
        HeapLeftChild(2147483646), 4294967293LL);
}

void CheckSmallHeapSorts(Checks* checks) {
  for (void (*sort)(Array*, std::int64_t*, std::int64_t*) : {HeapSort, HeapSortO}) {
    Array array;
    Allocate(&array, 1001);
    GenerateInvert(&array, array.count);
    std::int64_t assignments = 0;
    std::int64_t comparisons = 0;
    sort(&array, &assignments, &comparisons);
    Check(checks, IsSorted(&array) == -1, "small heapsort left unsorted position", IsSorted(&array),
          -1);
    FreeArray(&array);
  }
}

// The two count formulas against real sorts at sizes where they are cheap, so that the long
// run compares with figures that are known to be right.
void CheckCountFormulas(Checks* checks) {
  for (int n : {1, 2, 3, 5, 8, 21, 1000, 1025}) {
    Array array;
    Allocate(&array, n);
    GenerateRandomNoRep(&array, n);
    std::int64_t assignments = 0;
    std::int64_t comparisons = 0;
    MergeSort(&array, &assignments, &comparisons);
    Check(checks, assignments == MergeSortAssignments(0, n - 1), "small MergeSort assignments",
          assignments, MergeSortAssignments(0, n - 1));
    GenerateRandomNoRep(&array, n);
    assignments = 0;
    MergeSortO(&array, &assignments, &comparisons);
    Check(checks, assignments == MergeSortOAssignments(n), "small MergeSortO assignments",
          assignments, MergeSortOAssignments(n));
    FreeArray(&array);
  }
}

struct Routine {
  const char* name;
  void (*sort)(Array*, std::int64_t*, std::int64_t*);
  std::int64_t expectedAssignments;  // -1 where the count is not checked
};

int RunHuge(Checks* checks, std::int64_t n) {
  std::printf("sorted arrays of %lld elements\n", static_cast<long long>(n));
  const Routine routines[] = {
      {"QuickSort", QuickSort, -1},
      {"QuickSortO", QuickSortO, -1},
      {"MergeSort", MergeSort, MergeSortAssignments(0, n - 1)},
      {"MergeSortO", MergeSortO, MergeSortOAssignments(n)},
  };
  Array array;
  Allocate(&array, static_cast<int>(n));
  if (array.items == nullptr) {
    std::printf("FAILED: no storage for %lld elements\n", static_cast<long long>(n));
    return 1;
  }
  for (const Routine& routine : routines) {
    // The same storage for every routine (MergeSortO may leave it in its other block).
    GenerateSorted(&array, array.count);
    std::int64_t assignments = 0;
    std::int64_t comparisons = 0;
    const auto start = std::chrono::steady_clock::now();
    routine.sort(&array, &assignments, &comparisons);
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    std::printf("%-10s %9.3f s  assignments %12lld  comparisons %12lld  peak RSS %6ld MiB\n",
                routine.name, elapsed.count(), static_cast<long long>(assignments),
                static_cast<long long>(comparisons), PeakRssMiB());
    std::fflush(stdout);
    Check(checks, IsSorted(&array) == -1, routine.name, IsSorted(&array), -1);
    if (routine.expectedAssignments >= 0) {
      Check(checks, assignments == routine.expectedAssignments, routine.name, assignments,
            routine.expectedAssignments);
    }
  }
  FreeArray(&array);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Checks checks = {0};
  CheckHeapChildNearTheLimit(&checks);
  CheckSmallHeapSorts(&checks);
  CheckCountFormulas(&checks);
  const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
  if (!quick) {
    const std::int64_t n = argc > 1 ? std::atoll(argv[1]) : kHugeSize;
    if (n < 1 || n > 2147483647) {
      std::printf("usage: %s [--quick | SIZE from 1 to 2147483647]\n", argv[0]);
      return 2;
    }
    if (RunHuge(&checks, n) != 0) {
      return 1;
    }
  }
  std::printf("%s\n", checks.failed == 0 ? "all checks passed" : "some checks FAILED");
  return checks.failed == 0 ? 0 : 1;
}
