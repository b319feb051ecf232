// libFuzzer target: runs any byte string as a script through the driver and checks what it
// wrote against what the script rules say it must write. The expected log entry of every
// piece of the script is worked out here by a reader of its own (not the driver's), and every
// result line is redone outside the driver: the same arrangement under the same fixed clock,
// sorted by the plain reference counts of tests/, whose counts the line must show. The
// routines on any array are fuzz_routines.cpp's job; here most arrays stay small, so that the
// reader and the driver get most of the time.
//
// The last two bytes of an input are not part of the script; they choose how it is run:
//   next to last  bits 0-2: largest array 64 for 0 to 5, 512 for 6, 4096 for 7;
//                 bit 4: progress line on (always when the log fails)
//   last          below 64: the log fails at write number (byte + 1) and every later one
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "Arrangements.h"
#include "Array.h"
#include "main.h"
#include "reference_sort.h"
#include "test_util.h"

// 1: a log write that fails while the driver runs must end the run with "File can't be
// written" on the console, status 1 and no later write. Build with 0 for a driver that does
// not stop on such failures.
#ifndef SORTBENCH_FUZZ_WRITE_FAILURES
#define SORTBENCH_FUZZ_WRITE_FAILURES 1
#endif

// The driver's clock, fixed: the random arrangements seed from its second, so this lets them
// be made again outside the driver, and makes every finding replay exactly.
constexpr time_t kFixedTime = 1000000000;

static time_t FixedClock() {
  return kFixedTime;
}

namespace {

constexpr std::size_t kLineBufferSize = 8192;
constexpr char kHeader[] = "SortingInput.dat";
constexpr char kErase[] = "\r\033[K";

// The script rules' tables. The methods come from the registry (methods.def), whose labels and
// titles the methods-json test pins; the arrangements are written out again, so that a wrong
// entry in the driver's shows.
struct MethodRule {
  const char* code;
  const char* label;
  const char* title;
};

const MethodRule kMethodRules[] = {
#define SORTBENCH_METHOD(code, routine, tryRoutine, uncounted, traced, label, title, ...) \
  {code, label ";", title},
#include "methods.def"
};

struct ArrangementRule {
  const char* code;
  const char* label;
  void (*generate)(Array*, int, unsigned);
};

const ArrangementRule kArrangementRules[] = {
    {"sor", "Sorted;", GenerateSorted},
    {"ran", "Random;", GenerateRandomNoRep},
    {"als", "Almost Sorted;", GenerateAlmostSortedNoRep},
    {"inv", "Inverted;", GenerateInvert},
};

struct Controls {
  std::int32_t largestArray;
  bool progress;
  int failAt;  // 0: the log never fails
};

Controls ReadControls(const std::uint8_t* data, std::size_t size) {
  Controls controls = {64, false, 0};
  if (size < 2) {
    return controls;
  }
  const std::uint8_t run = data[size - 2];
  const std::uint8_t log = data[size - 1];
  // Most inputs keep to 64 elements: every message and the line splitting are reached with
  // any size, and small arrays keep the executions fast.
  const int level = run & 7;
  controls.largestArray = level < 6 ? 64 : level == 6 ? 512 : 4096;
  controls.progress = (run & 0x10) != 0;
  controls.failAt = log < 64 ? log + 1 : 0;
  // The progress line shows whether anything starts after a failed log write.
  controls.progress = controls.progress || controls.failAt != 0;
  return controls;
}

[[noreturn]] void Fail(const char* what, const std::string& detail, const std::string& log) {
  std::fprintf(stderr, "invariant broken: %s\n%s\nlog:\n%s\n", what, detail.c_str(), log.c_str());
  std::abort();
}

// One read of the script: up to a line end or kLineBufferSize - 1 bytes. The driver sees it
// as a C string, so a NUL byte ends its text.
struct Piece {
  std::string text;
  int lineNumber;
};

std::vector<Piece> SplitPieces(const std::uint8_t* data, std::size_t size) {
  std::vector<Piece> pieces;
  std::size_t at = 0;
  int lineNumber = 1;
  while (at < size) {
    const std::size_t limit = std::min(size, at + kLineBufferSize - 1);
    std::size_t end = at;
    while (end < limit && data[end] != '\n') {
      ++end;
    }
    if (end < limit) {
      ++end;  // the line end belongs to the piece
    }
    const void* nul = std::memchr(data + at, '\0', end - at);
    const std::size_t textEnd =
        nul != nullptr ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(nul) - data)
                       : end;
    pieces.push_back(
        {std::string(reinterpret_cast<const char*>(data) + at, textEnd - at), lineNumber});
    ++lineNumber;
    at = end;
  }
  return pieces;
}

