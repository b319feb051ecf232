// libFuzzer target for the six sorting routines on any array: the fuzz bytes choose a method
// and an array of 32-bit values; the array is sorted with the method's counted form (the one
// the driver calls), its uncounted form and the plain reference counts of tests/, and the three
// must agree: the same sorted permutation of the input, and the reference's counts.
//
// Input layout:
//   byte 0  method: byte % kMethodCount (6), in the order of kMethods. For the iterative
//           quicksort, k = byte / kMethodCount % 8 above 0 starts its stack at capacity k - 1,
//           so that the stack has to grow.
//   byte 1  size. Bit 7 clear: as many elements as the body writes (1 to 4096). Bit 7 set: a
//           size where a routine changes course: kBoundarySizes[(byte & 31) modulo their
//           number], moved by ((byte >> 5) & 3) - 1 (one less, itself, one or two more).
//   byte 2  the pattern every position starts from (low 4 bits, see Pattern), and the seed of
//           its draws (high 4 bits).
//   body    writes elements from position 0 on, over the pattern:
//             0x00-0xEF  the small value byte - 0x70 (-112 to 127: ties are frequent)
//             0xF0-0xF3  INT32_MIN, INT32_MAX, INT32_MIN + 1, INT32_MAX - 1
//             0xF4 b0 b1 b2 b3  any value, little-endian
//             0xF5 k     the last value written k + 2 more times (runs of equal keys)
//             0xF6 lo hi  go to position (lo + 256 hi) % size (a boundary size only)
//             0xF7-0xFF  the pattern's value here plus byte - 0xFB (-4 to 4: near-ties)
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "Array.h"
#include "SortHarness.h"
#include "reference_sort.h"

