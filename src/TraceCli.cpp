/*
 * Turns a command line into one traced sort and its JSON. RunTrace checks the arguments, fills an
 * input array either from a typed list through ParseValues or from an arrangement's generator,
 * sorts a copy with the traced routine and passes both arrays and the trace to WriteTraceJson. The
 * refusal helpers write a message and the usage text to err and return the exit status. Arguments
 * are checked before storage is taken, so those refusals have nothing to free.
 */
#include "TraceCli.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "Arrangements.h"
#include "MethodText.h"
#include "Seeds.h"
#include "SortHarness.h"
#include "Trace.h"

namespace {

// A decimal integer in [low, high] made of the characters from begin to end: an optional '-'
// and digits, as many leading zeros as it likes. No blanks, no '+'.
bool ParseDecimal(const char* begin, const char* end, std::int64_t low, std::int64_t high,
                  std::int64_t* value) {
  const bool negative = begin < end && *begin == '-';
  const char* p = negative ? begin + 1 : begin;
  // Catches both an empty range and a lone '-'.
  if (p == end) {
    return false;
  }
  // Saturates far beyond any 32-bit value, so that no digit string wraps back into range.
  constexpr std::int64_t kSaturated = std::int64_t{1} << 40;
  std::int64_t magnitude = 0;
  for (; p < end; ++p) {
    if (*p < '0' || *p > '9') {
      return false;
    }
    // The cap leaves ample room in 64 bits for the next step, ten times 2^40 plus 9. The loop
    // still visits the remaining characters, so a long number with a stray letter at its end is
    // refused for the letter.
    magnitude = std::min(magnitude * 10 + (*p - '0'), kSaturated);
  }
  const std::int64_t parsed = negative ? -magnitude : magnitude;
  if (parsed < low || parsed > high) {
    return false;
  }
  *value = parsed;
  return true;
}

bool ParseWhole(const char* text, std::int64_t low, std::int64_t high, std::int64_t* value) {
  return ParseDecimal(text, text + std::strlen(text), low, high, value);
}

// A whole number from 0 up, in decimal.
constexpr void AppendWhole(ConstText<640>* text, int value) {
  // Digits come out lowest first, 6, 9, 0, 4 for 4096, and the second loop appends them in
  // reverse. The do-while lets 0 produce one digit.
  char digits[12] = {};
  int length = 0;
  do {
    digits[length++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value > 0);
  while (length > 0) {
    text->chars[text->length++] = digits[--length];
  }
}

constexpr ConstText<640> UsageText() {
  ConstText<640> text = {};
  Append(&text,
         "usage: sortbench-trace METHOD ARRANGEMENT SIZE [--seed N | --seed=N]\n"
         "       sortbench-trace METHOD --values V1,V2,...\n"
         "Sorts one array with METHOD (");
  AppendMethodCodes(&text);
  Append(&text,
         ") and writes every counted\n"
         "assignment and comparison, in order, as JSON to standard output. ARRANGEMENT is one of\n"
         "sor, ran, als, inv, shu (shuffled) or fewK (K distinct values shuffled, e.g. few4);\n"
         "SIZE and the number of values lie between 1 and ");
  AppendWhole(&text, kLargestTrace);
  Append(&text,
         ". ran, als, shu and few draw\n"
         "from seed N (0 to 4294967295; default the clock's second), which the trace records.\n");
  return text;
}

// Evaluated during compilation, so a text that outgrew its storage would fail the build.
constexpr ConstText<640> kUsageText = UsageText();
constexpr const char* kUsage = kUsageText.chars;

// message is a printf format that must take exactly one %s. Text from argv belongs in argument,
// where a '%' is printed as it stands.
int Refuse(std::FILE* err, const char* message, const char* argument) {
  std::fprintf(err, "sortbench-trace: ");
  std::fprintf(err, message, argument);
  std::fprintf(err, "\n%s", kUsage);
  return kTraceUsage;
}

// Apart from Refuse because its message needs a number as well as a string.
int RefuseSize(std::FILE* err, const char* size) {
  std::fprintf(err, "sortbench-trace: bad size \"%s\": expected a whole number from 1 to %d\n%s",
               size, kLargestTrace, kUsage);
  return kTraceUsage;
}

constexpr int kOutOfMemory = 1;

// Leaves out the usage text, since the command line is not at fault.
int NoMemory(std::FILE* err) {
  std::fprintf(err, "sortbench-trace: not enough memory\n");
  return kOutOfMemory;
}

}  // namespace

bool ParseValues(const char* text, Array* values, std::int64_t* bad) {
  // One more than the number of commas, so empty items count too: "3,,5" has three items and fails
  // at position 1, and an empty text has one item, which fails at position 0.
  std::int64_t count = 1;
  for (const char* c = text; *c != '\0'; ++c) {
    count += *c == ',' ? 1 : 0;
  }
  *bad = -1;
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
    const char* end = comma != nullptr ? comma : item + std::strlen(item);
    std::int64_t value = 0;
    if (!ParseDecimal(item, end, INT32_MIN, INT32_MAX, &value)) {
      FreeArray(&parsed);
      *bad = k;
      return false;
    }
    parsed.items[k] = static_cast<std::int32_t>(value);
    // After the last item this points just past the terminator, but the loop ends there and never
    // reads it.
    item = end + 1;
  }
  *values = parsed;
  // The caller now owns the storage and must free it.
  return true;
}

