// libFuzzer target: runs any byte string as a script through the driver, with arrays kept
// small through largestArray so that the parsing is exercised at full speed.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "main.h"

namespace {

// Above 20 elements the iterative quicksort partitions and from 22 on sorted arrays repeat
// values, so larger arrays add no paths; they only cost time, since every comparison in the
// sorts is traced for coverage (2000 elements run ten times fewer inputs a second).
constexpr std::int32_t kLargestArray = 256;
constexpr std::size_t kLineBufferSize = 8192;
constexpr char kHeader[] = "SortingInput.dat";
constexpr std::size_t kHeaderLength = sizeof kHeader - 1;

[[noreturn]] void Fail(const char* what, const char* log, std::size_t logSize) {
  std::fprintf(stderr, "invariant broken: %s\nlog:\n%.*s\n", what, static_cast<int>(logSize), log);
  std::abort();
}

// The header rule restated from the user's side: the first line is "SortingInput.dat",
// where a NUL byte ends the line's text as it ends a C string.
bool HeaderAccepted(const std::uint8_t* data, std::size_t size) {
  if (size < kHeaderLength || std::memcmp(data, kHeader, kHeaderLength) != 0) {
    return false;
  }
  return size == kHeaderLength || data[kHeaderLength] == '\n' || data[kHeaderLength] == '\0';
}

// Where the piece that fgets reads from position at ends: after a line end, or after
// kLineBufferSize - 1 bytes, or at the end of the data.
std::size_t PieceEnd(const std::uint8_t* data, std::size_t size, std::size_t at) {
  const std::size_t limit = at + kLineBufferSize - 1 < size ? at + kLineBufferSize - 1 : size;
  const void* newline = std::memchr(data + at, '\n', limit - at);
  return newline != nullptr ? static_cast<const std::uint8_t*>(newline) - data + 1 : limit;
}

bool StartsWith(const char* text, std::size_t length, const char* prefix) {
  const std::size_t prefixLength = std::strlen(prefix);
  return length >= prefixLength && std::memcmp(text, prefix, prefixLength) == 0;
}

// Every log line after the first is an entry for one script piece, or the rest of a message
// whose quoted arrangement carried the piece's line end.
std::size_t CountEntries(const char* log, std::size_t size) {
  const char* const kEntryStarts[] = {"Line Invalid: ", "Quicksort;", "QuicksortO;", "Heapsort;",
                                      "HeapsortO;",     "Mergesort;", "MergesortO;"};
  std::size_t entries = 0;
  std::size_t at = std::strlen("log.txt\n");
  while (at < size) {
    const char* line = log + at;
    const void* newline = std::memchr(line, '\n', size - at);
    if (newline == nullptr) {
      Fail("log line without line end", log, size);
    }
    const std::size_t length = static_cast<const char*>(newline) - line;
    bool entry = false;
    for (const char* start : kEntryStarts) {
      entry = entry || StartsWith(line, length, start);
    }
    if (entry) {
      ++entries;
    } else if (!StartsWith(line, length, "\"; Expected type of array in second argument!")) {
      Fail("unexpected log line", log, size);
    }
    at += length + 1;
  }
  return entries;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The echo of "pri" lines goes to standard output; writing it out would only slow the runs.
  if (std::freopen("/dev/null", "w", stdout) == nullptr) {
    std::abort();
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A read-only memory stream never writes to the buffer, and an empty one reads as its end.
  std::FILE* script = fmemopen(const_cast<std::uint8_t*>(data), size, "r");
  char* log = nullptr;
  std::size_t logSize = 0;
  std::FILE* logStream = open_memstream(&log, &logSize);
  if (script == nullptr || logStream == nullptr) {
    std::abort();
  }
  const RunOptions options = {nullptr, kLargestArray};
  const int status = RunBenchmark(script, logStream, &options);
  std::fclose(script);
  std::fclose(logStream);

  if (status != 0 && status != 1) {
    Fail("exit status other than 0 or 1", log, logSize);
  }
  if (HeaderAccepted(data, size)) {
    if (status != 0 || !StartsWith(log, logSize, "log.txt\n")) {
      Fail("good header but no log header or a failing status", log, logSize);
    }
    std::size_t pieces = 0;
    for (std::size_t at = PieceEnd(data, size, 0); at < size; at = PieceEnd(data, size, at)) {
      ++pieces;
    }
    if (CountEntries(log, logSize) != pieces) {
      Fail("log entries do not match the script's lines one to one", log, logSize);
    }
  } else if (status != 1 || logSize != std::strlen("File Invalid\n") ||
             std::memcmp(log, "File Invalid\n", logSize) != 0) {
    Fail("bad header not reported as File Invalid", log, logSize);
  }
  std::free(log);
  return 0;
}
