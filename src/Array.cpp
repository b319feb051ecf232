#include "Array.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

void Allocate(Array* array, int n) {
  array->count = n;
  array->items = nullptr;
  if (n > 0) {
    array->items =
        static_cast<std::int32_t*>(std::calloc(static_cast<std::size_t>(n), sizeof(std::int32_t)));
  }
}

void FreeArray(Array* array) {
  std::free(array->items);
  array->items = nullptr;
  array->count = 0;
}

void Copy(Array* source, Array* destination, int first, int last, std::int64_t* assignments,
          std::int64_t* comparisons) {
  (void)comparisons;
  if (source->count < destination->count || destination->items == nullptr) {
    return;
  }
  std::int64_t copied = 0;
  const std::int32_t* from = source->items;
  std::int32_t* to = destination->items;
  for (std::int64_t k = first; k <= last && copied < source->count; ++k) {
    to[copied] = from[k];
    ++copied;
  }
  *assignments += copied;
}

void Print(Array* array) {
  std::printf("\nArray:\n");
  for (std::int32_t i = 0; i < array->count; ++i) {
    std::printf("%d - ", array->items[i]);
  }
  std::printf("\n");
}

int IsSorted(Array* array) {
  const std::int32_t* items = array->items;
  for (std::int64_t i = 0; i + 1 < array->count; ++i) {
    if (items[i] > items[i + 1]) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

// Scaling goes through double exactly as written: the rounding of i / count decides which
// positions repeat a value, and users compare against those values.
static int SortedValue(std::int64_t i, int count, int max) {
  return static_cast<int>(static_cast<double>(max) *
                          (static_cast<double>(i) / static_cast<double>(count)));
}

void GenerateSorted(Array* array, int max) {
  const int count = array->count;
  std::int32_t* items = array->items;
  for (std::int64_t i = 0; i < count; ++i) {
    items[i] = SortedValue(i, count, max);
  }
}

void GenerateInvert(Array* array, int max) {
  const int count = array->count;
  std::int32_t* items = array->items;
  const double dmax = static_cast<double>(max);
  for (std::int64_t i = 0; i < count; ++i) {
    items[i] =
        static_cast<int>(dmax - dmax * (static_cast<double>(i) / static_cast<double>(count)) - 1.0);
  }
}

static void Reseed() {
  std::srand(static_cast<unsigned>(std::time(nullptr)));
}

static void FillIdentity(Array* array) {
  std::int32_t* items = array->items;
  for (std::int32_t i = 0; i < array->count; ++i) {
    items[i] = i;
  }
}

static void Exchange(std::int32_t* items, std::int64_t p, std::int64_t q) {
  const std::int32_t held = items[p];
  items[p] = items[q];
  items[q] = held;
}

void GenerateRandomNoRep(Array* array, int max) {
  FillIdentity(array);
  Reseed();
  std::int32_t* items = array->items;
  for (std::int32_t n = 0; n < array->count; ++n) {
    // Separate statements fix the order of the four draws.
    const std::int64_t r1 = std::rand();
    const std::int64_t r2 = std::rand();
    const std::int64_t r3 = std::rand();
    const std::int64_t r4 = std::rand();
    Exchange(items, (r1 * r2) % max, (r3 * r4) % max);
  }
}

void GenerateAlmostSortedNoRep(Array* array, int max) {
  FillIdentity(array);
  Reseed();
  std::int32_t* items = array->items;
  const double limit = array->count * 0.1;
  for (std::int64_t i = 0; static_cast<double>(i) < limit; ++i) {
    const int r1 = std::rand();
    const int r2 = std::rand();
    Exchange(items, r1 % max, r2 % max);
  }
}

void GenerateRandom(Array* array, int max) {
  Reseed();
  std::int32_t* items = array->items;
  for (std::int32_t i = 0; i < array->count; ++i) {
    const std::int64_t r1 = std::rand();
    const std::int64_t r2 = std::rand();
    items[i] = static_cast<std::int32_t>((r1 * r2) % max);
  }
}

void GenerateAlmostSorted(Array* array, int max) {
  const int count = array->count;
  std::int32_t* items = array->items;
  // In 64 bits: count * 9 leaves the 32-bit range from about 238 million elements on.
  const std::int64_t sortedPart = (static_cast<std::int64_t>(count) * 9) / 10;
  std::int64_t i = 0;
  for (; i < sortedPart; ++i) {
    items[i] = SortedValue(i, count, max);
  }
  Reseed();
  for (; i < count; ++i) {
    items[i] = std::rand() % max;
  }
}
