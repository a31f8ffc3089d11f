// KernelIoControl: the restart request ends the program at once; every other
// request fails.
#include <pkfuncs.h>

#include "recording_front_end.h"
#include "restart/host_restart.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using testing_frontend::RecordingFrontEnd;

BOOL RequestRestart() { return KernelIoControl(IOCTL_HAL_REBOOT, nullptr, 0, nullptr, 0, nullptr); }

TEST(Restart, EndsTheProgramAtTheRequestAndTellsTheFrontEnd) {
  RecordingFrontEnd frontEnd;
  unsigned before = host::restart::RestartCount();
  bool asked = false, after = false;
  EXPECT_TRUE(host::restart::RunUntilRestart([&] {
    asked = true;
    RequestRestart();
    after = true;
  }));
  EXPECT_TRUE(asked);
  EXPECT_FALSE(after);
  EXPECT_EQ(before + 1, host::restart::RestartCount());
  EXPECT_EQ(1, frontEnd.restarts);
}

TEST(Restart, UnwindsThroughTheProgramsOwnCatches) {
  RecordingFrontEnd frontEnd;
  bool caught = false;
  EXPECT_TRUE(host::restart::RunUntilRestart([&] {
    try {
      RequestRestart();
    } catch (const std::exception&) {
      caught = true;
    }
  }));
  EXPECT_FALSE(caught);
}

TEST(Restart, FailingServiceLetsTheProgramGoOn) {
  RecordingFrontEnd frontEnd;
  unsigned before = host::restart::RestartCount();
  host::restart::SetRestartFails(true);
  bool after = false;
  BOOL result = TRUE;
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(host::restart::RunUntilRestart([&] {
    result = RequestRestart();
    after = true;
  }));
  host::restart::SetRestartFails(false);
  EXPECT_EQ(FALSE, result);
  EXPECT_EQ(static_cast<DWORD>(ERROR_NOT_SUPPORTED), GetLastError());
  EXPECT_TRUE(after);
  EXPECT_EQ(before, host::restart::RestartCount());
  EXPECT_EQ(0, frontEnd.restarts);
}

struct Request {
  const char* name;
  DWORD code;
  DWORD inSize;
  DWORD outSize;
  DWORD error;
};
void PrintTo(const Request& c, std::ostream* out) { *out << c.name; }

class RefusedRequest : public ::testing::TestWithParam<Request> {};

TEST_P(RefusedRequest, FailsWithoutTouchingItsOutputs) {
  RecordingFrontEnd frontEnd;
  unsigned before = host::restart::RestartCount();
  const Request& r = GetParam();
  BYTE in[8] = {}, out[8];
  std::fill(std::begin(out), std::end(out), BYTE{0xA5});
  DWORD returned = 0xdeadbeef;
  BOOL result = TRUE;
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(host::restart::RunUntilRestart([&] {
    result = KernelIoControl(r.code, r.inSize ? in : nullptr, r.inSize, r.outSize ? out : nullptr, r.outSize, &returned);
  }));
  EXPECT_EQ(FALSE, result);
  EXPECT_EQ(r.error, GetLastError());
  EXPECT_EQ(0xdeadbeefu, returned);
  for (BYTE b : out) EXPECT_EQ(0xA5, b);
  EXPECT_EQ(before, host::restart::RestartCount());
  EXPECT_EQ(0, frontEnd.restarts);
}

INSTANTIATE_TEST_SUITE_P(
    Codes, RefusedRequest,
    ::testing::Values(Request{"Zero", 0, 0, 0, ERROR_NOT_SUPPORTED},
                      Request{"NextCode", IOCTL_HAL_REBOOT + 4, 0, 0, ERROR_NOT_SUPPORTED},
                      Request{"OtherWithBuffers", 0x01010054, 8, 8, ERROR_NOT_SUPPORTED},
                      // The restart takes no buffers.
                      Request{"RebootWithInput", IOCTL_HAL_REBOOT, 8, 0, ERROR_INVALID_PARAMETER},
                      Request{"RebootWithOutput", IOCTL_HAL_REBOOT, 0, 8, ERROR_INVALID_PARAMETER}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Restart, RunnerPassesOtherOutcomesThrough) {
  EXPECT_FALSE(host::restart::RunUntilRestart([] {}));
  EXPECT_THROW(host::restart::RunUntilRestart([] { throw std::runtime_error("not a restart"); }), std::runtime_error);
}

}  // namespace