// strtok's rule: skip any delimiters, then the token runs to the next delimiter, which is
// consumed with it.
bool NextField(const std::string& text, std::size_t* at, const char* delimiters,
               std::string* field) {
  std::size_t start = *at;
  while (start < text.size() && std::strchr(delimiters, text[start]) != nullptr) {
    ++start;
  }
  if (start >= text.size()) {
    *at = start;
    return false;
  }
  std::size_t end = start;
  while (end < text.size() && std::strchr(delimiters, text[end]) == nullptr) {
    ++end;
  }
  *field = text.substr(start, end - start);
  *at = end < text.size() ? end + 1 : end;
  return true;
}

// atoi's grammar; 0 unless the value is a size from 1 to 2147483647.
std::int32_t ReadSize(const std::string& text) {
  std::size_t k = 0;
  while (k < text.size() && std::isspace(static_cast<unsigned char>(text[k]))) {
    ++k;
  }
  bool negative = false;
  if (k < text.size() && (text[k] == '+' || text[k] == '-')) {
    negative = text[k] == '-';
    ++k;
  }
  long long value = 0;
  for (; k < text.size() && std::isdigit(static_cast<unsigned char>(text[k])); ++k) {
    value = std::min(value * 10 + (text[k] - '0'), 10000000000LL);
  }
  return negative || value < 1 || value > 2147483647 ? 0 : static_cast<std::int32_t>(value);
}

std::string Format(const char* format, int lineNumber, const std::string& text) {
  char buffer[kLineBufferSize + 200];
  std::snprintf(buffer, sizeof buffer, format, lineNumber, text.c_str());
  return buffer;
}

// The arrangement and sort of a result line, redone.
struct Redone {
  std::vector<std::int32_t> before;
  std::vector<std::int32_t> after;
  std::int64_t assignments;
  std::int64_t comparisons;
};

using RedoneKey = std::tuple<const MethodRule*, const ArrangementRule*, std::int32_t>;

const Redone& Redo(std::map<RedoneKey, Redone>* done, const MethodRule* method,
                   const ArrangementRule* arrangement, std::int32_t size) {
  const RedoneKey key = {method, arrangement, size};
  const auto found = done->find(key);
  if (found != done->end()) {
    return found->second;
  }
  Redone redone = {{}, {}, 0, 0};
  Array array;
  Allocate(&array, size);
  arrangement->generate(&array, size, static_cast<unsigned>(kFixedTime));
  redone.before.assign(array.items, array.items + size);
  FreeArray(&array);
  redone.after = redone.before;
  ReferenceCounts counts = {0, 0};
  if (!ReferenceSort(method->code, redone.after.data(), size, &counts)) {
    Fail("the reference cannot sort", method->code, "");
  }
  redone.assignments = counts.assignments;
  redone.comparisons = counts.comparisons;
  std::vector<std::int32_t> expected = redone.before;
  std::sort(expected.begin(), expected.end());
  if (redone.after != expected) {
    Fail("the reference did not sort its array into a permutation of it", method->code, "");
  }
  return done->emplace(key, redone).first->second;
}

// What one piece must produce.
struct Outcome {
  std::string entry;  // the message, or a result line up to its elapsed time
  bool result;
  std::string echo;      // console text of a result line with "pri"
  std::string progress;  // status lines the driver may show for the piece, "" separated
  std::string sorting;
};

std::string StatusLabel(const char* label) {
  return std::string(label, std::strcspn(label, ";"));
}

std::string ArrayText(const std::vector<std::int32_t>& values) {
  std::string text = "\nArray:\n";
  char number[16];
  for (std::int32_t value : values) {
    std::snprintf(number, sizeof number, "%d - ", value);
    text += number;
  }
  return text + "\n";
}

