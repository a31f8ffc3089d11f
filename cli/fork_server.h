// A batch's files run in processes forked from this one rather than started
// afresh: a start of the executable (loading the C++ runtime and the program,
// binding their symbols) costs more than most files' whole work. Before the
// batch starts any thread, it forks servers, up to one per job; each server
// forks a child for every file it is handed. The servers are copies of this
// process as the command line left it, before any file was run, so a child
// starts from the state a fresh run reaches at the same point, and goes on
// from there as that run would.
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
  // copy held. This process becomes the subreaper of what the servers fork,
  // so that a child whose server is gone is still its own to wait for. In a
  // child a server forked, returns the index of the file it is to run, which
  // the caller runs and then ends as the process would; here, nothing.
  static std::optional<size_t> StartAll(std::vector<ForkServer>& servers, size_t count);

  bool running() const { return socket_ >= 0; }

  // Has file `index` run in a child with `out` and `err` as its stdout and
  // stderr; the caller closes its own copies once this returns, reads them to
  // their ends and then calls Wait. Returns 0 with the child's pid, the errno
  // that kept the server from forking it (the server goes on), or EPIPE when
  // the server is gone (it no longer runs).
  int Start(size_t index, int out, int err, pid_t& child);
  // The child's status as waitpid gives it. When the server is gone
  // meanwhile, the child is waited for here; ECHILD when its status went
  // with the server.
  int Wait(pid_t child, int& status);

  // Ends the server, which must have no child running.
  void Stop();

 private:
  static std::optional<size_t> ServeUntilAsked(int socket);

  pid_t pid_ = -1;
  int socket_ = -1;
};

}  // namespace cli
