// A child's output is read to the end of both pipes, whichever ends first.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <thread>

#include "cli/drain.h"

namespace {

TEST(DrainBoth, ReadsEachPipeToItsEndWhateverTheOtherDoes) {
  // Far more than a pipe holds, so that the writer is still at it when the
  // other pipe has long ended.
  const std::string big(1 << 20, 'x');
  // A reader that gave up early fails the writes, rather than ending the test.
  struct sigaction ignore {}, before {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, &before);
  for (const bool bigOnOut : {true, false}) {
    SCOPED_TRACE(bigOnOut ? "stdout" : "stderr");
    int out[2], err[2];
    ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
    ASSERT_EQ(pipe2(err, O_CLOEXEC), 0);
    const int bigEnd = bigOnOut ? out[1] : err[1];
    const int smallEnd = bigOnOut ? err[1] : out[1];
    ASSERT_EQ(write(smallEnd, "line\n", 5), 5);
    close(smallEnd);
    std::thread writer([&] {
      for (size_t done = 0; done < big.size();) {
        const ssize_t n = write(bigEnd, big.data() + done, big.size() - done);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
      }
      close(bigEnd);
    });
    std::string gotOut, gotErr;
    cli::DrainBoth(out[0], err[0], gotOut, gotErr);
    writer.join();
    const std::string& gotBig = bigOnOut ? gotOut : gotErr;
    EXPECT_EQ(gotBig.size(), big.size());
    EXPECT_TRUE(gotBig == big);
    EXPECT_EQ(bigOnOut ? gotErr : gotOut, "line\n");
  }
  sigaction(SIGPIPE, &before, nullptr);
}

}  // namespace