Outcome Expect(const Piece& piece, const Controls* controls, std::map<RedoneKey, Redone>* done) {
  Outcome outcome = {"", false, "", "", ""};
  const int n = piece.lineNumber;
  std::size_t at = 0;
  std::string sizeText;
  if (!NextField(piece.text, &at, ";", &sizeText)) {
    outcome.entry =
        Format("Line Invalid: %d; error: \"No value\"; Expected size of array in first argument!\n",
               n, "");
    return outcome;
  }
  const std::int32_t size = ReadSize(sizeText);
  const bool storage = size >= 1 && size <= controls->largestArray;

  std::string arrangementText;
  if (!NextField(piece.text, &at, ";", &arrangementText)) {
    outcome.entry = Format(
        "Line Invalid: %d; error: \"No value\"; Expected type of array in second argument!\n", n,
        "");
    return outcome;
  }
  const ArrangementRule* arrangement = nullptr;
  for (const ArrangementRule& rule : kArrangementRules) {
    if (arrangementText == rule.code) {
      arrangement = &rule;
    }
  }
  if (arrangement == nullptr) {
    outcome.entry =
        Format("Line Invalid: %d; error: \"%s\"; Expected type of array in second argument!\n", n,
               arrangementText);
    return outcome;
  }
  char status[200];
  if (storage) {
    std::snprintf(status, sizeof status, "line %d: generating %s, %d elements", n,
                  StatusLabel(arrangement->label).c_str(), size);
    outcome.progress = status;
  }

  std::string printText;
  if (!NextField(piece.text, &at, ";", &printText)) {
    outcome.entry = Format(
        "Line Invalid: %d; error: \"No value\";Expected pri(print) or npr(not print) in third "
        "argument!\n",
        n, "");
    return outcome;
  }
  if (printText != "pri" && printText != "npr") {
    outcome.entry = Format(
        "Line Invalid: %d; Expected pri(print) or npr(not print) in third argument!\n", n, "");
    return outcome;
  }

  std::string methodText;
  if (!NextField(piece.text, &at, "\n", &methodText)) {
    outcome.entry = Format(
        "Line Invalid: %d; error: \"No value\"; Expected symbol of ordenation method in last "
        "argument!\n",
        n, "");
    return outcome;
  }
  const MethodRule* method = nullptr;
  for (const MethodRule& rule : kMethodRules) {
    if (methodText == rule.code) {
      method = &rule;
    }
  }
  if (method == nullptr) {
    outcome.entry = Format(
        "Line Invalid: %d; error: \"%s\"; Expected symbol of ordenation method in last "
        "argument!\n",
        n, methodText);
    return outcome;
  }

  // The size is judged last.
  if (size == 0) {
    outcome.entry =
        Format("Line Invalid: %d; error: \"%s\"; Expected size of array in first argument!\n", n,
               sizeText);
    return outcome;
  }
  if (!storage) {
    outcome.entry =
        Format("Line Invalid: %d; error: \"%s\"; Not enough memory for this size of array!\n", n,
               sizeText);
    return outcome;
  }

  const Redone& redone = Redo(done, method, arrangement, size);
  outcome.entry = ResultLineBeforeTime(method->label, arrangement->label, size,
                                       static_cast<long long>(redone.assignments),
                                       static_cast<long long>(redone.comparisons));
  outcome.result = true;
  if (printText == "pri") {
    outcome.echo =
        std::string(method->title) + "\n" + ArrayText(redone.before) + ArrayText(redone.after);
  }
  std::snprintf(status, sizeof status, "line %d: %s %s, %d elements", n,
                StatusLabel(method->label).c_str(), StatusLabel(arrangement->label).c_str(), size);
  outcome.sorting = status;
  return outcome;
}

// An elapsed time as the result line's format, "%10.6lf;\n", writes it: blanks, digits, a point,
// six digits.
bool SkipElapsed(const std::string& log, std::size_t* at) {
  std::size_t k = *at;
  while (k < log.size() && log[k] == ' ') {
    ++k;
  }
  const std::size_t digits = k;
  while (k < log.size() && std::isdigit(static_cast<unsigned char>(log[k]))) {
    ++k;
  }
  if (k == digits || k >= log.size() || log[k] != '.') {
    return false;
  }
  ++k;
  for (int d = 0; d < 6; ++d, ++k) {
    if (k >= log.size() || !std::isdigit(static_cast<unsigned char>(log[k]))) {
      return false;
    }
  }
  if (k - *at < 10 || log.compare(k, 2, ";\n") != 0) {
    return false;
  }
  *at = k + 2;
  return true;
}

