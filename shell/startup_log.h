#pragma once
// With TIDEWANDER_TIMING_LOG set, the saver logs each step of its start-up
// with the milliseconds since main began and since the step before, so a
// slow start can be taken apart without a profiler.

// Marks the start of main; the first call also reads the environment.
void StartStartupLog();

// Logs the step that just ended, if the log is on.
void LogStartupStep(const char* step);

// Whether the log is on.
bool StartupLogEnabled();
