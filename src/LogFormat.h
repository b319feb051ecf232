// The result line of log.txt, written once here: the driver formats it (LogResult, main.cpp)
// and the tests and fuzz targets read it (tests/test_util.h). The Python readers have their
// own copy of the layout (tools/sortbench_report), checked against the program's logs.
#ifndef SORTBENCH_LOG_FORMAT_H
#define SORTBENCH_LOG_FORMAT_H

// Method label, arrangement label (both with their ';'), size, assignments, comparisons, and
// the sort's elapsed time in seconds, with six decimals in ten columns.
// clang-format off
inline constexpr char kResultLineFormat[] =
    "%-13s %-14s; %10d elements; Assignments: %10lld; Comparisons: %10lld; Elapsed time: %10.6lf;\n";
// clang-format on

// What precedes the time: readers find the time by this tag.
inline constexpr char kElapsedTag[] = "Elapsed time: ";

#endif
