// The real executable, run as a script runs it.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace test_support {

struct RunResult {
  int code = -1;  // the exit status; -1 when a signal ended it
  std::string out, err;
};

// Runs `exe` with `args` in this process's environment without a display and
// without the user's data folder (DISPLAY, WAYLAND_DISPLAY, QT_QPA_PLATFORM and
// XDG_DATA_HOME are dropped), `unset` names dropped too and `env` entries
// ("NAME=value") set, in place of any inherited value. Standard output and error are captured apart; with
// `terminal`, standard error is a pseudo-terminal and what it showed lands in
// err.
RunResult RunExecutable(const std::filesystem::path& exe, const std::vector<std::string>& args,
                        const std::vector<std::string>& env = {}, bool terminal = false,
                        const std::vector<std::string>& unset = {});

// Starts `exe` with `args` in this process's environment as it stands, its
// output and errors to /dev/null, and returns at once: for runs a test races,
// kills or waits for itself (waitpid). -1 when it could not be started.
pid_t StartExecutable(const std::filesystem::path& exe, const std::vector<std::string>& args);

}  // namespace test_support