namespace {

// At most this many characters of a refused value are shown.
constexpr int kShownLength = 24;

// The item of a comma-separated list at position k (from 0), quoted, for a message.
void ShowItem(std::FILE* err, const char* list, std::int64_t k) {
  // k must be the position of an item in the list, because the search for each comma is not
  // checked. ParseValues reports such a position when it refuses an item.
  const char* item = list;
  for (std::int64_t skipped = 0; skipped < k; ++skipped) {
    item = std::strchr(item, ',') + 1;
  }
  const int length = static_cast<int>(std::strcspn(item, ","));
  // An item of 30 characters shows its first 24 and then "...".
  std::fprintf(err, "\"%.*s%s\"", std::min(length, kShownLength), item,
               length > kShownLength ? "..." : "");
}

// Names the first bad value, not the list: a list of thousands would bury the message.
int RefuseValues(std::FILE* err, const char* list, std::int64_t bad) {
  std::fprintf(err, "sortbench-trace: bad value list: ");
  if (bad < 0) {
    std::fprintf(err, "more than %d values", kLargestTrace);
  } else {
    // Positions count from 0 but the message counts from 1: for "3,,5", bad is 1 and the message
    // names value 2.
    std::fprintf(err, "value %lld, ", static_cast<long long>(bad + 1));
    ShowItem(err, list, bad);
    std::fprintf(err, ", is not an integer between -2147483648 and 2147483647");
  }
  std::fprintf(err, "; expected 1 to %d comma-separated integers\n%s", kLargestTrace, kUsage);
  return kTraceUsage;
}

}  // namespace

