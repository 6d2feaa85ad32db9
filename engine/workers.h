#pragma once
// THREAD workers (`CreThread`): a procedure call bound on the calling
// thread runs on a thread of its own next to the main script, at most
// kMaxWorkers at a time per engine; and the hand-off of work that must run
// on the engine's main thread (windows, dialogs, the log) from a worker.
// TUScript owns the slots and the hand-off queue (workers.cpp).

#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <thread>

#include "engine/scope.h"

namespace kova {

inline constexpr int kMaxWorkers = 16;

// One worker: its scope (a copy of the bound call's), its thread, and the
// flags the creating thread and the sweep read.
struct CreThread {
  THensuFmt scope;
  std::atomic<bool> started{false};
  std::atomic<bool> finished{false};
  std::thread thread;
};

// A routine a worker hands to the main thread; the worker waits until
// `done`. An exception the routine throws is carried back to the worker.
struct MainThreadTask {
  const std::function<void()>* routine = nullptr;
  bool done = false;
  std::exception_ptr failure;
};

}  // namespace kova
