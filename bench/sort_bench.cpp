// Times each counted routine as the program calls it, its uncounted twin (the same body with
// the counting compiled out, called the same way), and the standard library's sorts, on the
// arrangements the program's generators make. Timing is manual: the program's own monotonic
// stopwatch brackets the sorting call alone, so neither the copy of the input into the working
// array nor the cost of pausing the library's timer, which would show at 10^3 elements, enters the
// figure.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Arrangements.h"
#include "Array.h"
#include "SortHarness.h"
#include "StopWatch.h"

namespace {

const int kSizes[] = {1000, 10000, 100000, 1000000, 10000000};

// A repetition lasts at least this much sorting time. A 10^7 sort takes longer, so there each
// repetition is a single sort; smaller sizes average many. Short repetitions, and many of them
// in random order, resist a machine whose speed drifts better than a few long ones.
constexpr double kMinTime = 0.1;

// The random arrangements' seed: the same arrays in every run and build, so that figures of
// different builds compare like with like.
constexpr unsigned kBenchSeed = 1000000000;

// Inputs are made on first use and shared by every benchmark of the same arrangement and size:
// a counted routine and its twin must sort the same data for their ratio to mean anything.
struct Inputs {
  std::map<std::pair<const Arrangement*, int>, std::vector<std::int32_t>> made;
};

const std::vector<std::int32_t>* InputFor(Inputs* inputs, const Arrangement* arrangement, int n) {
  std::vector<std::int32_t>& values = inputs->made[{arrangement, n}];
  if (values.empty()) {
    // As the driver does it: fresh zero-filled storage, then generator(array, count).
    Array array;
    Allocate(&array, n);
    arrangement->generate(&array, array.count, kBenchSeed);
    values.assign(array.items, array.items + n);
    FreeArray(&array);
  }
  return &values;
}

struct Case {
  const Method* method;  // nullptr for a library sort
  const Arrangement* arrangement;
  SortRoutine routine;  // counted, twin or library sort
  bool counted;
  Inputs* inputs;
};

void StdSort(Array* array, std::int64_t*, std::int64_t*) {
  std::sort(array->items, array->items + array->count);
}

void StdStableSort(Array* array, std::int64_t*, std::int64_t*) {
  std::stable_sort(array->items, array->items + array->count);
}

void StdHeapSort(Array* array, std::int64_t*, std::int64_t*) {
  std::make_heap(array->items, array->items + array->count);
  std::sort_heap(array->items, array->items + array->count);
}

double PerNLogN(std::int64_t value, int n) {
  const double size = static_cast<double>(n);
  return static_cast<double>(value) / (size * std::log2(size));
}

void RunCase(benchmark::State& state, Case c) {
  const int n = static_cast<int>(state.range(0));
  const std::vector<std::int32_t>* input = InputFor(c.inputs, c.arrangement, n);
  const std::size_t bytes = static_cast<std::size_t>(n) * sizeof(std::int32_t);
  Array work;
  Allocate(&work, n);
  if (work.items == nullptr) {
    state.SkipWithError("no memory for the working array");
    return;
  }
  std::int64_t assignments = 0;
  std::int64_t comparisons = 0;
  StopWatch watch;
  for (auto _ : state) {
    // work.items may be another block after a bottom-up mergesort; it still holds n elements.
    std::memcpy(work.items, input->data(), bytes);
    assignments = 0;
    comparisons = 0;
    // Every form is called the same way, through a pointer with two counters, as the
    // driver calls a routine.
    StartTimer(&watch);
    c.routine(&work, &assignments, &comparisons);
    StopTimer(&watch);
    state.SetIterationTime(static_cast<double>(GetElapsedTime(&watch)));
  }
  if (IsSorted(&work) != -1) {
    state.SkipWithError("result not sorted");
  }
  if (c.counted) {
    state.counters["assign/nlgn"] = PerNLogN(assignments, n);
    state.counters["comp/nlgn"] = PerNLogN(comparisons, n);
  }
  state.SetComplexityN(n);
  FreeArray(&work);
}

void Register(const std::string& name, Case c) {
  benchmark::internal::Benchmark* family = benchmark::RegisterBenchmark(name.c_str(), RunCase, c);
  for (const int n : kSizes) {
    family->Arg(n);
  }
  family->UseManualTime()
      ->Unit(benchmark::kMillisecond)
      ->MinTime(kMinTime)
      ->Complexity(benchmark::oNLogN);
}

void RegisterAll(Inputs* inputs) {
  for (const Arrangement& arrangement : kArrangements) {
    const std::string suffix = std::string("/") + arrangement.code;
    for (const Method& method : kMethods) {
      Register(std::string("counted/") + method.code + suffix,
               {&method, &arrangement, method.sort, true, inputs});
      Register(std::string("twin/") + method.code + suffix,
               {&method, &arrangement, method.uncounted, false, inputs});
    }
    Register("std_sort" + suffix, {nullptr, &arrangement, StdSort, false, inputs});
    Register("std_stable_sort" + suffix, {nullptr, &arrangement, StdStableSort, false, inputs});
    Register("std_heap" + suffix, {nullptr, &arrangement, StdHeapSort, false, inputs});
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    return 1;
  }
  // The codes in table order, so that summarize.py lays out its tables without a copy of them.
  std::string methods;
  for (const Method& method : kMethods) {
    methods += std::string(methods.empty() ? "" : ",") + method.code;
  }
  std::string arrangements;
  for (const Arrangement& arrangement : kArrangements) {
    arrangements += std::string(arrangements.empty() ? "" : ",") + arrangement.code;
  }
  benchmark::AddCustomContext("methods", methods);
  benchmark::AddCustomContext("arrangements", arrangements);
  Inputs inputs;
  RegisterAll(&inputs);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
