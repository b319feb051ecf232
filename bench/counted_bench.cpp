// What sortbench::Counted adds to std::sort: the same random arrays of 10^6 elements sorted
// as plain int32 and as Counted elements, in turn, many times; prints the medians, the
// quartiles and the median of the per-pair ratios. Run it pinned:
//   taskset -c 2 build/bench/sortbench-counted-bench [pairs] [n]
#include <sortbench/counted.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

double Quantile(std::vector<double> v, double q) {
  std::sort(v.begin(), v.end());
  const double at = q * static_cast<double>(v.size() - 1);
  const auto low = static_cast<std::size_t>(at);
  const std::size_t high = std::min(low + 1, v.size() - 1);
  return v[low] + (at - static_cast<double>(low)) * (v[high] - v[low]);
}

}  // namespace

int main(int argc, char** argv) {
  const int pairs = argc > 1 ? std::atoi(argv[1]) : 21;
  const std::size_t n = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1000000;
  if (pairs < 1 || n < 2) {
    std::fputs("usage: sortbench-counted-bench [pairs >= 1] [n >= 2]\n", stderr);
    return 2;
  }
  std::mt19937 draw(12345);
  std::vector<double> plain, counted, ratios;
  long long comparisons = 0;
  for (int k = 0; k < pairs; ++k) {
    std::vector<std::int32_t> v(n);
    for (auto& x : v)
      x = static_cast<std::int32_t>(draw());
    sortbench::Counts counts;
    auto c = sortbench::Wrap(v, &counts);
    double t[2] = {0, 0};
    // Alternate which goes first, so that neither always finds the caches warm.
    for (int side = 0; side < 2; ++side) {
      if ((side == 0) == (k % 2 == 0)) {
        auto start = std::chrono::steady_clock::now();
        std::sort(v.begin(), v.end());
        t[0] = Seconds(start);
      } else {
        auto start = std::chrono::steady_clock::now();
        std::sort(c.begin(), c.end());
        t[1] = Seconds(start);
      }
    }
    if (!std::is_sorted(v.begin(), v.end()) || sortbench::Unwrap(c) != v)
      return 1;
    comparisons = counts.comparisons;
    plain.push_back(t[0]);
    counted.push_back(t[1]);
    ratios.push_back(t[1] / t[0]);
  }
  std::printf("n %zu, %d pairs, %lld comparisons in the last\n", n, pairs, comparisons);
  std::printf("plain   median %.4f s  (quartiles %.4f .. %.4f)\n", Quantile(plain, 0.5),
              Quantile(plain, 0.25), Quantile(plain, 0.75));
  std::printf("Counted median %.4f s  (quartiles %.4f .. %.4f)\n", Quantile(counted, 0.5),
              Quantile(counted, 0.25), Quantile(counted, 0.75));
  std::printf("ratio   median %.3f  (quartiles %.3f .. %.3f, range %.3f .. %.3f)\n",
              Quantile(ratios, 0.5), Quantile(ratios, 0.25), Quantile(ratios, 0.75),
              Quantile(ratios, 0), Quantile(ratios, 1));
  return 0;
}
