// Small helpers shared by the unit tests.
#ifndef SORTBENCH_TEST_UTIL_H
#define SORTBENCH_TEST_UTIL_H

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Array.h"

// An Array that owns a malloc'd copy of values, as the driver's arrays do.
inline Array MakeArray(const std::vector<std::int32_t>& values) {
  Array array;
  Allocate(&array, static_cast<int>(values.size()));
  for (std::size_t k = 0; k < values.size(); ++k) {
    array.items[k] = values[k];
  }
  return array;
}

inline std::vector<std::int32_t> Items(const Array& array) {
  return std::vector<std::int32_t>(array.items, array.items + array.count);
}

// Everything file holds, read from its start.
inline std::string ReadAll(std::FILE* file) {
  std::rewind(file);
  std::string text;
  char chunk[4096];
  std::size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
    text.append(chunk, got);
  }
  return text;
}

// The seed the tests draw their random arrays from unless they say otherwise.
constexpr unsigned kTestSeed = 1000000000;

// The values a generator makes for n elements (with max n, as the driver calls it).
inline std::vector<std::int32_t> Generated(void (*generate)(Array*, int, unsigned), int n,
                                           unsigned seed = kTestSeed) {
  Array array;
  Allocate(&array, n);
  generate(&array, n, seed);
  std::vector<std::int32_t> values = Items(array);
  FreeArray(&array);
  return values;
}

inline std::vector<std::int32_t> Ascending(int n) {
  std::vector<std::int32_t> values(static_cast<std::size_t>(n));
  for (int k = 0; k < n; ++k) {
    values[static_cast<std::size_t>(k)] = k;
  }
  return values;
}

inline std::vector<std::int32_t> Descending(int n) {
  std::vector<std::int32_t> values(static_cast<std::size_t>(n));
  for (int k = 0; k < n; ++k) {
    values[static_cast<std::size_t>(k)] = n - 1 - k;
  }
  return values;
}

// Replaces every elapsed time in a log by "T", since times differ from run to run.
inline std::string MaskTimes(const std::string& log) {
  static const std::string kTag = "Elapsed time: ";
  std::string masked;
  std::size_t from = 0;
  for (;;) {
    const std::size_t at = log.find(kTag, from);
    if (at == std::string::npos) {
      return masked + log.substr(from);
    }
    std::size_t end = at + kTag.size();
    while (end < log.size() &&
           (log[end] == ' ' || log[end] == '.' || (log[end] >= '0' && log[end] <= '9'))) {
      ++end;
    }
    masked += log.substr(from, at - from) + kTag + "T";
    from = end;
  }
}

#endif
