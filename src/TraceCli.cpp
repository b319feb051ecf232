#include "TraceCli.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "SortHarness.h"
#include "Trace.h"
#include "main.h"

namespace {

// A decimal integer in [low, high], all of text; no blanks, no '+'.
bool ParseInteger(const char* text, std::int64_t low, std::int64_t high, std::int64_t* value) {
  const char* digits = text[0] == '-' ? text + 1 : text;
  if (digits[0] < '0' || digits[0] > '9') {
    return false;
  }
  errno = 0;
  char* end = nullptr;
  const long long parsed = std::strtoll(text, &end, 10);
  if (errno != 0 || *end != '\0' || parsed < low || parsed > high) {
    return false;
  }
  *value = parsed;
  return true;
}

constexpr const char* kUsage =
    "usage: sortbench-trace METHOD ARRANGEMENT SIZE [--seed N]\n"
    "       sortbench-trace METHOD --values V1,V2,...\n"
    "Sorts one array with METHOD (qui, quio, hea, heao, mer, mero) and writes every counted\n"
    "assignment and comparison, in order, as JSON to standard output. ARRANGEMENT is one of\n"
    "sor, ran, als, inv; SIZE and the number of values lie between 1 and 4096. ran and als\n"
    "draw from seed N (0 to 4294967295; default the clock's second), which the trace records.\n";

int Refuse(std::FILE* err, const char* message, const char* argument) {
  std::fprintf(err, "sortbench-trace: ");
  std::fprintf(err, message, argument);
  std::fprintf(err, "\n%s", kUsage);
  return kTraceUsage;
}

constexpr int kOutOfMemory = 1;

int NoMemory(std::FILE* err) {
  std::fprintf(err, "sortbench-trace: not enough memory\n");
  return kOutOfMemory;
}

}  // namespace

bool ParseValues(const char* text, Array* values) {
  std::int64_t count = 1;
  for (const char* c = text; *c != '\0'; ++c) {
    count += *c == ',' ? 1 : 0;
  }
  if (count > kLargestTrace) {
    return false;
  }
  Array parsed;
  Allocate(&parsed, static_cast<int>(count));
  if (parsed.items == nullptr) {
    return false;
  }
  const char* item = text;
  for (std::int64_t k = 0; k < count; ++k) {
    const char* comma = std::strchr(item, ',');
    const std::size_t length =
        comma != nullptr ? static_cast<std::size_t>(comma - item) : std::strlen(item);
    char number[12];
    std::int64_t value = 0;
    if (length == 0 || length >= sizeof number) {
      FreeArray(&parsed);
      return false;
    }
    std::memcpy(number, item, length);
    number[length] = '\0';
    if (!ParseInteger(number, INT32_MIN, INT32_MAX, &value)) {
      FreeArray(&parsed);
      return false;
    }
    parsed.items[k] = static_cast<std::int32_t>(value);
    item = comma + 1;
  }
  *values = parsed;
  return true;
}

int RunTrace(int argc, char** argv, std::FILE* out, std::FILE* err) {
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(kUsage, out);
    return 0;
  }
  const bool seeded = argc == 6 && std::strcmp(argv[4], "--seed") == 0;
  if (argc != 4 && !seeded) {
    return Refuse(err, "expected METHOD ARRANGEMENT SIZE [--seed N] or METHOD --values LIST%s", "");
  }
  const Method* method = FindMethod(argv[1]);
  if (method == nullptr) {
    return Refuse(err, "unknown method \"%s\"", argv[1]);
  }
  Array input = {nullptr, 0};
  const char* arrangementCode = "values";
  std::uint32_t seed = static_cast<std::uint32_t>(std::time(nullptr));
  if (seeded && !ParseSeed(argv[5], &seed)) {
    return Refuse(err, "bad seed \"%s\": expected a whole number from 0 to 4294967295", argv[5]);
  }
  const bool typedIn = std::strcmp(argv[2], "--values") == 0;
  if (typedIn) {
    if (seeded) {
      return Refuse(err, "--seed goes with an arrangement, not with --values%s", "");
    }
    if (!ParseValues(argv[3], &input)) {
      return Refuse(err,
                    "bad value list \"%s\": expected 1 to 4096 comma-separated integers between "
                    "-2147483648 and 2147483647",
                    argv[3]);
    }
  } else {
    const Arrangement* arrangement = FindArrangement(argv[2]);
    if (arrangement == nullptr) {
      return Refuse(err, "unknown arrangement \"%s\"", argv[2]);
    }
    std::int64_t size = 0;
    if (!ParseInteger(argv[3], 1, kLargestTrace, &size)) {
      return Refuse(err, "bad size \"%s\": expected a whole number from 1 to 4096", argv[3]);
    }
    arrangementCode = arrangement->code;
    Allocate(&input, static_cast<int>(size));
    if (input.items == nullptr) {
      return NoMemory(err);
    }
    arrangement->generate(&input, static_cast<int>(size), seed);
  }
  Array array;
  Allocate(&array, input.count);
  if (array.items == nullptr) {
    FreeArray(&input);
    return NoMemory(err);
  }
  std::memcpy(array.items, input.items,
              static_cast<std::size_t>(input.count) * sizeof(std::int32_t));
  Trace trace = {};
  const bool sorted = FindTracedRoutine(method->code)(&array, &trace) && !trace.truncated;
  int status = 0;
  if (!sorted) {
    status = NoMemory(err);
  } else if (!WriteTraceJson(out, method->code, arrangementCode, typedIn ? nullptr : &seed, &input,
                             &trace, &array)) {
    std::fprintf(err, "sortbench-trace: cannot write the trace\n");
    status = 1;
  }
  FreeTrace(&trace);
  FreeArray(&array);
  FreeArray(&input);
  return status;
}
