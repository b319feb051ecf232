// Runs the built sortbench on a script of the largest arrays, in a temporary directory, and
// checks every entry of its log.txt: all six methods at 1,100,000,000 sorted elements, the
// largest size (2147483647) sorted and random, and a bad method after a random arrangement of
// the largest size, which must be reported and let the next line run. Needs about 9 GB of
// memory and tens of minutes, so it is not part of the default test run.
//   sortbench_huge            the full run
//   sortbench_huge --quick    the same script at 1048576 and 2097151 elements (seconds)
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "test_util.h"

extern char** environ;

namespace {

struct Checks {
  int failed;
};

void Check(Checks* checks, bool ok, const std::string& what, long long got, long long expected) {
  if (!ok) {
    ++checks->failed;
    std::printf("FAILED: %s: got %lld, expected %lld\n", what.c_str(), got, expected);
  }
}

// MergeSort's assignments for lo..hi: every merge copies its range to the scratch and stores
// it back, and the ranges are halved as the sort halves them. Only the length matters, and
// halving gives at most two lengths per level, so this takes a few dozen steps.
std::int64_t MergeSortAssignments(std::int64_t length) {
  if (length < 2) {
    return 0;
  }
  const std::int64_t left = (length + 1) / 2;
  return MergeSortAssignments(left) + MergeSortAssignments(length - left) + 2 * length;
}

// MergeSortO makes ceil(log2 n) passes, each storing every element once.
std::int64_t MergeSortOAssignments(std::int64_t n) {
  return n * static_cast<std::int64_t>(std::bit_width(static_cast<std::uint64_t>(n - 1)));
}

// On ascending input every pair of runs in MergeSortO empties its left run first (ties take
// the left element), so a pass compares once per element of each full left run.
std::int64_t MergeSortOSortedComparisons(std::int64_t n) {
  std::int64_t total = 0;
  for (std::int64_t w = 1; w < n; w *= 2) {
    const std::int64_t pairs = (n - w + 2 * w - 1) / (2 * w);
    total += pairs * w;
  }
  return total;
}

// Quicksort on 0..n-1 without repeats: the median of three is the middle element, both scans
// stop there, and the range splits into the halves beside it. Each partition assigns 4 times
// (the pivot and one exchange) and compares 8 times for the median plus once per element it
// passes (length - 1). Ranges of one element are not partitioned, except the whole array.
struct Partitions {
  std::int64_t count;
  std::int64_t lengths;  // summed over every partition
};

Partitions QuickSortSortedPartitions(std::int64_t length) {
  Partitions total = {1, length};
  const std::int64_t left = (length - 1) / 2;
  for (std::int64_t part : {left, length - 1 - left}) {
    if (part >= 2) {
      const Partitions sub = QuickSortSortedPartitions(part);
      total.count += sub.count;
      total.lengths += sub.lengths;
    }
  }
  return total;
}

struct Entry {
  std::string text;  // the log line without its line end
  std::string method;
  std::string arrangement;
  long long size;
  long long assignments;
  long long comparisons;
  double seconds;
  bool result;
};

// A result line, taken apart and put together again with the program's layout, so that any
// change to the layout shows too (ParseResultLine).
Entry ParseEntry(const std::string& text) {
  ResultFields fields = {"", "", 0, 0, 0, 0.0};
  const bool result = ParseResultLine(text, &fields);
  return {text,
          fields.method,
          fields.arrangement,
          fields.size,
          fields.assignments,
          fields.comparisons,
          fields.seconds,
          result};
}

// What one script line must log. Counts of -1 are not checked against a fixed value.
struct Expected {
  const char* method;
  const char* arrangement;
  long long size;
  long long assignments;
  long long comparisons;
  const char* message;  // for a line that must be refused, else nullptr
};

struct Run {
  double wallSeconds;
  long peakKiB;
  int status;
};

Run RunProgram(const char* directory) {
  Run run = {0.0, 0, -1};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, directory);
  char* argv[] = {const_cast<char*>(SORTBENCH_PROGRAM), nullptr};
  const auto start = std::chrono::steady_clock::now();
  pid_t pid;
  if (posix_spawn(&pid, SORTBENCH_PROGRAM, &actions, nullptr, argv, environ) != 0) {
    std::printf("FAILED: cannot start %s\n", SORTBENCH_PROGRAM);
    return run;
  }
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  rusage usage;
  if (wait4(pid, &status, 0, &usage) != pid) {
    return run;
  }
  run.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.peakKiB = usage.ru_maxrss;
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

std::vector<std::string> ReadLines(const std::string& path) {
  std::vector<std::string> lines;
  std::FILE* file = std::fopen(path.c_str(), "r");
  if (file == nullptr) {
    return lines;
  }
  std::string line;
  for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file)) {
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
    } else {
      line += static_cast<char>(c);
    }
  }
  if (!line.empty()) {
    lines.push_back(line);
  }
  std::fclose(file);
  return lines;
}

