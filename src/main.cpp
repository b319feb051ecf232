#include "main.h"

#include <sys/stat.h>

#include <cctype>
#include <cstdarg>
#include <cstring>
#include <iterator>

#include "Arrangements.h"
#include "Array.h"
#include "LogFormat.h"
#include "Seeds.h"
#include "SortHarness.h"
#include "StopWatch.h"

namespace {

constexpr int kLineBufferSize = 8192;
// RunLine's value when the run goes on with the next line; any other value is an exit status.
constexpr int kGoOn = -1;
// From this size on, making an array (releasing the old storage, taking the new, generating)
// takes a tenth of a millisecond or more, and writing out the waiting messages first, about a
// microsecond, is lost in it. For small arrays the write would be a large part of the step, and
// of a script of many small lines.
constexpr std::int32_t kLongStepSize = 1 << 16;

// The status line on a terminal. It is on screen only while a step that may take long runs,
// so it never mixes with the echo or a message.
struct Progress {
  std::FILE* stream;  // nullptr: no status line
  std::FILE* script;
  long scriptSize;  // 0 when unknown
};

// What the driver carries from line to line.
struct Run {
  std::FILE* script;
  std::FILE* log;
  const RunOptions* options;
  Progress progress;
  Array array;
  int lineNumber;
  const Shard* shard;  // nullptr: every line
};

// One script line's request, filled field by field.
struct Request {
  const char* sizeText;
  std::int32_t size;
  const Arrangement* arrangement;
  bool echo;
  const Method* method;
  const char* quoted;  // the field a rejection quotes
};

// Why a line is rejected, in the order the line is checked.
enum Rejection {
  kNoSize,
  kNoArrangement,
  kUnknownArrangement,
  kNoPrintFlag,
  kUnknownPrintFlag,
  kNoMethod,
  kUnknownMethod,
  kBadSize,
  kNoStorage,
  kAccepted,
  // Not the line's fault: what was logged before it could not be written out.
  kLogUnwritable
};

// The log line of each rejection, formatted with the line number and the quoted field (the
// formats without "%s" ignore it). Tools that read logs match these texts, so they stay as
// they are, down to the blank missing after kNoPrintFlag's "No value".
constexpr const char* kRejectionFormats[] = {
    "Line Invalid: %d; error: \"No value\"; Expected size of array in first argument!\n",
    "Line Invalid: %d; error: \"No value\"; Expected type of array in second argument!\n",
    "Line Invalid: %d; error: \"%s\"; Expected type of array in second argument!\n",
    "Line Invalid: %d; error: \"No value\";Expected pri(print) or npr(not print) in third "
    "argument!\n",
    "Line Invalid: %d; Expected pri(print) or npr(not print) in third argument!\n",
    "Line Invalid: %d; error: \"No value\"; Expected symbol of ordenation method in last "
    "argument!\n",
    "Line Invalid: %d; error: \"%s\"; Expected symbol of ordenation method in last argument!\n",
    "Line Invalid: %d; error: \"%s\"; Expected size of array in first argument!\n",
    "Line Invalid: %d; error: \"%s\"; Not enough memory for this size of array!\n",
};
static_assert(std::size(kRejectionFormats) == kAccepted);

// Writes to the log; false when the write failed.
__attribute__((format(printf, 2, 3))) bool WriteLog(std::FILE* log, const char* format, ...) {
  std::va_list arguments;
  va_start(arguments, format);
  const int written = std::vfprintf(log, format, arguments);
  va_end(arguments);
  return written >= 0 && std::ferror(log) == 0;
}

bool FlushLog(std::FILE* log) {
  return std::fflush(log) == 0;
}

// A log that cannot be written ends the run at once: every further result would be lost.
int StopForLog() {
  std::printf("File can't be written\n");
  return kExitFailure;
}

long ScriptSize(std::FILE* script) {
  struct stat status;
  const int fd = fileno(script);
  if (fd < 0 || fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    return 0;
  }
  return static_cast<long>(status.st_size);
}

void ShowProgress(const Progress* progress, int lineNumber, const char* what, const char* label,
                  std::int32_t size) {
  // How far the run is, from the bytes read so far: no second pass over the script.
  char share[48] = "";
  const long read = progress->scriptSize > 0 ? std::ftell(progress->script) : -1;
  if (read >= 0) {
    std::snprintf(share, sizeof share, ", %ld%% of in.txt read",
                  read < progress->scriptSize ? read * 100 / progress->scriptSize : 100);
  }
  // Labels end in ';', which reads badly in a status line. One write, so that the terminal
  // never shows half a line.
  const int whatLength = static_cast<int>(std::strcspn(what, ";"));
  const int labelLength = static_cast<int>(std::strcspn(label, ";"));
  std::fprintf(progress->stream, "\r\033[Kline %d: %.*s %.*s, %d elements%s", lineNumber,
               whatLength, what, labelLength, label, size, share);
  std::fflush(progress->stream);
}

// Runs a step that may take long with the status line on screen, and erases the line as
// soon as the step is done.
template <typename Step>
void WithProgress(const Progress* progress, int lineNumber, const char* what, const char* label,
                  std::int32_t size, Step step) {
  if (progress->stream == nullptr) {
    step();
    return;
  }
  ShowProgress(progress, lineNumber, what, label, size);
  step();
  std::fprintf(progress->stream, "\r\033[K");
  std::fflush(progress->stream);
}

// Storage for size elements, the current block when it fits (see ReuseOrAllocate). Returns
// false, leaving an empty array for the rest of the line, when the size is invalid or the
// storage cannot be obtained.
bool TakeStorage(Array* array, std::int32_t size, std::int32_t largestArray) {
  if (size < 1 || size > largestArray) {
    FreeArray(array);
    return false;
  }
  ReuseOrAllocate(array, size);
  if (array->items == nullptr) {
    array->count = 0;
    return false;
  }
  return true;
}

void Generate(Run* run, const Request* request) {
  Array* array = &run->array;
  if (array->count == 0) {
    return;
  }
  const unsigned seed = SeedForLine(&run->options->seeds, run->lineNumber);
  WithProgress(
      &run->progress, run->lineNumber, "generating", request->arrangement->label, request->size,
      [array, request, seed] { request->arrangement->generate(array, array->count, seed); });
}

bool ParsePrintFlag(const char* text, bool* echo) {
  if (std::strcmp(text, "pri") == 0) {
    *echo = true;
    return true;
  }
  if (std::strcmp(text, "npr") == 0) {
    *echo = false;
    return true;
  }
  return false;
}

// Reads the line's fields as strtok splits them: fields 1 to 3 end at a run of ';' (a field
// that ends the line keeps its newline), the method is the rest up to the newline. The
// storage is taken and the array generated as soon as their fields are read, so the
// generators run for a line whatever its later fields hold. The size itself is judged last:
// a line that fails at an earlier field gets that field's message.
Rejection TakeRequest(Run* run, char* line, Request* request) {
  char* save = nullptr;
  request->sizeText = strtok_r(line, ";", &save);
  if (request->sizeText == nullptr) {
    return kNoSize;
  }
  request->size = ParseSize(request->sizeText);
  // Everything logged so far reaches the file before a long step, so that an interrupt keeps
  // it; messages are not flushed one by one, and the previous lines' may still wait.
  if (request->size >= kLongStepSize && !FlushLog(run->log)) {
    return kLogUnwritable;
  }
  const bool stored = TakeStorage(&run->array, request->size, run->options->largestArray);

  const char* arrangementText = strtok_r(nullptr, ";", &save);
  if (arrangementText == nullptr) {
    return kNoArrangement;
  }
  request->arrangement = FindArrangement(arrangementText);
  if (request->arrangement == nullptr) {
    request->quoted = arrangementText;
    return kUnknownArrangement;
  }
  Generate(run, request);

  const char* printText = strtok_r(nullptr, ";", &save);
  if (printText == nullptr) {
    return kNoPrintFlag;
  }
  if (!ParsePrintFlag(printText, &request->echo)) {
    return kUnknownPrintFlag;
  }

  const char* methodText = strtok_r(nullptr, "\n", &save);
  if (methodText == nullptr) {
    return kNoMethod;
  }
  request->method = FindMethod(methodText);
  if (request->method == nullptr) {
    request->quoted = methodText;
    return kUnknownMethod;
  }

  request->quoted = request->sizeText;
  if (request->size == 0) {
    return kBadSize;
  }
  return stored ? kAccepted : kNoStorage;
}

int LogRejection(const Run* run, Rejection rejection, const char* quoted) {
  return WriteLog(run->log, kRejectionFormats[rejection], run->lineNumber, quoted) ? kGoOn
                                                                                   : StopForLog();
}

// A sort that cannot get its storage ends the run; the log says why it ends there.
int StopForSortStorage(const Run* run) {
  std::printf("Not enough memory to sort\n");
  if (!WriteLog(run->log, "Not enough memory to sort\n") || !FlushLog(run->log)) {
    return StopForLog();
  }
  return kExitFailure;
}

// Logs the result line, then checks the order.
int LogResult(Run* run, const Request* request, std::int64_t assignments, std::int64_t comparisons,
              double elapsed) {
  if (!WriteLog(run->log, kResultLineFormat, request->method->label, request->arrangement->label,
                request->size, static_cast<long long>(assignments),
                static_cast<long long>(comparisons), elapsed)) {
    return StopForLog();
  }
  const int position = IsSorted(&run->array);
  if (position != -1) {
    if (!WriteLog(run->log, "internal error - vector not sorted - position %d\n", position) ||
        !FlushLog(run->log)) {
      return StopForLog();
    }
    return kExitUnsorted;
  }
  return FlushLog(run->log) ? kGoOn : StopForLog();
}

// Echo, timed sort, echo, result, check.
int RunRequest(Run* run, const Request* request) {
  Array* array = &run->array;
  const Method* method = request->method;
  // Everything logged so far reaches the file before the echo and the sort, either of which
  // may run for long or be interrupted.
  if (!FlushLog(run->log)) {
    return StopForLog();
  }
  if (request->echo) {
    std::printf("%s\n", method->title);
    Print(array);
    std::fflush(stdout);
  }

  std::int64_t assignments = 0;
  std::int64_t comparisons = 0;
  StopWatch watch;
  bool sorted = false;
  WithProgress(&run->progress, run->lineNumber, method->label, request->arrangement->label,
               request->size, [&] {
                 StartTimer(&watch);
                 sorted = method->trySort(array, &assignments, &comparisons);
                 StopTimer(&watch);
               });
  if (!sorted) {
    return StopForSortStorage(run);
  }
  if (request->echo) {
    Print(array);
  }
  return LogResult(run, request, assignments, comparisons,
                   static_cast<double>(GetElapsedTime(&watch)));
}

// Runs one script line. Returns kGoOn, or the exit status that ends the run.
int RunLine(Run* run, char* line) {
  Request request = {};
  const Rejection rejection = TakeRequest(run, line, &request);
  if (rejection == kLogUnwritable) {
    return StopForLog();
  }
  if (rejection != kAccepted) {
    return LogRejection(run, rejection, request.quoted);
  }
  return RunRequest(run, &request);
}

// The first line must be exactly "SortingInput.dat", without even a carriage return.
int CheckHeader(const Run* run) {
  char line[kLineBufferSize];
  if (std::fgets(line, kLineBufferSize, run->script) != nullptr) {
    line[std::strcspn(line, "\n")] = '\0';
    if (std::strcmp(line, "SortingInput.dat") == 0) {
      return WriteLog(run->log, "log.txt\n") ? kGoOn : StopForLog();
    }
  }
  const bool logged = WriteLog(run->log, "File Invalid\n");
  std::printf("File Invalid\n");
  return logged ? kExitFailure : StopForLog();
}

// Retrying a failing read would never end.
int StopForRead(const Run* run) {
  const bool logged = WriteLog(run->log, "File can't be read\n");
  std::printf("File can't be read\n");
  return logged ? kExitFailure : StopForLog();
}

int RunLines(Run* run) {
  char line[kLineBufferSize];
  // Every read attempt counts as a line, the one that meets the end included, so a line's
  // number is its physical number (a piece's, for lines longer than the buffer).
  while (!std::feof(run->script)) {
    const bool read = std::fgets(line, kLineBufferSize, run->script) != nullptr;
    ++run->lineNumber;
    if (read && run->shard != nullptr && run->lineNumber % run->shard->count != run->shard->index) {
      continue;
    }
    if (read) {
      const int status = RunLine(run, line);
      if (status != kGoOn) {
        return status;
      }
    } else if (std::ferror(run->script)) {
      return StopForRead(run);
    }
  }
  return kExitSuccess;
}

}  // namespace

