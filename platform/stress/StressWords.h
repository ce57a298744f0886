// The kit's process-wide words shared with the program, its start-up, its worker set-up and its stop
// routine. Every word is an atomic: the launcher, the workers and the stopper run on different threads.
#ifndef TARNWICK_PLATFORM_STRESS_STRESSWORDS_H
#define TARNWICK_PLATFORM_STRESS_STRESSWORDS_H

#include <atomic>
#include <cstdint>

constexpr int kStressMaxWorkers = 32;
constexpr int kStressLaunchTorture = 3;

// What the workers run; the program always sets kStressLaunchTorture before a launch.
extern std::atomic<int> g_stressLaunchType;
// Flag i = 1 lets worker i run.
extern std::atomic<uint8_t> g_stressWorkerEnabled[kStressMaxWorkers];
// Workers of the running launch; 0 when no launch runs.
extern std::atomic<int> g_stressWorkersActive;
// 1 while a stop is in progress; cleared by the launcher when all its workers have ended.
extern std::atomic<int> g_stressWorkersStopping;

// Once at start-up: brings the kit's words to rest and picks the arithmetic for this processor.
void InitStressKit();

// Before a launch's workers start: checks the launch's settings (the kit's defaults; the program gives it
// no settings file) for this number of workers. False when they cannot run.
bool PrepareStressWorkers(uint32_t workerCount);

// Asks every worker to stop: sets g_stressWorkersStopping, returns the process to the normal priority
// class and raises the workers' priority so that they reach their next stop check soon.
void StopStressWorkers();

// The workers' stop check, made after every squaring: 1 after StopStressWorkers, 0 otherwise.
int StressStopCheck(uint32_t workerNumber);

// A torture worker's thread priority and processor affinity (worker i on processor i when there are
// enough processors); EndStressWorker undoes the registration when the worker ends.
void BeginStressWorker(uint32_t workerNumber, uint32_t workerCount);
void EndStressWorker(uint32_t workerNumber);

#endif
