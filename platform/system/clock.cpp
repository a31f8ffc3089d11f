#include "system/host_clock.h"

#include <windows.h>

#include <condition_variable>
#include <ctime>
#include <mutex>
#include <thread>

namespace host::clock {
namespace {

using Steady = std::chrono::steady_clock;

struct State {
  std::mutex mutex;
  std::condition_variable changed;  // time moved, the mode changed, a sleeper came or went
  bool manual = false;
  bool shutDown = false;
  uint64_t manualNow = 0;           // the reading while manual
  Steady::time_point realStart = Steady::now();
  uint64_t realOffset = 0;          // reading when real time last resumed
  Steady::time_point realResumed = realStart;
  size_t sleepers = 0;
  uint64_t generation = 0;          // raised by RetireSleepers
  // The time of day, in milliseconds past midnight, when the reading was
  // dayReading.
  uint64_t dayAt = LocalMillisecondsPastMidnight();
  uint64_t dayReading = 0;

  static uint64_t LocalMillisecondsPastMidnight() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return (static_cast<uint64_t>(local.tm_hour) * 3600 + local.tm_min * 60 + local.tm_sec) * 1000;
  }

  uint64_t NowLocked() const {
    if (manual) return manualNow;
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Steady::now() - realResumed);
    return realOffset + static_cast<uint64_t>(elapsed.count());
  }
};

// Never destroyed: a worker may still sleep in it while exit() runs the
// static destructors.
State& S() {
  static State* state = new State;
  return *state;
}

}  // namespace

uint64_t Now() {
  State& s = S();
  std::lock_guard lock(s.mutex);
  return s.NowLocked();
}

int MinutesPastMidnight() {
  State& s = S();
  std::lock_guard lock(s.mutex);
  constexpr uint64_t kDay = 24 * 60 * 60 * 1000;
  return static_cast<int>((s.dayAt + (s.NowLocked() - s.dayReading)) % kDay / 60000);
}

void SetTimeOfDay(int minutes) {
  State& s = S();
  std::lock_guard lock(s.mutex);
  s.dayAt = static_cast<uint64_t>(((minutes % 1440) + 1440) % 1440) * 60000;
  s.dayReading = s.NowLocked();
}

void UseManualClock() {
  State& s = S();
  std::lock_guard lock(s.mutex);
  if (s.manual) return;
  s.manualNow = s.NowLocked();
  s.manual = true;
  s.changed.notify_all();
}

void UseRealClock() {
  State& s = S();
  std::lock_guard lock(s.mutex);
  if (!s.manual) return;
  s.realOffset = s.manualNow;
  s.realResumed = Steady::now();
  s.manual = false;
  s.changed.notify_all();
}

bool IsManual() {
  State& s = S();
  std::lock_guard lock(s.mutex);
  return s.manual;
}

void Advance(uint64_t milliseconds) {
  State& s = S();
  std::lock_guard lock(s.mutex);
  if (!s.manual) {
    s.manualNow = s.NowLocked();
    s.manual = true;
  }
  s.manualNow += milliseconds;
  s.changed.notify_all();
}

size_t Sleepers() {
  State& s = S();
  std::lock_guard lock(s.mutex);
  return s.sleepers;
}

bool WaitForSleepers(size_t count, std::chrono::milliseconds timeout) {
  State& s = S();
  std::unique_lock lock(s.mutex);
  return s.changed.wait_for(lock, timeout, [&] { return s.sleepers >= count; });
}

void Shutdown() {
  State& s = S();
  std::lock_guard lock(s.mutex);
  s.shutDown = true;
  s.changed.notify_all();
}

void RetireSleepers() {
  State& s = S();
  std::lock_guard lock(s.mutex);
  ++s.generation;
  s.changed.notify_all();
}

}  // namespace host::clock

// Sleep(0) gives up the rest of the time slice; INFINITE never returns.
void Sleep(DWORD milliseconds) {
  using namespace host::clock;
  State& s = S();
  std::unique_lock lock(s.mutex);
  ++s.sleepers;
  s.changed.notify_all();
  const uint64_t deadline = milliseconds == INFINITE ? UINT64_MAX : s.NowLocked() + milliseconds;
  const uint64_t generation = s.generation;
  for (;;) {
    if (s.shutDown || s.generation != generation) {
      // Its process is gone: this thread stays here for good, and a retired
      // one no longer counts as asleep.
      if (s.generation != generation) {
        --s.sleepers;
        s.changed.notify_all();
      }
      s.changed.wait(lock, [] { return false; });
    }
    if (milliseconds != INFINITE && s.NowLocked() >= deadline) break;
    if (s.manual || milliseconds == INFINITE) {
      s.changed.wait(lock);
    } else {
      const auto wake = s.realResumed + std::chrono::milliseconds(deadline - s.realOffset);
      s.changed.wait_until(lock, wake);
    }
  }
  --s.sleepers;
  s.changed.notify_all();
  lock.unlock();
  if (milliseconds == 0) std::this_thread::yield();
}

DWORD GetTickCount() { return static_cast<DWORD>(host::clock::Now()); }