std::int32_t ParseSize(const char* text) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  while (std::isspace(*p)) {
    ++p;
  }
  bool negative = false;
  if (*p == '+' || *p == '-') {
    negative = *p == '-';
    ++p;
  }
  // Saturates instead of wrapping, so that an over-long digit string stays out of range.
  std::int64_t value = 0;
  while (std::isdigit(*p)) {
    if (value <= kLargestSize) {
      value = value * 10 + (*p - '0');
    }
    ++p;
  }
  if (negative || value < 1 || value > kLargestSize) {
    return 0;
  }
  return static_cast<std::int32_t>(value);
}

int RunBenchmark(std::FILE* script, std::FILE* log, const RunOptions* options) {
  return RunShard(script, log, options, nullptr);
}

int RunShard(std::FILE* script, std::FILE* log, const RunOptions* options, Shard* shard) {
  Run run = {};
  run.shard = shard;
  run.script = script;
  run.log = log;
  run.options = options;
  run.progress = {options->progress, script, options->progress != nullptr ? ScriptSize(script) : 0};
  run.lineNumber = 1;
  Allocate(&run.array, 1);
  int status = CheckHeader(&run);
  if (status == kGoOn) {
    status = RunLines(&run);
  }
  if (shard != nullptr) {
    shard->lastLine = run.lineNumber;
  }
  FreeArray(&run.array);
  return status;
}

int CloseLog(std::FILE* log, int status) {
  const bool reported = std::ferror(log) != 0;
  if (std::fclose(log) != 0 && !reported) {
    return StopForLog();
  }
  return status;
}
