// THREAD workers and the hand-off to the main thread.
//
// A worker runs the statements of one bound call on its own scope; it
// shares the prepared program (read-only while a run goes on), the global
// scope (every access through lockShared()) and the engine's atomic flags
// with the main thread. What must touch windows, dialogs or the log is
// handed to the main thread with onMainThread, which blocks the worker
// until the main thread has run it between two statements or while it
// pumps messages.

#include <chrono>

#include "engine/messages.h"
#include "engine/run_messages.h"
#include "engine/uxscr.h"

namespace kova {

namespace {

// The slot of the worker the current thread runs, -1 elsewhere.
thread_local int tlsWorkerSlot = -1;

// The copy a worker runs on: the bound call's variables (values shared
// until one side changes them), its hash tables copied into new ones, and
// nothing that points back into the caller, which may end first.
void copyForWorker(const THensuFmt& from, THensuFmt& to) {
  to.variables = from.variables;
  for (int i = 0; i < from.hashTables.size(); ++i) {
    auto table = std::make_shared<TSZHash>();
    if (from.hashTables.value(i)) table->copyFrom(*from.hashTables.value(i));
    to.hashTables.add(from.hashTables.name(i), std::move(table));
  }
  to.startLine = from.startLine;
  to.count = from.count;
  to.moduleName = from.moduleName;
  to.serial = from.serial;
  to.layoutKey = from.layoutKey;
  to.layoutCount = from.layoutCount;
  to.caller = nullptr;
}

}  // namespace

int TUScript::findWorkerSlot() const { return tlsWorkerSlot; }

bool TUScript::onMainThreadNow() const {
  const uint64_t main = mainThreadId.load();
  return main == 0 || platform_.currentThreadId() == main;
}

bool TUScript::sweepWorkers() {
  bool idle = true;
  for (auto& slot : workers_) {
    if (!slot) continue;
    if (!slot->finished.load()) {
      idle = false;
      continue;
    }
    if (slot->thread.joinable()) slot->thread.join();
    slot.reset();
  }
  return idle;
}

bool TUScript::startWorker(const THensuFmt& scope, THensuFmt& caller) {
  CreThread* worker = nullptr;
  int slotIndex = -1;
  {
    std::lock_guard<std::mutex> guard(workersMutex_);
    pumpMessages(4);
    sweepWorkers();
    for (int i = 0; i < kMaxWorkers; ++i) {
      if (workers_[static_cast<size_t>(i)]) continue;
      workers_[static_cast<size_t>(i)] = std::make_unique<CreThread>();
      worker = workers_[static_cast<size_t>(i)].get();
      slotIndex = i;
      break;
    }
    if (worker) {
      copyForWorker(scope, worker->scope);
      worker->thread = std::thread([this, worker, slotIndex] { runWorker(*worker, slotIndex); });
    }
  }
  if (!worker) {
    report(text(rm::kThreadLimit), &caller);
    return false;
  }
  // THREAD does not wait for the procedure, only (briefly) for its start.
  for (int check = 0; check < 11 && !worker->started.load(); ++check) platform_.sleepMs(10);
  return true;
}

void TUScript::runWorker(CreThread& worker, int slot) {
  tlsWorkerSlot = slot;
  platform_.workerThreadStarted();
  markStackBase();
  THensuFmt& scope = worker.scope;
  scope.offset = 1;
  worker.started = true;
  try {
    while (runStatement(scope, scope.count)) {
    }
  } catch (const std::exception& ex) {
    report(internalFailure(u"THREAD:", ex), &scope);
  } catch (...) {
  }
  {
    // The worker's variables may share values with globals; dropping them
    // is a change of reference counts only, but tables go with the lock.
    const auto lock = lockShared();
    scope.variables = NameList<Variable>();
    scope.hashTables = NameList<std::shared_ptr<TSZHash>>();
  }
  platform_.workerThreadEnding();
  worker.finished = true;
  // The main thread may be waiting in endRun's sweep.
  tasksDone_.notify_all();
}

void TUScript::onMainThread(const std::function<void()>& routine) {
  if (onMainThreadNow()) {
    routine();
    return;
  }
  MainThreadTask task;
  task.routine = &routine;
  {
    std::unique_lock<std::mutex> lock(tasksMutex_);
    tasks_.push_back(&task);
    mainThreadTasksPending = true;
    platform_.wakeThread(mainThreadId.load());
    tasksDone_.wait(lock, [&] { return task.done; });
  }
  if (task.failure) std::rethrow_exception(task.failure);
}

void TUScript::runMainThreadTasks() {
  if (!onMainThreadNow()) return;
  for (;;) {
    MainThreadTask* task = nullptr;
    {
      std::lock_guard<std::mutex> lock(tasksMutex_);
      if (tasks_.empty()) {
        mainThreadTasksPending = false;
        return;
      }
      task = tasks_.front();
      tasks_.erase(tasks_.begin());
    }
    try {
      (*task->routine)();
    } catch (...) {
      task->failure = std::current_exception();
    }
    {
      std::lock_guard<std::mutex> lock(tasksMutex_);
      task->done = true;
    }
    tasksDone_.notify_all();
  }
}

void TUScript::waitForWorkers() {
  for (;;) {
    bool idle;
    {
      std::lock_guard<std::mutex> guard(workersMutex_);
      idle = sweepWorkers();
    }
    runMainThreadTasks();
    if (idle) break;
    if (onMainThreadNow()) {
      platform_.sleepMs(40);
      pumpMessages(20);
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(40));
    }
  }
}

}  // namespace kova
