// A batch's files run in processes forked from this one rather than started
// afresh: a start of the executable (loading the C++ runtime and the program,
// binding their symbols) costs more than most files' whole work. Before the
// batch starts any thread, it forks one server per job; each server forks a
// child for every file it is handed. The servers are copies of this process as
// the command line left it, before any file was run, so a child starts from
// the state a fresh run reaches at the same point, and goes on from there as
// that run would.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <optional>
#include <vector>

namespace cli {

class ForkServer {
 public:
  ForkServer() = default;
  ForkServer(const ForkServer&) = delete;
  ForkServer& operator=(const ForkServer&) = delete;
  ForkServer(ForkServer&& other) noexcept;
  ForkServer& operator=(ForkServer&&) = delete;
  ~ForkServer();  // ends the server and waits for it

  // Starts `count` servers into `servers`, as many as can be had; none when
  // this process runs a thread besides the caller's, whose locks a fork could
  // copy held. In a child a server forked, returns the index of the file it is
  // to run, which the caller runs and then ends as the process would; here,
  // nothing.
  static std::optional<size_t> StartAll(std::vector<ForkServer>& servers, size_t count);

  bool running() const { return socket_ >= 0; }

  // Runs file `index` in a child with `out` and `err` as its stdout and
  // stderr; the caller closes its own copies once this returns, reads them to
  // their ends and then calls Wait. Returns 0, or the errno that kept the
  // request from reaching the server (which then no longer runs).
  int Start(size_t index, int out, int err);
  // The child's status as waitpid gives it; or, returned, the errno that kept
  // the child from being forked (0 when it ran).
  int Wait(int& status);

 private:
  static std::optional<size_t> ServeUntilAsked(int socket);
  void Stop();

  pid_t pid_ = -1;
  int socket_ = -1;
};

}  // namespace cli
