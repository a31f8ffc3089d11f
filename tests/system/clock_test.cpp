// The device clock: Sleep and GetTickCount on a manual clock that tests move.
#include <windows.h>
#include <gtest/gtest.h>

#include "system/host_clock.h"

#include <atomic>
#include <chrono>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
namespace clk = host::clock;

class Clock : public testing::Test {
 protected:
  void SetUp() override { clk::UseManualClock(); }
  void TearDown() override { clk::UseManualClock(); }
};

// A thread that sleeps once and records when it came back.
struct Sleeper {
  explicit Sleeper(DWORD ms) : thread([this, ms] {
    Sleep(ms);
    wokeAt = clk::Now();
    done = true;
  }) {}
  // A sleeper that failed to wake is woken, so that a fault fails the test
  // instead of hanging it.
  ~Sleeper() {
    if (!done) clk::Advance(uint64_t(1) << 40);
    thread.join();
  }
  std::atomic<bool> done{false};
  std::atomic<uint64_t> wokeAt{0};
  std::thread thread;
};

// Gives a thread that should stay asleep the chance to (wrongly) wake.
bool StaysAsleep(const Sleeper& s) {
  std::this_thread::sleep_for(30ms);
  return !s.done;
}

bool Wakes(const Sleeper& s) {
  for (int i = 0; i < 500 && !s.done; ++i) std::this_thread::sleep_for(2ms);
  return s.done;
}

TEST_F(Clock, ManualTimeMovesOnlyWhenAdvanced) {
  const uint64_t start = clk::Now();
  const DWORD ticks = GetTickCount();
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(clk::Now(), start);
  EXPECT_EQ(GetTickCount(), ticks);
  clk::Advance(1234);
  EXPECT_EQ(clk::Now(), start + 1234);
  EXPECT_EQ(GetTickCount(), static_cast<DWORD>(ticks + 1234));
}

TEST_F(Clock, ASleeperWakesExactlyAtItsDeadline) {
  const uint64_t start = clk::Now();
  Sleeper s(3000);
  ASSERT_TRUE(clk::WaitForSleepers(1, 5s));
  clk::Advance(2999);
  EXPECT_TRUE(StaysAsleep(s));
  clk::Advance(1);
  ASSERT_TRUE(Wakes(s));
  EXPECT_EQ(s.wokeAt, start + 3000);
  EXPECT_EQ(clk::Sleepers(), 0u);
}

TEST_F(Clock, SleepersWakeInDeadlineOrder) {
  Sleeper late(500);
  Sleeper early(100);
  ASSERT_TRUE(clk::WaitForSleepers(2, 5s));
  clk::Advance(100);
  ASSERT_TRUE(Wakes(early));
  EXPECT_TRUE(StaysAsleep(late));
  clk::Advance(1000);  // one step past the deadline wakes it too
  EXPECT_TRUE(Wakes(late));
}

TEST_F(Clock, SleepZeroReturnsAtOnce) {
  Sleeper s(0);
  EXPECT_TRUE(Wakes(s));
}

TEST_F(Clock, WaitForSleepersTimesOut) {
  const auto before = std::chrono::steady_clock::now();
  EXPECT_FALSE(clk::WaitForSleepers(1, 20ms));
  EXPECT_GE(std::chrono::steady_clock::now() - before, 20ms);
}

TEST_F(Clock, BackToRealTimeWakesOnTheRealDeadline) {
  Sleeper s(20);
  ASSERT_TRUE(clk::WaitForSleepers(1, 5s));
  EXPECT_TRUE(StaysAsleep(s));
  clk::UseRealClock();
  EXPECT_FALSE(clk::IsManual());
  EXPECT_TRUE(Wakes(s));
}

// Shutdown is for good, so it runs in a child process.
TEST(ClockShutdown, NoSleeperEverReturns) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        clk::UseManualClock();
        std::atomic<int> returned{0};
        std::thread before([&] {
          Sleep(10);
          ++returned;
        });
        before.detach();
        if (!clk::WaitForSleepers(1, 5s)) _exit(1);
        clk::Shutdown();
        clk::Advance(1000);
        std::thread after([&] {
          Sleep(0);
          ++returned;
        });
        after.detach();
        if (!clk::WaitForSleepers(2, 5s)) _exit(2);
        clk::UseRealClock();
        std::this_thread::sleep_for(50ms);
        _exit(returned == 0 ? 7 : 3);
      },
      testing::ExitedWithCode(7), "");
}

}  // namespace

namespace {

// The time of day moves with the device clock, a manual one too, and wraps
// at midnight; a time set outside the day (an hour back from half past
// midnight) wraps into it.
TEST_F(Clock, TheTimeOfDayFollowsTheDeviceClock) {
  const int before = clk::MinutesPastMidnight();
  EXPECT_GE(before, 0);
  EXPECT_LT(before, 1440);
  struct Case {
    const char* name;
    int set;             // minutes past midnight
    uint64_t advance;    // milliseconds
    int minutes;         // afterwards
  };
  const Case cases[] = {
      {"as set", 9 * 60 + 5, 0, 9 * 60 + 5},
      {"a minute less a millisecond on", 9 * 60 + 5, 59'999, 9 * 60 + 5},
      {"a minute on", 9 * 60 + 5, 60'000, 9 * 60 + 6},
      {"a minute on from 23:59", 23 * 60 + 59, 60'000, 0},
      {"set past the day's end", 24 * 60 + 61, 0, 61},
      {"set an hour back from 00:30", 30 - 60, 0, 23 * 60 + 30},
      {"set a day back", -24 * 60, 0, 0},
      {"set a minute back from midnight, then a minute on", -1, 60'000, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clk::SetTimeOfDay(c.set);
    clk::Advance(c.advance);
    EXPECT_EQ(clk::MinutesPastMidnight(), c.minutes);
  }
}

}  // namespace
