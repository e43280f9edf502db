// Process activation and the record of desktop actions.
#include "pl/activation.h"

#include <algorithm>
#include <atomic>
#include <mutex>

#include "pl/test_hooks.h"

namespace pl {
namespace {

// One list for the whole process, guarded by its own mutex. Calls stay in the order they were
// recorded, repeats included.
struct CallLog {
  std::mutex mutex;
  std::vector<std::string> calls;
};

CallLog& Log() {
  static CallLog log;
  return log;
}

std::mutex& HookMutex() {
  static std::mutex m;
  return m;
}

// Read and assign the returned function only while holding HookMutex(); the reference itself
// carries no lock.
std::function<void()>& Hook() {
  static std::function<void()> hook;
  return hook;
}

std::atomic<unsigned long> g_hostWindow{0};

}  // namespace

namespace test {

void Calls::Record(const std::string& call) {
  std::lock_guard<std::mutex> lock(Log().mutex);
  Log().calls.push_back(call);
}

// Returns a copy made under the lock, so the caller can walk it while other threads go on
// recording.
std::vector<std::string> Calls::All() {
  std::lock_guard<std::mutex> lock(Log().mutex);
  return Log().calls;
}

size_t Calls::Count(const std::string& call) {
  std::lock_guard<std::mutex> lock(Log().mutex);
  return static_cast<size_t>(std::count(Log().calls.begin(), Log().calls.end(), call));
}

void Calls::Clear() {
  std::lock_guard<std::mutex> lock(Log().mutex);
  Log().calls.clear();
}

}  // namespace test

// The call is logged before the hook runs, so a hook that looks at the log already finds it there.
// Without a hook, logging is all that happens.
void ActivateCurrentProcess() {
  test::Calls::Record("ActivateCurrentProcess");
  std::function<void()> hook;
  {
    std::lock_guard<std::mutex> lock(HookMutex());
    hook = Hook();
  }
  if (hook) hook();  // outside the lock: the hook may call back into the layer
}

// An empty function removes the hook. An activation that has already copied the old hook may still
// run it after this returns.
void SetActivationHook(std::function<void()> hook) {
  std::lock_guard<std::mutex> lock(HookMutex());
  Hook() = std::move(hook);
}

void SetHostWindow(unsigned long window) { g_hostWindow.store(window); }
unsigned long HostWindow() { return g_hostWindow.load(); }

}  // namespace pl
