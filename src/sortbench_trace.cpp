// The entry point of sortbench-trace; the program itself is RunTrace (TraceCli.h).
#include <cstdio>

#include "TraceCli.h"

int main(int argc, char** argv) {
  return RunTrace(argc, argv, stdout, stderr);
}
