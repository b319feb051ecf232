// The benchmark driver: reads the script, runs one experiment per line, writes the log.
#ifndef SORTBENCH_MAIN_H
#define SORTBENCH_MAIN_H

#include <cstdint>
#include <cstdio>
#include <ctime>

// Exit statuses of the program and of RunBenchmark.
constexpr int kExitSuccess = 0;
// A file cannot be opened, read or written, the header is wrong, or storage for a sort
// cannot be obtained.
constexpr int kExitFailure = 1;
// The command line is wrong (nothing has been read or written).
constexpr int kExitUsage = 2;
// A sort left its array unsorted.
constexpr int kExitUnsorted = 4;

// Parses a size with atoi's grammar (leading white space, optional sign, digits; anything
// else ends the number). Returns the value, or 0 when it lies outside 1..2147483647.
std::int32_t ParseSize(const char* text);

// Where the random arrangements' seeds come from. With given, line L's generator gets
// LineSeed(seed, L): every line its own array, and the same arrays on every run and machine.
// Without, it gets the clock's second, as it always did: lines run within one second then
// share an array.
struct SeedSource {
  bool given;
  std::uint32_t seed;
  // The clock read when no seed is given; nullptr for time(). Harnesses fix it.
  std::time_t (*clock)();
};

// The seed of line lineNumber (the number its log entry shows, the header being 1) in a run with
// seed: seed + 2654435769 * lineNumber modulo 2^32, mixed by MurmurHash3's 32-bit finalizer,
// because glibc's generator starts nearby seeds on related draws.
unsigned LineSeed(std::uint32_t seed, int lineNumber);

// The seed the driver hands to the generator of line lineNumber.
unsigned SeedForLine(const SeedSource* source, int lineNumber);

// Reads the N of --seed N: decimal digits only, 0 to 4294967295. False for anything else
// (then *seed is unchanged).
bool ParseSeed(const char* text, std::uint32_t* seed);

struct RunOptions {
  // Gets one updating status line while an experiment runs; nullptr for none.
  std::FILE* progress;
  // Sizes above this are treated like arrays whose storage cannot be obtained. The program
  // allows every valid size; harnesses that must stay fast set less.
  std::int32_t largestArray;
  SeedSource seeds;
};

// Checks the header and runs every line of script, writing to log. Returns the exit status:
// kExitSuccess when the whole script ran; kExitFailure for a bad header, a read error,
// storage a sort cannot get, or a write to log that fails (then "File can't be written" is on
// standard output and no further sort has started); kExitUnsorted when a sort left its array
// unsorted. Neither file is closed.
int RunBenchmark(std::FILE* script, std::FILE* log, const RunOptions* options);

// Closes log and returns status, or kExitFailure with "File can't be written" on standard
// output when closing fails to write out what was still buffered (a write that failed earlier
// has been reported already, so status stands).
int CloseLog(std::FILE* log, int status);

#endif
