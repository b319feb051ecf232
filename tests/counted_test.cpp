// sortbench::Counted and Traced: the general rule on the standard library's sorts and a
// template of one's own, the log line the report reads, and the traced steps' places.
#include <sortbench/counted.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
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

long long Inversions(const std::vector<std::int32_t>& v) {
  long long out = 0;
  for (std::size_t i = 0; i < v.size(); ++i) {
    for (std::size_t j = i + 1; j < v.size(); ++j)
      out += v[i] > v[j];
  }
  return out;
}

// Prefix minima after the first: the scans that run off the left end uncompared.
long long RunOffs(const std::vector<std::int32_t>& v) {
  long long out = 0;
  std::int32_t low = v[0];
  for (std::size_t k = 1; k < v.size(); ++k) {
    if (v[k] < low) {
      ++out;
      low = v[k];
    }
  }
  return out;
}

std::vector<std::int32_t> RandomValues(std::size_t n, unsigned seed, int range) {
  std::mt19937 draw(seed);
  std::vector<std::int32_t> v(n);
  for (auto& x : v)
    x = static_cast<std::int32_t>(draw() % static_cast<unsigned>(range));
  return v;
}

TEST(CountedTest, InsertionSortMatchesItsClosedForms) {
  for (unsigned seed = 0; seed < 50; ++seed) {
    const auto v = RandomValues(1 + seed % 40, seed, seed % 2 ? 10 : 1000);
    sortbench::Counts counts;
    auto a = sortbench::Wrap(v, &counts);
    InsertionSort(a.begin(), a.end());
    auto sorted = v;
    std::sort(sorted.begin(), sorted.end());
    ASSERT_EQ(sortbench::Unwrap(a), sorted);
    const long long n = static_cast<long long>(v.size()), inv = Inversions(v);
    // Every key is moved out and back, every inversion moves one element.
    EXPECT_EQ(counts.assignments, inv + 2 * n);
    EXPECT_EQ(counts.comparisons, inv + n - 1 - RunOffs(v));
  }
}

TEST(CountedTest, StandardSortsSortAndCountEveryStore) {
  const auto v = RandomValues(5000, 3, 100000);
  auto sorted = v;
  std::sort(sorted.begin(), sorted.end());
  using Sort = void (*)(std::vector<Element>*);
  const Sort sorts[] = {[](std::vector<Element>* a) { std::sort(a->begin(), a->end()); },
                        [](std::vector<Element>* a) { std::stable_sort(a->begin(), a->end()); },
                        [](std::vector<Element>* a) {
                          std::make_heap(a->begin(), a->end());
                          std::sort_heap(a->begin(), a->end());
                        }};
  for (Sort sort : sorts) {
    sortbench::Counts counts;
    auto a = sortbench::Wrap(v, &counts);
    sort(&a);
    EXPECT_EQ(sortbench::Unwrap(a), sorted);
    EXPECT_GT(counts.comparisons, 5000 * 10);  // at least about log2(5000!)
    EXPECT_GT(counts.assignments, 5000);
  }
  // An exchange holds one value: three stores, no comparison.
  sortbench::Counts counts;
  auto a = sortbench::Wrap(std::vector<std::int32_t>{2, 1}, &counts);
  std::swap(a[0], a[1]);
  EXPECT_EQ(counts.assignments, 3);
  EXPECT_EQ(counts.comparisons, 0);
}

TEST(CountedTest, ResultLineIsReadAsTheLogsAre) {
  char buffer[256] = {};
  std::FILE* f = fmemopen(buffer, sizeof buffer, "w");
  ASSERT_NE(f, nullptr);
  sortbench::Counts counts{12, 34};
  ASSERT_TRUE(sortbench::WriteResultLine(f, "insertion", "Almost Sorted", 5, counts, 0.25));
  std::fclose(f);
  EXPECT_STREQ(buffer,
               "insertion (own); Almost Sorted;;          5 elements; Assignments:         12; "
               "Comparisons:         34; Elapsed time:   0.250000;\n");
}

TEST(CountedTest, TracedStepsArePlacedInTheArrayOrHeld) {
  sortbench::Recorder recorder;
  auto a = sortbench::Wrap(std::vector<std::int32_t>{3, 1, 2}, &recorder);
  InsertionSort(a.begin(), a.end());
  EXPECT_EQ(sortbench::Unwrap(a), (std::vector<std::int32_t>{1, 2, 3}));
  const long long steps = static_cast<long long>(recorder.steps.size());
  EXPECT_EQ(steps, recorder.assignments + recorder.comparisons);
  // The first key is held (moved out of a[0]), then stored back into a[0].
  ASSERT_GE(recorder.steps.size(), 2u);
  EXPECT_FALSE(recorder.steps[0].comparison);
  EXPECT_EQ(recorder.steps[0].first.at, -1);
  EXPECT_EQ(recorder.steps[0].second.at, 0);
  EXPECT_EQ(recorder.steps[1].first.at, 0);
  EXPECT_EQ(recorder.steps[1].second.at, -1);
  // Then key 1 against a[0] = 3.
  EXPECT_TRUE(recorder.steps[3].comparison);
  EXPECT_STREQ(recorder.steps[3].op, "<");
  EXPECT_TRUE(recorder.steps[3].outcome);
  EXPECT_EQ(recorder.steps[3].first.value, 1);
  EXPECT_EQ(recorder.steps[3].second.at, 0);
}

}  // namespace
