// The benchmark driver: reads the script, runs one experiment per line, writes the log.
#ifndef SORTBENCH_MAIN_H
#define SORTBENCH_MAIN_H

#include <cstdint>
#include <cstdio>

#include "Seeds.h"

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

// One shard of a run split by hand over processes or machines: only the request lines L with
// L mod count == index run, each with the seed it gets in the whole run, so that the shards'
// logs together hold the whole run's entries.
struct Shard {
  int index;
  int count;
  // Set by RunShard: the number of the last line read (the header is line 1), the same for
  // every shard of one script that ran to its end.
  int lastLine;
};

// RunBenchmark for one shard: lines outside it are read, counted and left alone.
int RunShard(std::FILE* script, std::FILE* log, const RunOptions* options, Shard* shard);

// Closes log and returns status, or kExitFailure with "File can't be written" on standard
// output when closing fails to write out what was still buffered (a write that failed earlier
// has been reported already, so status stands).
int CloseLog(std::FILE* log, int status);

#endif
