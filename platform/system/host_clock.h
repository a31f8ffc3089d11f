// The device clock behind Sleep and GetTickCount. Real time by default; tests
// switch to a manual clock that only moves when they advance it.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace host::clock {

// Milliseconds since the clock started (GetTickCount is this, truncated).
uint64_t Now();

// From now on time moves only through Advance; Now() keeps its reading.
void UseManualClock();
// Back to real time, continuing from the current reading; sleepers wake on
// their real deadlines.
void UseRealClock();
bool IsManual();

// The device's time of day in minutes past midnight (0 to 1439), as the
// title bar and the home screens show it: the host's local time when the
// clock started, moved on by this clock since, so a manual clock moves it
// too.
int MinutesPastMidnight();
// Sets the time of day to `minutes` past midnight, from now on.
void SetTimeOfDay(int minutes);

// Moves the manual clock forward and wakes every sleeper whose deadline has
// come (a sleeper of d ms wakes once the clock has moved d ms past its start).
// Switches to the manual clock first when it is not in use.
void Advance(uint64_t milliseconds);

// Threads inside Sleep right now.
size_t Sleepers();
// Waits (in real time) until at least count threads are inside Sleep; false
// when timeout passes first.
bool WaitForSleepers(size_t count, std::chrono::milliseconds timeout);

// The process is ending: from now on no sleeper, present or future, returns,
// so that a worker thread makes no late call into a half-destroyed program.
void Shutdown();

// A program ended (or the device restarted): every thread sleeping now stays
// asleep for good, as its process is gone; later sleepers wake as usual.
void RetireSleepers();

}  // namespace host::clock
