// Small helpers shared by the unit tests.
#ifndef SORTBENCH_TEST_UTIL_H
#define SORTBENCH_TEST_UTIL_H

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Array.h"
#include "LogFormat.h"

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

// The log's result line (src/LogFormat.h), for the tests and fuzz targets that read or expect
// one: the reader masks or parses it with the writer's own format, not a pattern of its own.

// Replaces every elapsed time in a log by "T", since times differ from run to run.
inline std::string MaskTimes(const std::string& log) {
  const std::string tag = kElapsedTag;
  std::string masked;
  std::size_t from = 0;
  for (;;) {
    const std::size_t at = log.find(tag, from);
    if (at == std::string::npos) {
      return masked + log.substr(from);
    }
    std::size_t end = at + tag.size();
    while (end < log.size() &&
           (log[end] == ' ' || log[end] == '.' || (log[end] >= '0' && log[end] <= '9'))) {
      ++end;
    }
    masked += log.substr(from, at - from) + tag + "T";
    from = end;
  }
}

// The result line the driver writes for these fields, up to and with kElapsedTag.
inline std::string ResultLineBeforeTime(const char* methodLabel, const char* arrangementLabel,
                                        long long size, long long assignments,
                                        long long comparisons) {
  char line[512];
  std::snprintf(line, sizeof line, kResultLineFormat, methodLabel, arrangementLabel,
                static_cast<int>(size), assignments, comparisons, 0.0);
  std::string text = line;
  return text.substr(0, text.rfind(kElapsedTag) + std::string(kElapsedTag).size());
}

// The same line whole, its time masked as MaskTimes masks it.
inline std::string ResultLine(const char* methodLabel, const char* arrangementLabel, long long size,
                              long long assignments, long long comparisons) {
  return ResultLineBeforeTime(methodLabel, arrangementLabel, size, assignments, comparisons) +
         "T;\n";
}

struct ResultFields {
  std::string method;       // with its ';'
  std::string arrangement;  // with its ';'
  long long size;
  long long assignments;
  long long comparisons;
  double seconds;
};

// Takes a result line apart (with or without its '\n') into *fields. True only when writing the
// fields with the driver's format gives the line back, so that any change to the layout shows;
// *fields is set whenever its counts could be read, for the message.
inline bool ParseResultLine(const std::string& line, ResultFields* fields) {
  const std::string text = !line.empty() && line.back() == '\n' ? line : line + "\n";
  const std::size_t methodEnd = text.find(';');
  const std::size_t arrangementEnd = text.find(';', methodEnd + 1);
  if (methodEnd == std::string::npos || arrangementEnd == std::string::npos) {
    return false;
  }
  ResultFields parsed = {text.substr(0, methodEnd + 1), "", 0, 0, 0, 0.0};
  std::size_t arrangementStart = methodEnd + 1;
  while (arrangementStart < text.size() && text[arrangementStart] == ' ') {
    ++arrangementStart;
  }
  parsed.arrangement = text.substr(arrangementStart, arrangementEnd + 1 - arrangementStart);
  const char* rest = text.c_str() + arrangementEnd + 1;
  while (*rest == ' ' || *rest == ';') {
    ++rest;
  }
  if (std::sscanf(rest, "%lld elements; Assignments: %lld; Comparisons: %lld;", &parsed.size,
                  &parsed.assignments, &parsed.comparisons) != 3) {
    return false;
  }
  const std::size_t time = text.rfind(kElapsedTag);
  if (time == std::string::npos || parsed.size < 1 || parsed.size > 2147483647) {
    return false;
  }
  parsed.seconds = std::strtod(text.c_str() + time + std::string(kElapsedTag).size(), nullptr);
  char again[512];
  std::snprintf(again, sizeof again, kResultLineFormat, parsed.method.c_str(),
                parsed.arrangement.c_str(), static_cast<int>(parsed.size), parsed.assignments,
                parsed.comparisons, parsed.seconds);
  *fields = parsed;
  return text == again;
}

#endif
