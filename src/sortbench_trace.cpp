// The entry point of sortbench-trace; the program itself is RunTrace (TraceCli.h).
#include <csignal>
#include <cstdio>

#include "TraceCli.h"

int main(int argc, char** argv) {
  // A write past the file-size limit then fails with EFBIG and is reported, as sortbench does,
  // instead of killing the process and leaving a cut trace without a word.
  std::signal(SIGXFSZ, SIG_IGN);
  return RunTrace(argc, argv, stdout, stderr);
}