// True when text at at starts with expected, or (cut) ends within it.
bool Matches(const std::string& text, std::size_t at, const std::string& expected, bool cut) {
  const std::size_t length = std::min(expected.size(), text.size() - at);
  return text.compare(at, length, expected, 0, length) == 0 && (cut || length == expected.size());
}

// Compares the log with the expected entries one by one. A log cut short (its writes
// failed) must still be a beginning of the expected log.
void CheckLog(const std::string& log, const std::vector<Outcome>& outcomes, bool cut) {
  std::size_t at = 0;
  if (!Matches(log, at, "log.txt\n", cut)) {
    Fail("the log does not start with log.txt", "", log);
  }
  at = std::min(log.size(), std::strlen("log.txt\n"));
  for (std::size_t k = 0; k < outcomes.size(); ++k) {
    const Outcome& outcome = outcomes[k];
    if (at >= log.size()) {
      if (cut) {
        return;
      }
      Fail("the log holds fewer entries than the script has pieces",
           "missing from entry " + std::to_string(k + 1) + ":\n" + outcome.entry, log);
    }
    if (!Matches(log, at, outcome.entry, cut)) {
      Fail("a log entry differs from the one its script piece must give",
           "entry " + std::to_string(k + 1) + ", expected:\n" + outcome.entry +
               (outcome.result ? "<elapsed time>;\n" : "") + "got:\n" +
               log.substr(at, log.find('\n', at) - at + 1),
           log);
    }
    at += outcome.entry.size();
    if (outcome.result) {
      std::size_t after = at;
      if (SkipElapsed(log, &after)) {
        at = after;
      } else if (cut && log.find('\n', at) == std::string::npos) {
        return;
      } else {
        Fail("a result line's elapsed time is not in its layout", "entry " + std::to_string(k + 1),
             log);
      }
    }
  }
  if (at < log.size()) {
    Fail("the log holds more entries than the script has pieces", log.substr(at), log);
  }
}

// Every status line begins by erasing the line; the line must be erased at the end, and each
// status must belong to a piece, in script order.
void CheckProgress(const std::string& progress, const std::vector<Outcome>& outcomes) {
  std::vector<std::string> allowed;
  for (const Outcome& outcome : outcomes) {
    for (const std::string* status : {&outcome.progress, &outcome.sorting}) {
      if (!status->empty()) {
        allowed.push_back(*status);
      }
    }
  }
  const std::size_t eraseLength = std::strlen(kErase);
  std::size_t next = 0;
  std::size_t at = 0;
  while (at < progress.size()) {
    if (progress.compare(at, eraseLength, kErase) != 0) {
      Fail("progress output that does not start by erasing the line", progress, "");
    }
    at += eraseLength;
    const std::size_t end = std::min(progress.find(kErase, at), progress.size());
    const std::string status = progress.substr(at, end - at);
    if (!status.empty()) {
      while (next < allowed.size() && allowed[next] != status) {
        ++next;
      }
      if (next == allowed.size()) {
        Fail("a progress line for no piece, or out of order", status, "");
      }
      ++next;
      if (end == progress.size()) {
        Fail("the progress line is left standing at the end", status, "");
      }
    }
    at = end;
  }
}

// A log that accepts every write before number failAt and refuses that one and all later ones,
// as a full disk does.
struct FailingLog {
  std::string received;
  int writes;
  int failAt;
  int failedAt;  // the first refused write, 0 while none
  std::FILE* progress;
  long progressAtFailure;  // how much of the progress line was written by then
};

ssize_t WriteLog(void* cookie, const char* buffer, std::size_t size) {
  FailingLog* log = static_cast<FailingLog*>(cookie);
  ++log->writes;
  if (log->failAt != 0 && log->writes >= log->failAt) {
    if (log->failedAt == 0) {
      log->failedAt = log->writes;
      log->progressAtFailure = log->progress != nullptr ? std::ftell(log->progress) : 0;
    }
    return -1;
  }
  log->received.append(buffer, size);
  return static_cast<ssize_t>(size);
}

int CloseLog(void*) {
  return 0;
}

std::string ReadAll(int fd) {
  std::string text;
  char buffer[65536];
  lseek(fd, 0, SEEK_SET);
  for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) > 0;) {
    text.append(buffer, static_cast<std::size_t>(got));
  }
  return text;
}

