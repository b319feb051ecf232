// Wall-clock stopwatch that brackets one sorting call.
#ifndef SORTBENCH_STOPWATCH_H
#define SORTBENCH_STOPWATCH_H

#include <ctime>

struct StopWatch {
  timespec start;
  timespec stop;
};

void StartTimer(StopWatch* watch);
void StopTimer(StopWatch* watch);
// Seconds between start and stop.
long double GetElapsedTime(StopWatch* watch);

#endif
