// The command line of sortbench-trace: reads the method and the array, traces the sort and
// writes the trace as JSON. A header of its own so that tests can run the program on any stream.
#ifndef SORTBENCH_TRACE_CLI_H
#define SORTBENCH_TRACE_CLI_H

#include <cstdint>
#include <cstdio>

#include "Array.h"

// The largest array sortbench-trace traces: some 10^5 events, what a page still plays smoothly.
constexpr int kLargestTrace = 4096;

// Exit statuses of sortbench-trace.
constexpr int kTraceUsage = 2;

// Parses a comma-separated list of 32-bit integers, 1 to kLargestTrace of them (each with as
// many leading zeros as it likes), into values, which it allocates. False, with nothing
// allocated, for anything else (empty items, blanks, a '+', signs without digits, values out
// of range), with *bad the position (from 0) of the first item that is no such integer, or -1
// when the list is too long.
bool ParseValues(const char* text, Array* values, std::int64_t* bad);

// The program: parses argv, traces, writes JSON to out and messages to err; returns the exit
// status (0, kTraceUsage for bad arguments, 1 when storage or the output fails).
int RunTrace(int argc, char** argv, std::FILE* out, std::FILE* err);

#endif
