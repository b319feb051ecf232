// The benchmark driver: reads the script, runs one experiment per line, writes the log.
#ifndef SORTBENCH_MAIN_H
#define SORTBENCH_MAIN_H

#include <cstdint>
#include <cstdio>

// Parses a size with atoi's grammar (leading white space, optional sign, digits; anything
// else ends the number). Returns the value, or 0 when it lies outside 1..2147483647.
std::int32_t ParseSize(const char* text);

struct RunOptions {
  // Gets one updating status line while an experiment runs; nullptr for none.
  std::FILE* progress;
  // Sizes above this are treated like arrays whose storage cannot be obtained. The program
  // allows every valid size; harnesses that must stay fast set less.
  std::int32_t largestArray;
};

// Checks the header and runs every line of script, writing to log. Returns the exit status:
// 0 when the whole script ran, 1 for a bad header or a read error, 4 when a sort left its
// array unsorted. Neither file is closed.
int RunBenchmark(std::FILE* script, std::FILE* log, const RunOptions* options);

#endif
