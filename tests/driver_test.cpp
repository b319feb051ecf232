/*
 * Feeds small request scripts to RunBenchmark and compares the log, the console output and the
 * returned status with exact expected text. RunText writes a script to a temporary stream and
 * passes it to RunWithScript, which runs the driver against a temporary log and returns an Outcome
 * with the elapsed times masked. The default clock is fixed, so random arrangements can be
 * regenerated by the tests and compared. The tests of read errors, full devices and flushing put
 * cookie streams in place of the script or the log, to fail at a chosen byte or to record each
 * write. LineSeed, ParseSeed and ParseSize are also called directly with boundary values.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "Arrangements.h"
#include "Draws.h"
#include "Seeds.h"
#include "SortHarness.h"
#include "main.h"
#include "test_util.h"

namespace {

// What one run leaves behind. In these tests status is 0 even when script lines were rejected, and
// 1 when the header is wrong, the script can't be read or the log can't be written.
struct Outcome {
  std::string log;  // with the elapsed times masked
  std::string console;
  int status;
  // The log with its real times, for checking how the time itself is printed; masking would hide
  // that.
  std::string unmasked;
};

// The clock's second the driver tests seed from, unless a test gives a seed.
constexpr std::time_t kFixedSecond = 1700000000;

std::time_t FixedClock() {
  return kFixedSecond;
}

// The caller keeps ownership of script and closes it; the log belongs to this function. The log
// has to be read before fclose, because a tmpfile disappears when it is closed.
Outcome RunWithScript(std::FILE* script, SeedSource seeds = {false, 0, FixedClock}) {
  std::FILE* log = std::tmpfile();
  ::testing::internal::CaptureStdout();
  Outcome outcome;
  // The seed source is the one option that varies between runs in these tests.
  const RunOptions options = {nullptr, 2147483647, seeds};
  outcome.status = RunBenchmark(script, log, &options);
  // Text still in the stdio buffer has to reach the capture before the capture is taken.
  std::fflush(stdout);
  outcome.console = ::testing::internal::GetCapturedStdout();
  outcome.unmasked = ReadAll(log);
  outcome.log = MaskTimes(outcome.unmasked);
  std::fclose(log);
  return outcome;
}

// The rewind is needed twice over: a stream may not switch from writing to reading without
// repositioning, and reading has to begin at the header instead of the end.
Outcome RunText(const std::string& text, SeedSource seeds = {false, 0, FixedClock}) {
  std::FILE* script = std::tmpfile();
  std::fwrite(text.data(), 1, text.size(), script);
  std::rewind(script);
  Outcome outcome = RunWithScript(script, seeds);
  std::fclose(script);
  return outcome;
}

// The expected log line, with the time masked as in Outcome::log. Method and arrangement are
// passed with their semicolon because the padding follows it: "Quicksort;" is filled to 14 columns
// before "Sorted;" begins.
std::string Result(const char* method, const char* arrangement, int size, long long assignments,
                   long long comparisons) {
  return ResultLine(method, arrangement, size, assignments, comparisons);
}

const char kHeader[] = "SortingInput.dat\n";

TEST(DriverTest, ResultLineLayout) {
  const Outcome outcome = RunText(std::string(kHeader) + "10;sor;npr;qui\n");
  EXPECT_EQ(outcome.log,
            "log.txt\n"
            "Quicksort;    Sorted;       ;         10 elements; Assignments:         24; "
            "Comparisons:         67; Elapsed time: T;\n");
  // Seconds with six decimals in ten columns.
  const std::string tag = kElapsedTag;
  // Searching from the end finds the tag of the last result line, so what follows it is just the
  // time and the line's end.
  const std::size_t at = outcome.unmasked.rfind(tag);
  ASSERT_NE(at, std::string::npos) << outcome.unmasked;
  const std::string time = outcome.unmasked.substr(at + tag.size());
  // Ten columns of time plus ";\n" make 12 characters. This is an ASSERT because substr(10) below
  // throws on a string shorter than that.
  ASSERT_EQ(time.size(), 12u) << time;
  EXPECT_EQ(time.substr(10), ";\n") << time;
  // Six decimals and the point take seven of the ten columns, so the point is at index 3, as in "
  // 0.000123". The checks after it require at least one digit before the point, nothing but digits
  // on both sides, and the semicolon at index 10.
  const std::size_t point = time.find('.');
  EXPECT_EQ(point, 3u) << time;
  const std::size_t first = time.find_first_not_of(' ');
  EXPECT_LT(first, point) << time;
  EXPECT_EQ(time.find_first_not_of("0123456789", first), point) << time;
  EXPECT_EQ(time.find_first_not_of("0123456789", point + 1), 10u) << time;
  EXPECT_EQ(outcome.console, "");
  EXPECT_EQ(outcome.status, 0);
}

// The header must match exactly apart from one optional newline at its end; a carriage return, a
// trailing space or other letter case is refused. A refused script gets "File Invalid" in place of
// the "log.txt" heading, and the request after it is not run. A header with no requests is a valid
// run.
TEST(DriverTest, HeaderChecks) {
  struct Case {
    const char* script;
    const char* log;
    int status;
  };
  const Case cases[] = {
      {"SortingInput.dat\n", "log.txt\n", 0},
      {"SortingInput.dat", "log.txt\n", 0},
      {"", "File Invalid\n", 1},
      {"\n10;sor;npr;qui\n", "File Invalid\n", 1},
      {"SortingInput.dat\r\n", "File Invalid\n", 1},
      {"SortingInput.dat \n", "File Invalid\n", 1},
      {"sortinginput.dat\n", "File Invalid\n", 1},
  };
  for (const Case& c : cases) {
    const Outcome outcome = RunText(c.script);
    EXPECT_EQ(outcome.log, c.log) << c.script;
    EXPECT_EQ(outcome.status, c.status) << c.script;
    EXPECT_EQ(outcome.console, c.status == 0 ? "" : "File Invalid\n") << c.script;
  }
}

// Each script line and the one log line it gives, as the second line of the script.
TEST(DriverTest, LineMessagesAndTheirPrecedence) {
  // The cases pin how a line is split. For the first three fields, runs of semicolons count as one
  // separator and leading ones are skipped, while the last field is everything up to the newline,
  // hence "qui;x" and ";qui" are quoted whole. A newline met earlier belongs to its field: ";;;"
  // has no field at all and lacks a size, but ";;;\n" has "\n" as its size and lacks a type.
  const std::string ok = Result("Quicksort;", "Sorted;", 10, 24, 67);
  struct Case {
    const char* line;
    std::string log;
  };
  // Fields are judged in the order type, print flag, method, and the size's value last, so
  // "0;sor;npr;quux" complains of quux. 18446744073709551626 is 2^64 + 10 and would pass as 10 if
  // the parser wrapped around. The "%s%n" case requires script text to be logged literally, not
  // used as a format.
  const Case cases[] = {
      {"\n", "Line Invalid: 2; error: \"No value\"; Expected type of array in second argument!\n"},
      {"10\n",
       "Line Invalid: 2; error: \"No value\"; Expected type of array in second argument!\n"},
      {";;;", "Line Invalid: 2; error: \"No value\"; Expected size of array in first argument!\n"},
      {";;;\n",
       "Line Invalid: 2; error: \"No value\"; Expected type of array in second argument!\n"},
      {"10;sor\n",
       "Line Invalid: 2; error: \"sor\n\"; Expected type of array in second argument!\n"},
      {"10;xyz;npr;qui\n",
       "Line Invalid: 2; error: \"xyz\"; Expected type of array in second argument!\n"},
      {"10;sor",
       "Line Invalid: 2; error: \"No value\";Expected pri(print) or npr(not print) in third "
       "argument!\n"},
      {"10;sor;",
       "Line Invalid: 2; error: \"No value\";Expected pri(print) or npr(not print) in third "
       "argument!\n"},
      {"10;sor;\n", "Line Invalid: 2; Expected pri(print) or npr(not print) in third argument!\n"},
      {"10;sor;npr\n",
       "Line Invalid: 2; Expected pri(print) or npr(not print) in third argument!\n"},
      {"10;sor;yes;qui\n",
       "Line Invalid: 2; Expected pri(print) or npr(not print) in third argument!\n"},
      {"10;sor;npr;\n",
       "Line Invalid: 2; error: \"No value\"; Expected symbol of ordenation method in last "
       "argument!\n"},
      {"10;sor;npr;\n\n",
       "Line Invalid: 2; error: \"No value\"; Expected symbol of ordenation method in last "
       "argument!\nLine Invalid: 3; error: \"No value\"; Expected type of array in second "
       "argument!\n"},
      {"10;sor;npr;qui\r\n",
       "Line Invalid: 2; error: \"qui\r\"; Expected symbol of ordenation method in last "
       "argument!\n"},
      {"10;sor;npr;qui;x\n",
       "Line Invalid: 2; error: \"qui;x\"; Expected symbol of ordenation method in last "
       "argument!\n"},
      {"10;sor;npr;;qui\n",
       "Line Invalid: 2; error: \";qui\"; Expected symbol of ordenation method in last "
       "argument!\n"},
      {"10;sor;npr;qui \n",
       "Line Invalid: 2; error: \"qui \"; Expected symbol of ordenation method in last "
       "argument!\n"},
      {"10;;sor;;npr;qui\n", ok},
      {";10;sor;npr;qui\n", ok},
      {"10;sor;npr;qui", ok},
      {" 10;sor;npr;qui\n", ok},
      {"+10;sor;npr;qui\n", ok},
      {"10abc;sor;npr;qui\n", ok},
      // Invalid sizes are reported once the other fields are known to be good.
      {"abc;sor;npr;qui\n",
       "Line Invalid: 2; error: \"abc\"; Expected size of array in first argument!\n"},
      {"0;sor;npr;qui\n",
       "Line Invalid: 2; error: \"0\"; Expected size of array in first argument!\n"},
      {"-5;sor;npr;qui\n",
       "Line Invalid: 2; error: \"-5\"; Expected size of array in first argument!\n"},
      {"2147483648;sor;npr;qui\n",
       "Line Invalid: 2; error: \"2147483648\"; Expected size of array in first argument!\n"},
      {"18446744073709551626;sor;npr;qui\n",
       "Line Invalid: 2; error: \"18446744073709551626\"; Expected size of array in first "
       "argument!\n"},
      {"99999999999999999999999;sor;npr;qui\n",
       "Line Invalid: 2; error: \"99999999999999999999999\"; Expected size of array in first "
       "argument!\n"},
      {"abc;xyz;npr;qui\n",
       "Line Invalid: 2; error: \"xyz\"; Expected type of array in second argument!\n"},
      {"0;sor;npr;quux\n",
       "Line Invalid: 2; error: \"quux\"; Expected symbol of ordenation method in last "
       "argument!\n"},
      {"%s%n;sor;npr;qui\n",
       "Line Invalid: 2; error: \"%s%n\"; Expected size of array in first argument!\n"},
  };
  for (const Case& c : cases) {
    const Outcome outcome = RunText(std::string(kHeader) + c.line);
    EXPECT_EQ(outcome.log, "log.txt\n" + c.log) << ::testing::PrintToString(c.line);
    // A rejected line is reported in the log alone and does not turn the run into a failure.
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.console, "");
  }
}

// Blank and rejected lines advance the count too: the blank line is 3, the inverted request 4 and
// "bad" 5. "bad" is taken as the size field, so the complaint is about the missing type.
TEST(DriverTest, LineNumbersFollowPhysicalLinesAndTheRunGoesOn) {
  const Outcome outcome =
      RunText(std::string(kHeader) + "10;sor;npr;qui\n\n10;inv;npr;qui\nbad\n10;sor;npr;hea\n");
  EXPECT_EQ(outcome.log,
            "log.txt\n" + Result("Quicksort;", "Sorted;", 10, 24, 67) +
                "Line Invalid: 3; error: \"No value\"; Expected type of array in second "
                "argument!\n" +
                Result("Quicksort;", "Inverted;", 10, 40, 68) +
                "Line Invalid: 5; error: \"No value\"; Expected type of array in second "
                "argument!\n" +
                Result("Heapsort;", "Sorted;", 10, 83, 41));
}

// Size 25 is there to take quio past the 20 elements up to which it selection-sorts. At 10
// elements the counts are 3 * 9 = 27 and 10 * 9 / 2 = 45; the same formulas at 25 would give 72
// and 300, not 70 and 164.
TEST(DriverTest, EveryMethodAndArrangement) {
  const Outcome outcome =
      RunText(std::string(kHeader) +
              "10;sor;npr;qui\n10;sor;npr;quio\n10;sor;npr;hea\n10;sor;npr;heao\n"
              "10;sor;npr;mer\n10;sor;npr;mero\n25;sor;npr;quio\n");
  EXPECT_EQ(outcome.log, "log.txt\n" + Result("Quicksort;", "Sorted;", 10, 24, 67) +
                             Result("QuicksortO;", "Sorted;", 10, 27, 45) +
                             Result("Heapsort;", "Sorted;", 10, 83, 41) +
                             Result("HeapsortO;", "Sorted;", 10, 83, 41) +
                             Result("Mergesort;", "Sorted;", 10, 68, 19) +
                             Result("MergesortO;", "Sorted;", 10, 40, 21) +
                             Result("QuicksortO;", "Sorted;", 25, 70, 164));
  // Random arrangements: exact counts depend on the draws, the mergesort's do not.
  const Outcome random = RunText(std::string(kHeader) + "100;ran;npr;mero\n100;als;npr;mero\n");
  // Cutting at the first "Comparisons" leaves the heading and the first result up to its
  // assignments. Those are n * ceil(log2 n) = 100 * 7 = 700 for mero, whatever the order of the
  // input.
  EXPECT_EQ(
      random.log.substr(0, random.log.find("Comparisons")),
      "log.txt\nMergesortO;   Random;       ;        100 elements; Assignments:        700; ");
  EXPECT_NE(random.log.find("MergesortO;   Almost Sorted;;        100 elements; Assignments:"
                            "        700; "),
            std::string::npos);
}

// The README's sample log lines whose counts come out the same on every run: the sorted and
// inverted lines in full, the mergesorts' assignments on random and almost sorted input.
TEST(DriverTest, ReadmeSampleLinesThatReproduce) {
  // Only as much of the log as the row's text is long gets compared, so a row can stop before a
  // count that depends on the draws. The mer figures follow 2 * (n * L - 2^L + n) with L =
  // ceil(log2 n): for 1000 elements, 2 * (10000 - 1024 + 1000) = 19952.
  const struct {
    const char* request;
    const char* line;  // up to the elapsed time, or up to the comparisons
  } rows[] = {
      {"10;sor;npr;qui\n",
       "Quicksort;    Sorted;       ;         10 elements; Assignments:         24; Comparisons:  "
       "       67; "},
      {"1000;ran;npr;mer\n",
       "Mergesort;    Random;       ;       1000 elements; Assignments:      19952; "},
      {"1000;ran;npr;mero\n",
       "MergesortO;   Random;       ;       1000 elements; Assignments:      10000; "},
      {"100000;sor;npr;qui\n",
       "Quicksort;    Sorted;       ;     100000 elements; Assignments:     265204; Comparisons:  "
       "  2001874; "},
      {"100000;inv;npr;hea\n",
       "Heapsort;     Inverted;     ;     100000 elements; Assignments:    1997608; Comparisons:  "
       "  2926715; "},
      {"100000;ran;npr;mer\n",
       "Mergesort;    Random;       ;     100000 elements; Assignments:    3337856; "},
      {"1000000;ran;npr;mero\n",
       "MergesortO;   Random;       ;    1000000 elements; Assignments:   20000000; "},
      {"1000000;als;npr;mer\n",
       "Mergesort;    Almost Sorted;;    1000000 elements; Assignments:   39902848; "},
      {"1000000;inv;npr;qui\n",
       "Quicksort;    Inverted;     ;    1000000 elements; Assignments:    3616609; Comparisons:  "
       " 21189702; "},
  };
  for (const auto& row : rows) {
    const Outcome outcome = RunText(std::string(kHeader) + row.request);
    const std::string expected = std::string("log.txt\n") + row.line;
    EXPECT_EQ(outcome.log.substr(0, expected.size()), expected) << row.request;
    EXPECT_EQ(outcome.status, 0) << row.request;
  }
}

// The second request has npr and must add nothing to the console, while both requests are logged
// in the same form.
TEST(DriverTest, EchoPrintsTitleAndArrayBeforeAndAfter) {
  const Outcome outcome = RunText(std::string(kHeader) + "3;inv;pri;mero\n10;sor;npr;qui\n");
  EXPECT_EQ(outcome.console, "MergesortO:\n\nArray:\n2 - 1 - 0 - \n\nArray:\n0 - 1 - 2 - \n");
  EXPECT_EQ(outcome.log, "log.txt\n" + Result("MergesortO;", "Inverted;", 3, 6, 2) +
                             Result("Quicksort;", "Sorted;", 10, 24, 67));
  // Every method's title (the registry's titles are pinned by the methods-json test).
  for (const Method& method : kMethods) {
    EXPECT_EQ(RunText(std::string(kHeader) + "2;inv;pri;" + method.code + "\n").console,
              std::string(method.title) + "\n\nArray:\n1 - 0 - \n\nArray:\n0 - 1 - \n")
        << method.code;
  }
}

// What the echo shows of an array.
std::string Shown(const std::vector<std::int32_t>& values) {
  // Each value is followed by " - ", the last one included, and a blank line comes before the
  // heading.
  std::string text = "\nArray:\n";
  for (const std::int32_t value : values) {
    text += std::to_string(value) + " - ";
  }
  return text + "\n";
}

// The echo of a quicksort line whose generator made values.
std::string QuicksortEcho(std::vector<std::int32_t> values) {
  // values is taken by value because it is sorted here to give the second half of the echo.
  std::string text = "Quicksort:\n" + Shown(values);
  std::sort(values.begin(), values.end());
  return text + Shown(values);
}

// Lines 2, 3, 5 and 6 draw; line 4 stops at its arrangement and draws nothing.
const char kDrawingScript[] =
    "SortingInput.dat\n20;ran;pri;qui\n20;ran;pri;qui\n7\n"
    "20;als;pri;qui\n20;ran;pri;qui\n";

TEST(DriverTest, GivenSeedDrawsEachLineFromTheSeedAndItsNumber) {
  constexpr std::uint32_t seed = 42;
  const Outcome outcome = RunText(kDrawingScript, {true, seed, nullptr});
  // Builds the array a given script line should have sorted, by calling the same generator with
  // that line's seed.
  const auto made = [](void (*generate)(Array*, int, unsigned), int line) {
    return Generated(generate, 20, LineSeed(seed, line));
  };
  EXPECT_EQ(outcome.console, QuicksortEcho(made(GenerateRandomNoRep, 2)) +
                                 QuicksortEcho(made(GenerateRandomNoRep, 3)) +
                                 QuicksortEcho(made(GenerateAlmostSortedNoRep, 5)) +
                                 QuicksortEcho(made(GenerateRandomNoRep, 6)));
  // Equal requests on different lines sort different arrays.
  EXPECT_NE(made(GenerateRandomNoRep, 2), made(GenerateRandomNoRep, 3));
  EXPECT_NE(made(GenerateRandomNoRep, 3), made(GenerateRandomNoRep, 6));
  // The clock is not read: a run with another one is the same.
  EXPECT_EQ(RunText(kDrawingScript, {true, seed, FixedClock}).console, outcome.console);
  EXPECT_NE(RunText(kDrawingScript, {true, seed + 1, nullptr}).console, outcome.console);
}

TEST(DriverTest, WithoutSeedEveryLineDrawsFromTheClocksSecond) {
  const Outcome outcome = RunText(kDrawingScript);
  const std::vector<std::int32_t> random = Generated(GenerateRandomNoRep, 20, kFixedSecond);
  EXPECT_EQ(outcome.console,
            QuicksortEcho(random) + QuicksortEcho(random) +
                QuicksortEcho(Generated(GenerateAlmostSortedNoRep, 20, kFixedSecond)) +
                QuicksortEcho(random));
}

// The formula users reproduce: seed + 2654435769 * line mod 2^32, then MurmurHash3's
// finalizer. The values come from a separate implementation.
TEST(DriverTest, LineSeedsArePinned) {
  const struct {
    std::uint32_t seed;
    int line;
    unsigned expected;
  } cases[] = {
      {0, 2, 1020716019u},  {1, 2, 314344336u},          {0, 3, 454327756u},
      {42, 10, 910337628u}, {123456789, 1, 1573771921u}, {4294967295u, 2147483647, 1449607079u},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LineSeed(c.seed, c.line), c.expected) << c.seed << " line " << c.line;
  }
}

// An expected value of -1 marks text that must be refused. Unlike ParseSize, this parser accepts
// no sign, space or trailing text. 18446744073709551617 is 2^64 + 1, which a wrapping parser would
// read as 1.
TEST(DriverTest, ParseSeedTakesDecimalDigitsUpTo32Bits) {
  const std::pair<const char*, long long> cases[] = {
      {"0", 0},           {"7", 7},
      {"007", 7},         {"4294967295", 4294967295LL},
      {"4294967296", -1}, {"18446744073709551617", -1},
      {"", -1},           {"-1", -1},
      {"+5", -1},         {" 5", -1},
      {"5 ", -1},         {"0x10", -1},
      {"1e3", -1},
  };
  for (const auto& [text, expected] : cases) {
    // 99 is a marker: after a refusal it must still be there, so a caller's value survives a
    // failed parse.
    std::uint32_t seed = 99;
    const bool read = ParseSeed(text, &seed);
    EXPECT_EQ(read, expected >= 0) << ::testing::PrintToString(text);
    EXPECT_EQ(static_cast<long long>(seed), read ? expected : 99) << ::testing::PrintToString(text);
  }
}

TEST(DriverTest, LongLinesAreReadInPiecesThatCountAsLines) {
  // 8191 bytes fill one read: the first piece ends inside the method field.
  const std::string method(9000, 'q');
  const Outcome outcome =
      RunText(std::string(kHeader) + "10;sor;npr;" + method + "\n10;sor;npr;qui\n");
  const std::string firstPiece = method.substr(0, 8191 - 11);
  EXPECT_EQ(outcome.log,
            "log.txt\nLine Invalid: 2; error: \"" + firstPiece +
                "\"; Expected symbol of ordenation method in last argument!\n"
                "Line Invalid: 3; error: \"No value\"; Expected type of array in second "
                "argument!\n" +
                Result("Quicksort;", "Sorted;", 10, 24, 67));
  EXPECT_EQ(outcome.status, 0);
}

// A stream whose reads fail after the header: the run must end instead of retrying.
ssize_t FailingRead(void* cookie, char* buffer, size_t size) {
  // The cookie counts the calls. The first one delivers the header, a full request and the single
  // character "1" of an unfinished line; later ones report an I/O error.
  int* calls = static_cast<int*>(cookie);
  if ((*calls)++ > 0) {
    errno = EIO;
    return -1;
  }
  const char header[] = "SortingInput.dat\n10;sor;npr;qui\n1";
  const size_t length = std::min(size, sizeof header - 1);
  std::memcpy(buffer, header, length);
  return static_cast<ssize_t>(length);
}

TEST(DriverTest, ReadErrorEndsTheRunAndKeepsTheLog) {
  int calls = 0;
  cookie_io_functions_t functions = {FailingRead, nullptr, nullptr, nullptr};
  std::FILE* script = fopencookie(&calls, "r", functions);
  ASSERT_NE(script, nullptr);
  const Outcome outcome = RunWithScript(script);
  std::fclose(script);
  // The request read before the error keeps its result, and the unfinished "1" is not reported as
  // an invalid line.
  EXPECT_EQ(outcome.log,
            "log.txt\n" + Result("Quicksort;", "Sorted;", 10, 24, 67) + "File can't be read\n");
  EXPECT_EQ(outcome.console, "File can't be read\n");
  EXPECT_EQ(outcome.status, 1);
  // The bound leaves room for a few reads but not for a loop that keeps trying the failed stream.
  EXPECT_LT(calls, 5);
}

// A log device that takes capacity bytes and then refuses every write, like a full disk.
struct FullDevice {
  std::string taken;
  std::size_t capacity;
};

ssize_t WriteUntilFull(void* cookie, const char* buffer, size_t size) {
  FullDevice* device = static_cast<FullDevice*>(cookie);
  // taken never grows beyond capacity, so this unsigned subtraction can't wrap. A write larger
  // than the room is accepted in part: with 20 bytes left, the first 20 are kept.
  const std::size_t room = device->capacity - device->taken.size();
  const std::size_t length = std::min(size, room);
  device->taken.append(buffer, length);
  if (length < size) {
    errno = ENOSPC;
  }
  return length > 0 ? static_cast<ssize_t>(length) : -1;
}

// The first log write, flush or close that fails ends the run before any further sort: a
// later "pri" line would show its echo.
TEST(DriverTest, FailedLogWriteEndsTheRun) {
  const std::string header = std::string(kHeader);
  // Ends where the elapsed time begins, since the time can't be predicted.
  const std::string result = ResultLineBeforeTime("Quicksort;", "Sorted;", 10, 24, 67);
  struct Case {
    const char* what;
    bool buffered;
    std::size_t capacity;
    std::string script;
    std::string kept;
  };
  // The capacities choose which write fails. "log.txt\n" is 8 bytes, and the time with its ";\n"
  // is 12, so the second case is full exactly after the first result and the message for "bad"
  // fails. With 8 + 20, the flush before the sort succeeds and the one after it breaks off 20
  // bytes into the result.
  const Case cases[] = {
      {"first line", false, 0, header + "3;inv;pri;mero\n", ""},
      {"a message", false, 8 + result.size() + 12, header + "10;sor;npr;qui\nbad\n3;inv;pri;mero\n",
       "log.txt\n" + result},
      {"flush before the first sort", true, 0, header + "10;sor;npr;qui\n3;inv;pri;mero\n", ""},
      {"flush after a result", true, 8 + 20, header + "10;sor;npr;qui\n3;inv;pri;mero\n",
       "log.txt\n" + result.substr(0, 20)},
  };
  for (const Case& c : cases) {
    FullDevice device = {"", c.capacity};
    cookie_io_functions_t functions = {nullptr, WriteUntilFull, nullptr, nullptr};
    std::FILE* log = fopencookie(&device, "w", functions);
    ASSERT_NE(log, nullptr);
    // Without a buffer each write meets the device at once; with one, the failure shows up only at
    // a flush. setvbuf has to come before any other use of the stream.
    if (!c.buffered) {
      std::setvbuf(log, nullptr, _IONBF, 0);
    }
    std::FILE* script = std::tmpfile();
    std::fwrite(c.script.data(), 1, c.script.size(), script);
    std::rewind(script);
    ::testing::internal::CaptureStdout();
    const RunOptions options = {nullptr, 2147483647, {false, 0, FixedClock}};
    const int status = RunBenchmark(script, log, &options);
    std::fflush(stdout);
    const std::string console = ::testing::internal::GetCapturedStdout();
    std::fclose(log);
    std::fclose(script);
    EXPECT_EQ(status, 1) << c.what;
    // The later pri request would have printed a title and arrays, so this message alone shows
    // that it was not run.
    EXPECT_EQ(console, "File can't be written\n") << c.what;
    // Only the predictable start is compared, because in the second case the bytes after it are a
    // real elapsed time.
    EXPECT_EQ(device.taken.substr(0, c.kept.size()), c.kept) << c.what;
    EXPECT_EQ(device.taken.size(), c.capacity) << c.what;
  }
}

// A log device that keeps every write apart: with a buffer larger than the whole log, each
// write is one flush.
ssize_t WriteApart(void* cookie, const char* buffer, size_t size) {
  static_cast<std::vector<std::string>*>(cookie)->emplace_back(buffer, size);
  return static_cast<ssize_t>(size);
}

// Messages wait in the buffer; everything logged reaches the file before a sort starts, and a
// result line as soon as its check is done.
TEST(DriverTest, LogIsFlushedBeforeEverySortAndAfterEveryResult) {
  std::vector<std::string> writes;
  cookie_io_functions_t functions = {nullptr, WriteApart, nullptr, nullptr};
  std::FILE* log = fopencookie(&writes, "w", functions);
  ASSERT_NE(log, nullptr);
  // The buffer must outlive the stream, which uses it until fclose. If it were smaller than the
  // log, stdio would write when it filled up and the pieces would no longer match the flushes.
  std::vector<char> buffer(1 << 16);
  std::setvbuf(log, buffer.data(), _IOFBF, buffer.size());
  std::FILE* script = std::tmpfile();
  const std::string text =
      std::string(kHeader) + "bad\n10;sor;npr;qui\nbad\nbad\n10;inv;npr;qui\nbad\n";
  std::fwrite(text.data(), 1, text.size(), script);
  std::rewind(script);
  const RunOptions options = {nullptr, 2147483647, {false, 0, nullptr}};
  EXPECT_EQ(RunBenchmark(script, log, &options), 0);
  std::fclose(script);
  // Taken before fclose, which flushes what is left and so adds a fifth write.
  const std::size_t flushedByTheRun = writes.size();
  std::fclose(log);
  const auto message = [](int line) {
    return "Line Invalid: " + std::to_string(line) +
           "; error: \"No value\"; Expected type of array in second argument!\n";
  };
  const auto masked = [](std::vector<std::string> pieces) {
    for (std::string& piece : pieces)
      piece = MaskTimes(piece);
    return pieces;
  };
  EXPECT_EQ(masked(writes), (std::vector<std::string>{
                                "log.txt\n" + message(2),
                                Result("Quicksort;", "Sorted;", 10, 24, 67),
                                message(4) + message(5),
                                Result("Quicksort;", "Inverted;", 10, 40, 68),
                                message(7),
                            }));
  EXPECT_EQ(flushedByTheRun, 4u);  // the last message waits for the close
}

// 0 stands for every refused size, so a caller can't tell "0" from "abc". Leading white space, a
// plus sign and trailing text are tolerated, as atoi does, but values above 2147483647 give 0. The
// limit is on the value and not on the number of digits, as the zero-padded 42 shows.
// 36893488147419103242 is 2^65 + 10 and would wrap to 10.
TEST(DriverTest, ParseSizeFollowsAtoiAndRejectsOutOfRange) {
  const std::pair<const char*, int> cases[] = {
      {"10", 10},
      {"  \t7", 7},
      {"+3", 3},
      {"12abc", 12},
      {"\n", 0},
      {"abc", 0},
      {"-1", 0},
      {"0", 0},
      {"2147483647", 2147483647},
      {"2147483648", 0},
      // Past 64 bits: a parser that wraps around would read these as small sizes.
      {"18446744073709551626", 0},
      {"18446744073709551616", 0},
      {"-18446744073709551615", 0},
      {"36893488147419103242", 0},
      {"00000000000000042", 42},
      {"1e3", 1},
      {"- 5", 0},
      {"", 0},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(ParseSize(text), expected) << ::testing::PrintToString(text);
  }
}

}  // namespace