bool EndsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() &&
         text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Controls controls = ReadControls(data, size);
  const std::size_t scriptSize = size >= 2 ? size - 2 : size;

  // A read-only memory stream never writes to the buffer, and an empty one reads as its end.
  std::FILE* script = fmemopen(const_cast<std::uint8_t*>(data), scriptSize, "r");
  char* progress = nullptr;
  std::size_t progressSize = 0;
  std::FILE* progressStream =
      controls.progress ? open_memstream(&progress, &progressSize) : nullptr;
  FailingLog log = {"", 0, controls.failAt, 0, progressStream, 0};
  const cookie_io_functions_t logFunctions = {nullptr, WriteLog, nullptr, CloseLog};
  std::FILE* logStream = fopencookie(&log, "w", logFunctions);
  // The console (the "pri" echo and the run's messages) goes to a memory file for the check.
  std::fflush(stdout);
  const int console = memfd_create("console", 0);
  const int savedStdout = dup(STDOUT_FILENO);
  if (script == nullptr || logStream == nullptr ||
      (controls.progress && progressStream == nullptr) || console < 0 || savedStdout < 0 ||
      dup2(console, STDOUT_FILENO) < 0) {
    std::abort();
  }

  const RunOptions options = {progressStream, controls.largestArray, {false, 0, FixedClock}};
  const int status = RunBenchmark(script, logStream, &options);
  const int writesDuringRun = log.writes;
  const bool failedDuringRun = log.failedAt != 0;

  std::fflush(stdout);
  dup2(savedStdout, STDOUT_FILENO);
  close(savedStdout);
  const std::string consoleText = ReadAll(console);
  close(console);
  std::fclose(script);
  std::fclose(logStream);
  std::string progressText;
  if (progressStream != nullptr) {
    std::fclose(progressStream);
    progressText.assign(progress, progressSize);
    std::free(progress);
  }
  const bool cut = log.failedAt != 0;

  const std::vector<Piece> pieces = SplitPieces(data, scriptSize);
  // The header is cut at its line end and compared as a C string.
  std::string header = pieces.empty() ? "" : pieces[0].text;
  header = header.substr(0, header.find('\n'));
  if (header != kHeader) {
    if (status != 1 || !Matches(log.received, 0, "File Invalid\n", cut) ||
        (!cut && log.received != "File Invalid\n") || consoleText != "File Invalid\n") {
      Fail("a bad header not reported as File Invalid with status 1", consoleText, log.received);
    }
    return 0;
  }

  std::map<RedoneKey, Redone> done;
  std::vector<Outcome> outcomes;
  std::string echo;
  for (std::size_t k = 1; k < pieces.size(); ++k) {
    outcomes.push_back(Expect(pieces[k], &controls, &done));
    echo += outcomes.back().echo;
  }
  CheckLog(log.received, outcomes, cut);
  if (controls.progress) {
    CheckProgress(progressText, outcomes);
  }
  if (!failedDuringRun) {
    if (status != 0) {
      Fail("a script with a good header did not end with status 0", std::to_string(status),
           log.received);
    }
    if (consoleText != echo) {
      Fail("the console differs from the echo of the pri lines", consoleText, log.received);
    }
  } else if (SORTBENCH_FUZZ_WRITE_FAILURES) {
    // After the failed write nothing may start: no generation, no sort, no further write.
    const std::string later = progressText.substr(
        std::min(progressText.size(), static_cast<std::size_t>(log.progressAtFailure)));
    bool started = false;
    for (std::size_t at = later.find(kErase); at != std::string::npos;
         at = later.find(kErase, at)) {
      at += std::strlen(kErase);
      started =
          started || (at < later.size() && later.compare(at, std::strlen(kErase), kErase) != 0);
    }
    if (status != 1 || !EndsWith(consoleText, "File can't be written\n") ||
        writesDuringRun != log.failedAt || started) {
      Fail("a failed log write did not end the run with File can't be written and status 1",
           "status " + std::to_string(status) + ", writes " + std::to_string(writesDuringRun) +
               ", failed at " + std::to_string(log.failedAt) + "\nconsole:\n" + consoleText +
               "\nprogress after the failure:\n" + later,
           log.received);
    }
  }
  return 0;
}
