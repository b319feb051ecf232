// The twins are only worth timing if they do what the counted routines do, so every twin must
// leave every input exactly as its counted routine leaves it.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "Array.h"
#include "Sort.h"
#include "twins.h"

namespace {

Array Filled(const std::vector<std::int32_t>& values) {
  Array array;
  Allocate(&array, static_cast<int>(values.size()));
  for (std::size_t k = 0; k < values.size(); ++k) {
    array.items[k] = values[k];
  }
  return array;
}

std::vector<std::int32_t> Items(const Array* array) {
  return std::vector<std::int32_t>(array->items, array->items + array->count);
}

// Runs both routines of a pair on copies of input and compares what they leave behind,
// including whether the result ended in the array's own block (the bottom-up mergesort
// hands back its run buffer after an odd number of passes).
void ExpectSameResult(const TwinMethod* pair, const std::vector<std::int32_t>& input,
                      const std::string& what) {
  Array counted = Filled(input);
  const std::int32_t* countedBlock = counted.items;
  std::int64_t assignments = 0;
  std::int64_t comparisons = 0;
  pair->counted(&counted, &assignments, &comparisons);
  Array twin = Filled(input);
  const std::int32_t* twinBlock = twin.items;
  pair->twin(&twin);
  EXPECT_EQ(Items(&twin), Items(&counted)) << pair->code << " " << what;
  EXPECT_EQ(twin.items == twinBlock, counted.items == countedBlock) << pair->code << " " << what;
  EXPECT_EQ(IsSorted(&twin), -1) << pair->code << " " << what;
  FreeArray(&counted);
  FreeArray(&twin);
}

TEST(TwinsTest, EveryTwinMatchesItsRoutineOnEveryArrangement) {
  // Around the selection-sort cutoff, powers of two (mergesort pass counts) and beyond.
  const int sizes[] = {0, 1, 2, 3, 7, 20, 21, 22, 63, 64, 65, 100, 1000, 4097, 30000};
  for (const TwinArrangement& generator : kTwinArrangements) {
    for (const int n : sizes) {
      Array source;
      Allocate(&source, n);
      generator.generate(&source, n);
      const std::vector<std::int32_t> input = Items(&source);
      FreeArray(&source);
      for (const TwinMethod& pair : kTwinMethods) {
        ExpectSameResult(&pair, input, std::string(generator.code) + " " + std::to_string(n));
      }
    }
  }
}

TEST(TwinsTest, EveryTwinMatchesItsRoutineWithDuplicates) {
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
    for (const TwinMethod& pair : kTwinMethods) {
      ExpectSameResult(&pair, input,
                       std::to_string(c.size) + " of " + std::to_string(c.distinct) + " values");
    }
  }
}

// The stack's growth path only runs when the starting capacity is too small.
TEST(TwinsTest, IterativeQuickSortTwinGrowsItsStack) {
  std::mt19937 random(7);
  std::vector<std::int32_t> input(20000);
  for (std::int32_t& v : input) {
    v = static_cast<std::int32_t>(random() % 1000);
  }
  for (const int capacity : {0, 1, 2}) {
    Array counted = Filled(input);
    std::int64_t assignments = 0;
    std::int64_t comparisons = 0;
    QuickSortOWithCapacity(&counted, capacity, &assignments, &comparisons);
    Array twin = Filled(input);
    QuickSortOWithCapacityTwin(&twin, capacity);
    EXPECT_EQ(Items(&twin), Items(&counted)) << "capacity " << capacity;
    FreeArray(&counted);
    FreeArray(&twin);
  }
}

}  // namespace
