#include "main.h"

#include <unistd.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "Array.h"
#include "Sort.h"
#include "StopWatch.h"

namespace {

constexpr int kLineBufferSize = 8192;

// The status line lives on a terminal only; it is erased before anything else is written
// to the console so that the two never mix.
void ShowProgress(std::FILE* progress, int lineNumber, const char* what, const char* label,
                  std::int32_t size) {
  if (progress == nullptr) {
    return;
  }
  // Labels end in ';', which reads badly in a status line.
  const int whatLength = static_cast<int>(std::strcspn(what, ";"));
  const int labelLength = static_cast<int>(std::strcspn(label, ";"));
  std::fprintf(progress, "\r\033[Kline %d: %.*s %.*s, %d elements", lineNumber, whatLength, what,
               labelLength, label, size);
  std::fflush(progress);
}

void ClearProgress(std::FILE* progress) {
  if (progress == nullptr) {
    return;
  }
  std::fprintf(progress, "\r\033[K");
  std::fflush(progress);
}

// Storage for size elements, the current block when it fits (see ReuseOrAllocate). An invalid
// size, or storage that cannot be obtained, leaves an empty array for the rest of the line.
void Recreate(Array* array, std::int32_t size, std::int32_t largestArray) {
  if (size > largestArray) {
    FreeArray(array);
    return;
  }
  ReuseOrAllocate(array, size);
  if (array->items == nullptr) {
    array->count = 0;
  }
}

// Runs one script line. Returns -1 to go on, or the exit status that ends the run.
int RunLine(char* line, int lineNumber, Array* array, std::FILE* log, const RunOptions* options) {
  std::FILE* progress = options->progress;
  std::int64_t assignments = 0;
  std::int64_t comparisons = 0;
  char* save = nullptr;

  const char* sizeText = strtok_r(line, ";", &save);
  if (sizeText == nullptr) {
    std::fprintf(log,
                 "Line Invalid: %d; error: \"No value\"; Expected size of array in first "
                 "argument!\n",
                 lineNumber);
    return -1;
  }
  const std::int32_t size = ParseSize(sizeText);
  Recreate(array, size, options->largestArray);
  const bool outOfMemory = size > 0 && array->items == nullptr;

  const char* arrangementText = strtok_r(nullptr, ";", &save);
  if (arrangementText == nullptr) {
    std::fprintf(log,
                 "Line Invalid: %d; error: \"No value\"; Expected type of array in second "
                 "argument!\n",
                 lineNumber);
    return -1;
  }
  const Arrangement* arrangement = FindArrangement(arrangementText);
  if (arrangement == nullptr) {
    std::fprintf(log,
                 "Line Invalid: %d; error: \"%s\"; Expected type of array in second argument!\n",
                 lineNumber, arrangementText);
    return -1;
  }
  if (array->count > 0) {
    ShowProgress(progress, lineNumber, "generating", arrangement->label, size);
    arrangement->generate(array, array->count);
  }

  const char* printText = strtok_r(nullptr, ";", &save);
  if (printText == nullptr) {
    ClearProgress(progress);
    std::fprintf(log,
                 "Line Invalid: %d; error: \"No value\";Expected pri(print) or npr(not print) in "
                 "third argument!\n",
                 lineNumber);
    return -1;
  }
  bool echo;
  if (std::strcmp(printText, "pri") == 0) {
    echo = true;
  } else if (std::strcmp(printText, "npr") == 0) {
    echo = false;
  } else {
    ClearProgress(progress);
    std::fprintf(log,
                 "Line Invalid: %d; Expected pri(print) or npr(not print) in third argument!\n",
                 lineNumber);
    return -1;
  }

  const char* methodText = strtok_r(nullptr, "\n", &save);
  if (methodText == nullptr) {
    ClearProgress(progress);
    std::fprintf(log,
                 "Line Invalid: %d; error: \"No value\"; Expected symbol of ordenation method in "
                 "last argument!\n",
                 lineNumber);
    return -1;
  }
  const Method* method = FindMethod(methodText);
  if (method == nullptr) {
    ClearProgress(progress);
    std::fprintf(log,
                 "Line Invalid: %d; error: \"%s\"; Expected symbol of ordenation method in last "
                 "argument!\n",
                 lineNumber, methodText);
    return -1;
  }

  if (size == 0) {
    std::fprintf(log,
                 "Line Invalid: %d; error: \"%s\"; Expected size of array in first argument!\n",
                 lineNumber, sizeText);
    return -1;
  }
  if (outOfMemory) {
    ClearProgress(progress);
    std::fprintf(log,
                 "Line Invalid: %d; error: \"%s\"; Not enough memory for this size of array!\n",
                 lineNumber, sizeText);
    return -1;
  }

  if (echo) {
    ClearProgress(progress);
    std::printf("%s\n", method->title);
    Print(array);
    std::fflush(stdout);
  }
  ShowProgress(progress, lineNumber, method->label, arrangement->label, size);
  // Everything written so far reaches the file before a sort that may run for long or be
  // interrupted.
  std::fflush(log);

  StopWatch watch;
  StartTimer(&watch);
  const bool sorted = method->trySort(array, &assignments, &comparisons);
  StopTimer(&watch);
  if (!sorted) {
    ClearProgress(progress);
    std::printf("Not enough memory to sort\n");
    return 1;
  }

  ClearProgress(progress);
  if (echo) {
    Print(array);
  }
  const double elapsed = static_cast<double>(GetElapsedTime(&watch));
  std::fprintf(log,
               "%-13s %-14s; %10d elements; Assignments: %10lld; Comparisons: %10lld; Elapsed "
               "time: %10.6lf;\n",
               method->label, arrangement->label, size, static_cast<long long>(assignments),
               static_cast<long long>(comparisons), elapsed);

  const int position = IsSorted(array);
  if (position != -1) {
    std::fprintf(log, "internal error - vector not sorted - position %d\n", position);
    return 4;
  }
  std::fflush(log);
  return -1;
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
  Array array;
  Allocate(&array, 1);
  char line[kLineBufferSize];

  if (std::fgets(line, kLineBufferSize, script) == nullptr ||
      (line[std::strcspn(line, "\n")] = '\0', std::strcmp(line, "SortingInput.dat") != 0)) {
    std::fprintf(log, "File Invalid\n");
    std::printf("File Invalid\n");
    FreeArray(&array);
    return 1;
  }
  std::fprintf(log, "log.txt\n");

  int status = 0;
  int lineNumber = 1;
  while (!std::feof(script)) {
    const bool read = std::fgets(line, kLineBufferSize, script) != nullptr;
    ++lineNumber;
    if (!read) {
      if (std::ferror(script)) {
        // Retrying a failing read would never end.
        std::fprintf(log, "File can't be read\n");
        std::printf("File can't be read\n");
        status = 1;
        break;
      }
      continue;
    }
    const int end = RunLine(line, lineNumber, &array, log, options);
    if (end >= 0) {
      status = end;
      break;
    }
  }
  FreeArray(&array);
  return status;
}

#ifndef SORTBENCH_NO_MAIN
int main() {
#ifdef __GLIBC__
  // Fixed thresholds: by default glibc raises the mmap threshold to the size of every mapping
  // it frees and then keeps up to twice that of freed heap memory, so the mergesort's smaller
  // scratch arrays stay resident beside its largest. Scratch of 8 MiB and more goes back to
  // the system when freed; the heap keeps at most 16 MiB it does not use.
  mallopt(M_MMAP_THRESHOLD, 8 * 1024 * 1024);
  mallopt(M_TRIM_THRESHOLD, 16 * 1024 * 1024);
#endif
  std::FILE* script = std::fopen("in.txt", "r");
  if (script == nullptr) {
    std::printf("File can't opened\n");
    return 1;
  }
  std::FILE* log = std::fopen("log.txt", "w");
  if (log == nullptr) {
    std::printf("File can't opened\n");
    std::fclose(script);
    return 1;
  }
  const RunOptions options = {isatty(STDERR_FILENO) ? stderr : nullptr, kLargestSize};
  const int status = RunBenchmark(script, log, &options);
  if (std::fclose(log) != 0) {
    std::printf("File can't be written\n");
    std::fclose(script);
    return 1;
  }
  std::fclose(script);
  return status;
}
#endif
