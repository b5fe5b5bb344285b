#pragma once
// Timing shared by the benchmark programs.

#include <QElapsedTimer>

#include <algorithm>
#include <vector>

// The median of reps runs of job, in milliseconds.
template <typename F>
double MedianMs(int reps, F job) {
  std::vector<double> times;
  for (int i = 0; i < reps; ++i) {
    QElapsedTimer t;
    t.start();
    job();
    times.push_back(t.nsecsElapsed() / 1e6);
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}