int RunHuge(Checks* checks, long long big, long long largest, bool pinned) {
  // Counts of today's program on sorted input at the two full-run sizes; any change shows.
  const long long q1 = pinned ? 2300083152LL : -1;
  const long long q2 = pinned ? 35464567661LL : -1;
  const long long qo1 = pinned ? 3170337105LL : -1;
  const long long qo2 = pinned ? 36466025677LL : -1;
  const long long h1 = pinned ? 38414229302LL : -1;
  const long long h2 = pinned ? 63763387917LL : -1;
  const long long m2 = pinned ? 16607009369LL : -1;
  const long long hl1 = pinned ? 77022711407LL : -1;
  const long long hl2 = pinned ? 128631320252LL : -1;
  const Expected expected[] = {
      {"Quicksort;", "Sorted;", big, q1, q2, nullptr},
      {"QuicksortO;", "Sorted;", big, qo1, qo2, nullptr},
      {"Heapsort;", "Sorted;", big, h1, h2, nullptr},
      {"HeapsortO;", "Sorted;", big, h1, h2, nullptr},
      {"Mergesort;", "Sorted;", big, MergeSortAssignments(big), m2, nullptr},
      {"MergesortO;", "Sorted;", big, MergeSortOAssignments(big), MergeSortOSortedComparisons(big),
       nullptr},
      {"Quicksort;", "Sorted;", largest, -1, -1, nullptr},
      {"HeapsortO;", "Sorted;", largest, hl1, hl2, nullptr},
      {"Quicksort;", "Random;", largest, -1, -1, nullptr},
      {nullptr, nullptr, 0, 0, 0,
       "Line Invalid: 11; error: \"x\"; Expected symbol of ordenation method in last argument!"},
      {"Quicksort;", "Sorted;", 10, 24, 67, nullptr},
  };
  const char* const methodCodes[] = {"qui", "quio", "hea", "heao", "mer", "mero"};

  char directory[] = "/tmp/sortbench-huge-XXXXXX";
  if (mkdtemp(directory) == nullptr) {
    std::printf("FAILED: no temporary directory\n");
    return 1;
  }
  const std::string script = std::string(directory) + "/in.txt";
  const std::string log = std::string(directory) + "/log.txt";
  std::FILE* in = std::fopen(script.c_str(), "w");
  if (in == nullptr) {
    std::printf("FAILED: cannot write %s\n", script.c_str());
    return 1;
  }
  std::fprintf(in, "SortingInput.dat\n");
  for (const char* code : methodCodes) {
    std::fprintf(in, "%lld;sor;npr;%s\n", big, code);
  }
  std::fprintf(in, "%lld;sor;npr;qui\n%lld;sor;npr;heao\n", largest, largest);
  std::fprintf(in, "%lld;ran;npr;qui\n%lld;ran;npr;x\n10;sor;npr;qui\n", largest, largest);
  std::fclose(in);

  std::printf("running %s in %s\n", SORTBENCH_PROGRAM, directory);
  std::fflush(stdout);
  const Run run = RunProgram(directory);
  Check(checks, run.status == 0, "exit status", run.status, 0);
  const std::vector<std::string> lines = ReadLines(log);
  const std::size_t entries = sizeof expected / sizeof expected[0];
  Check(checks, lines.size() == entries + 1, "log lines", static_cast<long long>(lines.size()),
        static_cast<long long>(entries + 1));
  Check(checks, !lines.empty() && lines[0] == "log.txt", "first log line is log.txt", 0, 0);

  // The quicksort's closed forms hold where the sorted arrangement is 0..n-1 without repeats:
  // at the largest size and at the quick run's sizes, not at 1,100,000,000.
  const Partitions atLargest = QuickSortSortedPartitions(largest);
  const Partitions atBig = QuickSortSortedPartitions(big);
  Entry heapsort = {};
  for (std::size_t k = 0; k < entries && k + 1 < lines.size(); ++k) {
    const Expected& want = expected[k];
    const std::string where = "log line " + std::to_string(k + 2);
    std::printf("%s\n", lines[k + 1].c_str());
    if (want.message != nullptr) {
      Check(checks, lines[k + 1] == want.message, where + " is the bad-method message", 0, 0);
      continue;
    }
    const Entry got = ParseEntry(lines[k + 1]);
    Check(checks, got.result, where + " is a result line in the program's layout", 0, 0);
    Check(checks, got.method == want.method, where + " method label", 0, 0);
    Check(checks, got.arrangement == want.arrangement, where + " arrangement label", 0, 0);
    Check(checks, got.size == want.size, where + " size", got.size, want.size);
    if (want.assignments >= 0) {
      Check(checks, got.assignments == want.assignments, where + " assignments", got.assignments,
            want.assignments);
    }
    if (want.comparisons >= 0) {
      Check(checks, got.comparisons == want.comparisons, where + " comparisons", got.comparisons,
            want.comparisons);
    }
    const bool sorted = std::strcmp(want.arrangement, "Sorted;") == 0;
    if (std::strcmp(want.method, "Quicksort;") == 0 && sorted && want.size > 10) {
      const Partitions p = want.size == largest ? atLargest : atBig;
      if (want.size == largest || !pinned) {
        Check(checks, got.assignments == 4 * p.count, where + " assignments (closed form)",
              got.assignments, 4 * p.count);
        Check(checks, got.comparisons == 7 * p.count + p.lengths,
              where + " comparisons (closed form)", got.comparisons, 7 * p.count + p.lengths);
      }
    }
    // The two heapsorts count the same steps, so their counts are identical.
    if (std::strcmp(want.method, "Heapsort;") == 0) {
      heapsort = got;
    }
    if (std::strcmp(want.method, "HeapsortO;") == 0 && want.size == big) {
      Check(checks, got.assignments == heapsort.assignments, where + " assignments as Heapsort",
            got.assignments, heapsort.assignments);
      Check(checks, got.comparisons == heapsort.comparisons, where + " comparisons as Heapsort",
            got.comparisons, heapsort.comparisons);
    }
    // Random input: no fixed counts, but they must lie in the range quicksort is known for.
    if (!sorted) {
      const double nlg = static_cast<double>(want.size) * std::log2(static_cast<double>(want.size));
      const double comparisons = static_cast<double>(got.comparisons);
      const double assignments = static_cast<double>(got.assignments);
      Check(checks, comparisons > 0.8 * nlg && comparisons < 2.0 * nlg,
            where + " comparisons near 1.1 n log2 n", got.comparisons, std::llround(1.1 * nlg));
      Check(checks, assignments > 0.3 * nlg && assignments < 1.5 * nlg,
            where + " assignments near 0.6 n log2 n", got.assignments, std::llround(0.6 * nlg));
    }
  }
  std::printf("wall time %.1f s, peak resident set %ld KiB, exit status %d\n", run.wallSeconds,
              run.peakKiB, run.status);
  std::remove(log.c_str());
  std::remove(script.c_str());
  rmdir(directory);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Checks checks = {0};
  // The closed forms against small cases worked out by hand (10 sorted elements: 24 and 67;
  // MergeSortO passes over 5 elements: widths 1, 2, 4 with 2, 2 and 4 compared).
  const Partitions ten = QuickSortSortedPartitions(10);
  Check(&checks, 4 * ten.count == 24 && 7 * ten.count + ten.lengths == 67, "closed form at 10",
        4 * ten.count, 24);
  Check(&checks, MergeSortOSortedComparisons(5) == 8, "MergeSortO comparisons at 5",
        MergeSortOSortedComparisons(5), 8);
  Check(&checks, MergeSortAssignments(5) == 24, "MergeSort assignments at 5",
        MergeSortAssignments(5), 24);
  const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
  if (quick) {
    RunHuge(&checks, 1048576, 2097151, false);
  } else {
    RunHuge(&checks, 1100000000, 2147483647, true);
  }
  std::printf("%s\n", checks.failed == 0 ? "all checks passed" : "some checks FAILED");
  return checks.failed == 0 ? 0 : 1;
}
