#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Arrangements.h"
#include "Array.h"
#include "test_util.h"

namespace {

std::vector<std::int32_t> Study(const char* code, int n, unsigned seed) {
  int k = -1;
  const StudyArrangement* arrangement = FindStudyArrangement(code, &k);
  EXPECT_NE(arrangement, nullptr) << code;
  if (arrangement == nullptr) {
    return {};
  }
  Array array;
  Allocate(&array, n);
  arrangement->generate(&array, k, seed);
  std::vector<std::int32_t> values = Items(array);
  FreeArray(&array);
  return values;
}

// The codes a study names; the script's table knows none of them, so a script line that names
// one is refused as any unknown arrangement is.
TEST(StudyArrangementsTest, Codes) {
  struct Case {
    const char* code;
    const char* base;  // nullptr: refused
    int k;
  };
  const Case cases[] = {
      {"shu", "shu", 0},
      {"few1", "few", 1},
      {"few4", "few", 4},
      {"few2147483647", "few", 2147483647},
      {"few", nullptr, 0},
      {"few0", nullptr, 0},
      {"few04", nullptr, 0},
      {"few-4", nullptr, 0},
      {"few4x", nullptr, 0},
      {"few2147483648", nullptr, 0},
      {"few99999999999999999999", nullptr, 0},
      {"shu1", nullptr, 0},
      {"sh", nullptr, 0},
      {"", nullptr, 0},
      {"ran", nullptr, 0},
  };
  for (const Case& c : cases) {
    int k = -1;
    const StudyArrangement* found = FindStudyArrangement(c.code, &k);
    if (c.base == nullptr) {
      EXPECT_EQ(found, nullptr) << c.code;
    } else {
      ASSERT_NE(found, nullptr) << c.code;
      EXPECT_STREQ(found->code, c.base);
      EXPECT_EQ(k, c.k) << c.code;
    }
    if (c.base != nullptr) {
      EXPECT_EQ(FindArrangement(c.code), nullptr) << c.code;
    }
  }
}

// shu is a permutation of 0..n-1; fewK holds floor(i * K / n) for each i, in the order the
// same seed's shuffle gives, so it is floor(shu * K / n) element by element.
TEST(StudyArrangementsTest, ShuffleAndFewValuesShareTheirOrder) {
  for (int n : {1, 2, 3, 17, 1000, 4096}) {
    for (unsigned seed : {0u, 1u, kTestSeed}) {
      const std::vector<std::int32_t> shuffled = Study("shu", n, seed);
      std::vector<std::int32_t> sorted = shuffled;
      std::sort(sorted.begin(), sorted.end());
      EXPECT_EQ(sorted, Ascending(n)) << n;
      for (const char* code : {"few1", "few3", "few4096", "few2147483647"}) {
        const int k = std::stoi(code + 3);
        const std::vector<std::int32_t> few = Study(code, n, seed);
        ASSERT_EQ(few.size(), shuffled.size());
        for (std::size_t i = 0; i < few.size(); ++i) {
          ASSERT_EQ(few[i], static_cast<std::int64_t>(shuffled[i]) * k / n)
              << code << " n=" << n << " at " << i;
        }
      }
    }
  }
}

// Every permutation of 4 comes out about equally often over consecutive seeds: a chi-square
// of 24 cells with 23 degrees of freedom, far below its 0.1% point (49.7) for a uniform
// shuffle, and far above it for the classic mistake of drawing j from the whole range.
TEST(StudyArrangementsTest, ShuffleIsUniform) {
  constexpr int kSeeds = 24000;
  std::map<std::vector<std::int32_t>, int> seen;
  for (unsigned seed = 0; seed < kSeeds; ++seed) {
    ++seen[Study("shu", 4, seed)];
  }
  ASSERT_EQ(seen.size(), 24u);
  const double expected = kSeeds / 24.0;
  double chi = 0;
  for (const auto& entry : seen) {
    chi += (entry.second - expected) * (entry.second - expected) / expected;
  }
  EXPECT_LT(chi, 49.7);
}

// The seed decides the array, and different seeds give different arrays.
TEST(StudyArrangementsTest, SeedDecides) {
  EXPECT_EQ(Study("shu", 500, 7), Study("shu", 500, 7));
  EXPECT_NE(Study("shu", 500, 7), Study("shu", 500, 8));
  EXPECT_EQ(Study("few5", 500, 7), Study("few5", 500, 7));
}

}  // namespace
