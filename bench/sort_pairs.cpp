// Sorts one generated array with a method's counted and uncounted forms in turn, REPS times
// (the order alternating), and prints each pair's CPU times in ns: for profiles and instruction
// counts of the two forms on the same data.
//
//   sortbench-sort-pairs METHOD ARRANGEMENT SIZE [REPS]
//   sortbench-sort-pairs --codes   (method codes on one line, arrangement codes on the next)
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iterator>

#include "Arrangements.h"
#include "Array.h"
#include "SortHarness.h"

namespace {

// The random arrangements' seed: the same arrays in every run and build, so that profiles and
// instruction counts of different builds compare like with like.
constexpr unsigned kBenchSeed = 1000000000;

long long ThreadNanoseconds() {
  timespec now;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return now.tv_sec * 1000000000LL + now.tv_nsec;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--codes") == 0) {
    for (std::size_t k = 0; k < std::size(kMethods); ++k) {
      std::printf("%s%c", kMethods[k].code, k + 1 < std::size(kMethods) ? ' ' : '\n');
    }
    for (std::size_t k = 0; k < std::size(kArrangements); ++k) {
      std::printf("%s%c", kArrangements[k].code, k + 1 < std::size(kArrangements) ? ' ' : '\n');
    }
    return 0;
  }
  const Method* method = argc >= 4 ? FindMethod(argv[1]) : nullptr;
  const Arrangement* arrangement = argc >= 4 ? FindArrangement(argv[2]) : nullptr;
  if (method == nullptr || arrangement == nullptr) {
    std::fprintf(stderr, "usage: sortbench-sort-pairs METHOD ARRANGEMENT SIZE [REPS]\n");
    return 2;
  }
  const int n = std::atoi(argv[3]);
  const int reps = argc >= 5 ? std::atoi(argv[4]) : 1;
  Array input;
  Allocate(&input, n);
  arrangement->generate(&input, n, kBenchSeed);
  Array work;
  Allocate(&work, n);
  for (int r = 0; r < reps; ++r) {
    long long spent[2];
    for (int k = 0; k < 2; ++k) {
      const int form = r % 2 == 0 ? k : 1 - k;  // 0 counted, 1 uncounted
      std::memcpy(work.items, input.items, static_cast<std::size_t>(n) * sizeof(std::int32_t));
      std::int64_t assignments = 0;
      std::int64_t comparisons = 0;
      const long long start = ThreadNanoseconds();
      (form == 0 ? method->sort : method->uncounted)(&work, &assignments, &comparisons);
      spent[form] = ThreadNanoseconds() - start;
    }
    std::printf("%lld %lld\n", spent[0], spent[1]);
  }
  FreeArray(&input);
  FreeArray(&work);
  return 0;
}
