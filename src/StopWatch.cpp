#include "StopWatch.h"

// A monotonic clock: a clock step during a sort must not give a wrong or negative time.
void StartTimer(StopWatch* watch) {
  clock_gettime(CLOCK_MONOTONIC, &watch->start);
}

void StopTimer(StopWatch* watch) {
  clock_gettime(CLOCK_MONOTONIC, &watch->stop);
}

long double GetElapsedTime(StopWatch* watch) {
  const double seconds = static_cast<double>(watch->stop.tv_sec - watch->start.tv_sec);
  const double nanoseconds = static_cast<double>(watch->stop.tv_nsec - watch->start.tv_nsec);
  return seconds + nanoseconds / 1e9;
}
