// The standard library's sorts and an insertion sort, counted by sortbench's rule and logged
// in its format, so that one log holds them beside the six:
//
//   sortbench --seed 7                       # writes log.txt
//   own_sort --seed 7 --log log.txt 1000 10000   # adds std::sort (own) ... to it
//   sortbench-report show log.txt
//
// The four arrangements are made here (sorted, a random permutation from --seed, sorted with
// one exchange per 10 elements, inverted); the random ones are drawn from std::mt19937_64,
// not from the program's own sequence. --trace FILE writes the trace of std::sort of the
// first size's random array instead.
#include <sortbench/counted.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace {

using Element = sortbench::Counted<std::int32_t>;

template <class It>
void InsertionSort(It first, It last) {
  for (It i = first; i != last; ++i) {
    auto key = std::move(*i);
    It j = i;
    while (j != first && key < *(j - 1)) {
      *j = std::move(*(j - 1));
      --j;
    }
    *j = std::move(key);
  }
}

struct Routine {
  const char* name;
  void (*sort)(std::vector<Element>*);
  std::size_t largest;  // insertion sort is quadratic: it skips larger arrays
};

const Routine kRoutines[] = {
    {"std::sort", [](std::vector<Element>* a) { std::sort(a->begin(), a->end()); }, SIZE_MAX},
    {"std::stable_sort", [](std::vector<Element>* a) { std::stable_sort(a->begin(), a->end()); },
     SIZE_MAX},
    {"std::sort_heap",
     [](std::vector<Element>* a) {
       std::make_heap(a->begin(), a->end());
       std::sort_heap(a->begin(), a->end());
     },
     SIZE_MAX},
    {"insertion", [](std::vector<Element>* a) { InsertionSort(a->begin(), a->end()); }, 20000},
};

const char* const kArrangements[] = {"Sorted", "Random", "Almost Sorted", "Inverted"};

std::vector<std::int32_t> Arrange(int arrangement, std::size_t n, unsigned long long seed) {
  std::vector<std::int32_t> v(n);
  std::iota(v.begin(), v.end(), 0);
  std::mt19937_64 draw(seed * 1000003ULL + n * 4ULL + static_cast<unsigned>(arrangement));
  if (arrangement == 1)
    std::shuffle(v.begin(), v.end(), draw);
  if (arrangement == 2) {
    for (std::size_t k = 0; k < n / 10; ++k)
      std::swap(v[draw() % n], v[draw() % n]);
  }
  if (arrangement == 3)
    std::reverse(v.begin(), v.end());
  return v;
}

int Usage() {
  std::fputs("usage: own_sort [--seed N] [--log FILE] [--trace FILE] SIZE...\n", stderr);
  return 2;
}

int TraceOne(const char* path, std::size_t n, unsigned long long seed) {
  const std::vector<std::int32_t> input = Arrange(1, n, seed);
  sortbench::Recorder recorder;
  auto a = sortbench::Wrap(input, &recorder);
  std::sort(a.begin(), a.end());
  std::FILE* out = std::fopen(path, "w");
  if (out == nullptr) {
    std::fprintf(stderr, "own_sort: cannot write %s\n", path);
    return 1;
  }
  const bool written =
      sortbench::WriteTraceJson(out, "std::sort", input, sortbench::Unwrap(a), recorder);
  return std::fclose(out) == 0 && written ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  unsigned long long seed = 1;
  const char* log_path = "log.txt";
  const char* trace_path = nullptr;
  std::vector<std::size_t> sizes;
  for (int k = 1; k < argc; ++k) {
    const bool has_value = k + 1 < argc;
    if (std::strcmp(argv[k], "--seed") == 0 && has_value) {
      seed = std::strtoull(argv[++k], nullptr, 10);
    } else if (std::strcmp(argv[k], "--log") == 0 && has_value) {
      log_path = argv[++k];
    } else if (std::strcmp(argv[k], "--trace") == 0 && has_value) {
      trace_path = argv[++k];
    } else {
      char* end = nullptr;
      const unsigned long long n = std::strtoull(argv[k], &end, 10);
      if (*argv[k] == '\0' || *end != '\0' || n == 0 || n > 2147483647ULL)
        return Usage();
      sizes.push_back(static_cast<std::size_t>(n));
    }
  }
  if (sizes.empty())
    return Usage();
  if (trace_path != nullptr)
    return TraceOne(trace_path, sizes.front(), seed);
  // Appended, so that the lines go beside those sortbench wrote.
  std::FILE* log = std::fopen(log_path, "a");
  if (log == nullptr) {
    std::fprintf(stderr, "own_sort: cannot write %s\n", log_path);
    return 1;
  }
  int status = 0;
  for (int arrangement = 0; arrangement < 4; ++arrangement) {
    for (std::size_t n : sizes) {
      const std::vector<std::int32_t> input = Arrange(arrangement, n, seed);
      std::vector<std::int32_t> expected = input;
      std::sort(expected.begin(), expected.end());
      for (const Routine& routine : kRoutines) {
        if (n > routine.largest)
          continue;
        sortbench::Counts counts;
        auto a = sortbench::Wrap(input, &counts);
        const auto start = std::chrono::steady_clock::now();
        routine.sort(&a);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        if (sortbench::Unwrap(a) != expected) {
          std::fprintf(stderr, "own_sort: %s did not sort\n", routine.name);
          status = 4;
        }
        if (!sortbench::WriteResultLine(log, routine.name, kArrangements[arrangement], n, counts,
                                        took.count())) {
          std::fprintf(stderr, "own_sort: cannot write %s\n", log_path);
          std::fclose(log);
          return 1;
        }
      }
    }
  }
  return std::fclose(log) == 0 ? status : 1;
}