int RunTrace(int argc, char** argv, std::FILE* out, std::FILE* err) {
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(kUsage, out);
    if (std::fflush(out) != 0 || std::ferror(out) != 0) {
      std::fprintf(err, "sortbench-trace: cannot write the usage\n");
      return 1;
    }
    return 0;
  }
  // The seed as two arguments or as one, --seed=N, as sortbench takes it.
  const char* seedText = nullptr;
  // argc includes the program's name, so 6 means three main arguments, --seed and its number,
  // while 5 means the joined form. A plain call has 4 and passes all three tests with seedText
  // still null.
  if (argc == 6 && std::strcmp(argv[4], "--seed") == 0) {
    seedText = argv[5];
  } else if (argc == 5 && std::strncmp(argv[4], "--seed=", 7) == 0) {
    seedText = argv[4] + 7;
  } else if (argc != 4) {
    return Refuse(err, "expected METHOD ARRANGEMENT SIZE [--seed N] or METHOD --values LIST%s", "");
  }
  const bool seeded = seedText != nullptr;
  const Method* method = FindMethod(argv[1]);
  if (method == nullptr) {
    return Refuse(err, "unknown method \"%s\"", argv[1]);
  }
  Array input = {nullptr, 0};
  const char* arrangementCode = "values";
  // The default, which ParseSeed replaces when a seed is given. It ends up in the JSON, so a run
  // without --seed can be repeated.
  std::uint32_t seed = static_cast<std::uint32_t>(std::time(nullptr));
  if (seeded && !ParseSeed(seedText, &seed)) {
    return Refuse(err, "bad seed \"%s\": expected a whole number from 0 to 4294967295", seedText);
  }
  // --values stands in the place of ARRANGEMENT and its list in that of SIZE, so both forms have
  // the same argument count.
  const bool typedIn = std::strcmp(argv[2], "--values") == 0;
  if (typedIn) {
    if (seeded) {
      return Refuse(err, "--seed goes with an arrangement, not with --values%s", "");
    }
    std::int64_t bad = -1;
    if (!ParseValues(argv[3], &input, &bad)) {
      return RefuseValues(err, argv[3], bad);
    }
  } else {
    const Arrangement* arrangement = FindArrangement(argv[2]);
    int k = 0;
    const StudyArrangement* studied =
        arrangement == nullptr ? FindStudyArrangement(argv[2], &k) : nullptr;
    if (arrangement == nullptr && studied == nullptr) {
      return Refuse(err, "unknown arrangement \"%s\"", argv[2]);
    }
    std::int64_t size = 0;
    // The upper bound also makes the later casts of size to int lossless.
    if (!ParseWhole(argv[3], 1, kLargestTrace, &size)) {
      return RefuseSize(err, argv[3]);
    }
    // A study arrangement's code with its k is in argv, which outlives the trace.
    arrangementCode = arrangement != nullptr ? arrangement->code : argv[2];
    Allocate(&input, static_cast<int>(size));
    if (input.items == nullptr) {
      return NoMemory(err);
    }
    // The second argument differs: a plain arrangement gets the size, a study arrangement the k
    // that its lookup filled in.
    if (arrangement != nullptr) {
      arrangement->generate(&input, static_cast<int>(size), seed);
    } else {
      studied->generate(&input, k, seed);
    }
  }
  // The routine sorts in place, and the JSON needs the unsorted input beside the output, so the
  // sort works on a copy.
  Array array;
  Allocate(&array, input.count);
  if (array.items == nullptr) {
    FreeArray(&input);
    return NoMemory(err);
  }
  std::memcpy(array.items, input.items,
              static_cast<std::size_t>(input.count) * sizeof(std::int32_t));
  Trace trace = {};
  // The lookup's result is used without a null test because a static_assert in SortTraced.cpp
  // requires a traced routine for each row of kMethods. truncated must be read after the sort,
  // which is what sets it.
  const bool sorted = FindTracedMethod(method->code)->traced(&array, &trace) && !trace.truncated;
  int status = 0;
  // A truncated trace is reported as lack of memory even if the sort itself finished, and nothing
  // goes to out, so a reader never gets a trace with its end missing.
  if (!sorted) {
    status = NoMemory(err);
  } else if (!WriteTraceJson(out, method->code, arrangementCode, typedIn ? nullptr : &seed, &input,
                             &trace, &array)) {
    std::fprintf(err, "sortbench-trace: cannot write the trace\n");
    status = 1;
  }
  // Success and both failures above meet here, so the three blocks are released on each of these
  // paths.
  FreeTrace(&trace);
  FreeArray(&array);
  FreeArray(&input);
  return status;
}