namespace {

constexpr std::int32_t kLargest = 4096;
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

// Where the routines change course: the selection-sort cutoff and twice it (a partition of
// 41 or 42 elements can leave parts on either side of the cutoff), powers of two (a full heap
// level, the bottom-up merge's widths, the top-down merge's even halving) and the sizes beside
// them (a final run without a partner, a heap whose last parent has a single child). Each is
// also tried one less and one or two more. The first 14 are drawn twice as often as the last
// four, which take up to a hundred times longer to sort.
constexpr std::int32_t kBoundarySizes[] = {1,  3,  5,   7,   8,   16,  20,   32,   40,
                                           42, 64, 100, 128, 256, 512, 1024, 2048, 4096};
constexpr int kBoundaryCount = sizeof kBoundarySizes / sizeof kBoundarySizes[0];

// Counters start away from zero: the routines must add to them, not set them.
constexpr std::int64_t kStartAssignments = 1000003;
constexpr std::int64_t kStartComparisons = 2000003;

struct Input {
  const Method* method;
  int stackCapacity;  // -1: the capacity the driver's routine picks
  bool boundarySize;
  std::int32_t size;
  int pattern;
  std::uint32_t seed;
};

// A small linear congruential generator for the patterns: the same bytes give the same array.
std::uint32_t Next(std::uint32_t* state) {
  *state = *state * 1664525u + 1013904223u;
  return *state;
}

// Fills items[0..n-1] with pattern number pattern (0 to 15).
void Pattern(int pattern, std::uint32_t seed, std::int32_t* items, std::int32_t n) {
  std::uint32_t state = seed * 2654435761u + static_cast<std::uint32_t>(n);
  const std::int32_t step = static_cast<std::int32_t>(seed) + 2;
  for (std::int32_t i = 0; i < n; ++i) {
    std::int32_t value = 0;
    switch (pattern) {
      case 0:  // all equal
        break;
      case 1:  // ascending
        value = i;
        break;
      case 2:  // descending
        value = n - 1 - i;
        break;
      case 3:  // organ pipe: up, then down
        value = std::min(i, n - 1 - i);
        break;
      case 4:  // down, then up
        value = std::max(i, n - 1 - i);
        break;
      case 5:  // two values at random
        value = static_cast<std::int32_t>(Next(&state) >> 31);
        break;
      case 6:  // eight values at random
        value = static_cast<std::int32_t>(Next(&state) >> 29);
        break;
      case 7:  // any values
        value = static_cast<std::int32_t>(Next(&state));
        break;
      case 8:  // a permutation, filled below
        value = i;
        break;
      case 9:  // ascending in runs of equal keys, which cross the merges' run ends
        value = i / step;
        break;
      case 10:  // sawtooth
        value = i % step;
        break;
      case 11:  // the extremes at random
        value = (Next(&state) >> 31) != 0 ? kMax : kMin;
        break;
      case 12:  // ascending, a few pairs exchanged below
        value = i;
        break;
      case 13:  // descending in pairs of equal keys
        value = (n - 1 - i) / 2;
        break;
      case 14:  // ascending with the smallest value last
        value = i + 1 < n ? i + 1 : 0;
        break;
      default:  // a median-of-three killer, filled below
        break;
    }
    items[i] = value;
  }
  if (pattern == 8) {
    for (std::int32_t i = n - 1; i > 0; --i) {
      std::swap(items[i], items[Next(&state) % static_cast<std::uint32_t>(i + 1)]);
    }
  } else if (pattern == 12) {
    for (std::int32_t k = 0; k <= n / 16; ++k) {
      std::swap(items[Next(&state) % static_cast<std::uint32_t>(n)],
                items[Next(&state) % static_cast<std::uint32_t>(n)]);
    }
  } else if (pattern == 15) {
    // Musser's sequence against a median of the first, middle and last elements: for n = 2m,
    // odd positions i <= m hold i, even ones m + i - 1, and position m + i holds 2i (1-based).
    const std::int32_t m = n / 2;
    for (std::int32_t i = 1; i <= m; ++i) {
      items[i - 1] = i % 2 == 1 ? i : m + i - 1;
      items[m + i - 1] = 2 * i;
    }
    if (n % 2 == 1) {
      items[n - 1] = n;
    }
  }
}

// Runs the body over items[0..size-1] (already holding the pattern), or with items nullptr
// only counts the elements it writes. Returns that count.
std::int32_t ApplyBody(const std::uint8_t* body, std::size_t length, const Input* input,
                       const std::int32_t* pattern, std::int32_t* items) {
  const std::int32_t size = items != nullptr ? input->size : kLargest;
  std::int32_t at = 0;
  std::int32_t written = 0;
  std::int32_t last = 0;
  auto put = [&](std::int32_t value) {
    if (at < size) {
      if (items != nullptr) {
        items[at] = value;
      }
      ++at;
      written = std::max(written, at);
    }
    last = value;
  };
  for (std::size_t k = 0; k < length && at < size; ++k) {
    const std::uint8_t code = body[k];
    if (code < 0xF0) {
      put(static_cast<std::int32_t>(code) - 0x70);
    } else if (code <= 0xF3) {
      const std::int32_t extremes[] = {kMin, kMax, kMin + 1, kMax - 1};
      put(extremes[code - 0xF0]);
    } else if (code == 0xF4) {
      std::uint32_t value = 0;
      for (int b = 0; b < 4; ++b) {
        value |= static_cast<std::uint32_t>(k + 1 < length ? body[++k] : 0) << (8 * b);
      }
      put(static_cast<std::int32_t>(value));
    } else if (code == 0xF5) {
      const int times = (k + 1 < length ? body[++k] : 0) + 2;
      for (int t = 0; t < times; ++t) {
        put(last);
      }
    } else if (code == 0xF6) {
      const std::uint8_t lo = k + 1 < length ? body[++k] : 0;
      const std::uint8_t hi = k + 1 < length ? body[++k] : 0;
      if (input->boundarySize) {
        at = (lo + 256 * hi) % size;
      }
    } else {
      const std::int32_t base = items != nullptr ? pattern[at] : 0;
      // In 64 bits, then clamped, so that near-ties of the extremes stay in range.
      const std::int64_t value = static_cast<std::int64_t>(base) + code - 0xFB;
      put(static_cast<std::int32_t>(std::clamp<std::int64_t>(value, kMin, kMax)));
    }
  }
  return written;
}

[[noreturn]] void Fail(const char* what, const Input* input, std::int64_t got,
                       std::int64_t expected) {
  std::fprintf(stderr, "%s: %s, %d elements, pattern %d, stack capacity %d: %lld, expected %lld\n",
               what, input->method->code, input->size, input->pattern, input->stackCapacity,
               static_cast<long long>(got), static_cast<long long>(expected));
  std::abort();
}

// The array in storage of its own, as the driver hands it to a routine.
Array CopyOf(const std::vector<std::int32_t>& values) {
  Array array;
  Allocate(&array, static_cast<int>(values.size()));
  if (array.items == nullptr) {
    std::abort();
  }
  std::copy(values.begin(), values.end(), array.items);
  return array;
}

void CheckSorted(const char* what, const Input* input, const std::int32_t* items,
                 const std::vector<std::int32_t>& expected) {
  const auto wrong = std::mismatch(expected.begin(), expected.end(), items).first;
  if (wrong != expected.end()) {
    const std::int64_t at = wrong - expected.begin();
    Fail(what, input, items[at], *wrong);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) {
    return 0;
  }
  Input input = {};
  input.method = &kMethods[data[0] % kMethodCount];
  const int capacity = data[0] / kMethodCount % 8;
  input.stackCapacity = input.method->trySort == TryQuickSortO && capacity > 0 ? capacity - 1 : -1;
  input.boundarySize = (data[1] & 0x80) != 0;
  input.pattern = data[2] & 15;
  input.seed = data[2] >> 4;
  const std::uint8_t* body = data + 3;
  const std::size_t bodyLength = size - 3;
  if (input.boundarySize) {
    const std::int32_t base = kBoundarySizes[(data[1] & 31) % kBoundaryCount];
    input.size = std::clamp(base + ((data[1] >> 5) & 3) - 1, 1, kLargest);
  } else {
    input.size = std::max(1, ApplyBody(body, bodyLength, &input, nullptr, nullptr));
  }

  std::vector<std::int32_t> pattern(static_cast<std::size_t>(input.size));
  Pattern(input.pattern, input.seed, pattern.data(), input.size);
  std::vector<std::int32_t> values = pattern;
  ApplyBody(body, bodyLength, &input, pattern.data(), values.data());
  std::vector<std::int32_t> expected = values;
  std::sort(expected.begin(), expected.end());

  // The counted form, as the driver calls it (or from a small stack that has to grow).
  Array counted = CopyOf(values);
  std::int64_t assignments = kStartAssignments;
  std::int64_t comparisons = kStartComparisons;
  if (input.stackCapacity >= 0) {
    QuickSortOWithCapacity(&counted, input.stackCapacity, &assignments, &comparisons);
  } else if (!input.method->trySort(&counted, &assignments, &comparisons)) {
    Fail("the counted form found no storage", &input, 0, 0);
  }
  if (counted.count != input.size) {
    Fail("the counted form changed the count", &input, counted.count, input.size);
  }
  CheckSorted("the counted form's array differs from the sorted input at a position", &input,
              counted.items, expected);

  // The uncounted form must leave the same array and never touch the counters.
  Array uncounted = CopyOf(values);
  std::int64_t untouchedAssignments = kStartAssignments;
  std::int64_t untouchedComparisons = kStartComparisons;
  if (input.stackCapacity >= 0) {
    QuickSortOWithCapacityUncounted(&uncounted, input.stackCapacity, &untouchedAssignments,
                                    &untouchedComparisons);
  } else {
    input.method->uncounted(&uncounted, &untouchedAssignments, &untouchedComparisons);
  }
  CheckSorted("the uncounted form's array differs from the sorted input at a position", &input,
              uncounted.items, expected);
  if (untouchedAssignments != kStartAssignments || untouchedComparisons != kStartComparisons) {
    Fail("the uncounted form changed the counters", &input,
         untouchedAssignments - kStartAssignments, untouchedComparisons - kStartComparisons);
  }

  // The plain reference: the counts must be its counts.
  std::vector<std::int32_t> reference = values;
  ReferenceCounts counts = {0, 0};
  if (!ReferenceSort(input.method->code, reference.data(), input.size, &counts)) {
    Fail("the reference does not know the method", &input, 0, 0);
  }
  CheckSorted("the reference's array differs from the sorted input at a position", &input,
              reference.data(), expected);
  if (assignments - kStartAssignments != counts.assignments) {
    Fail("assignments differ from the reference's", &input, assignments - kStartAssignments,
         counts.assignments);
  }
  if (comparisons - kStartComparisons != counts.comparisons) {
    Fail("comparisons differ from the reference's", &input, comparisons - kStartComparisons,
         counts.comparisons);
  }

  FreeArray(&counted);
  FreeArray(&uncounted);
  return 0;
}
