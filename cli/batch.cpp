// Several registry files: each one a run of the program of its own. The
// program's state starts from its load-time values once per process, so each
// file gets a child process: forked by a server (see fork_server.h) when there
// is one, else a fresh start of this executable. Up to --jobs of them run at
// once, each started and waited for by a thread of its own (a start holds its
// thread until the child has replaced itself, so one thread starting them all
// would cap the batch at its own pace); this thread passes on each file's
// lines whole, in the order the files were given, as soon as it and every
// file before it are done.
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "base/utf.h"
#include "cli/cli.h"
#include "cli/console.h"
#include "cli/fork_server.h"
#include "cli/runs.h"
#include "cli/text.h"

extern char** environ;

namespace cli {
namespace {

// One file's run, as its thread leaves it.
struct ChildRun {
  bool finished = false;
  int status = -1;    // as waitpid gives it; -1 when it could not start
  std::string error;  // why it could not start
  std::string out, err;
};

// Reads both pipes to their ends, whichever the child fills first.
void Drain(int outFd, int errFd, ChildRun& run) {
  pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
  std::string* sinks[2] = {&run.out, &run.err};
  int open = 2;
  char buffer[65536];
  while (open > 0) {
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      } else {
        sinks[i]->append(buffer, static_cast<size_t>(n));
      }
    }
  }
}

// Makes two pipes and has `start` hand their write ends to a child as its
// stdout and stderr: the read ends, or the errno that kept it from starting.
// The pipes are made close-on-exec at once, so that a child started meanwhile
// by another thread holds none of them open.
template <typename Start>
int StartWithPipes(Start start, int fds[2]) {
  int outPipe[2], errPipe[2];
  if (pipe2(outPipe, O_CLOEXEC) != 0) return errno;
  if (pipe2(errPipe, O_CLOEXEC) != 0) {
    const int why = errno;
    close(outPipe[0]);
    close(outPipe[1]);
    return why;
  }
  const int why = start(outPipe[1], errPipe[1]);
  close(outPipe[1]);
  close(errPipe[1]);
  if (why != 0) {
    close(outPipe[0]);
    close(errPipe[0]);
    return why;
  }
  fds[0] = outPipe[0];
  fds[1] = errPipe[0];
  return 0;
}

// Starts a fresh run of this executable on `args`: its pid, and the read ends
// of its stdout and stderr.
int StartChild(const std::string& program, const std::vector<std::string>& args, pid_t& pid, int fds[2]) {
  return StartWithPipes(
      [&](int out, int err) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out, STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, err, STDERR_FILENO);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        // This very executable, whatever it was started as.
        const int spawned = posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        return spawned;
      },
      fds);
}

// Hands file `index` to the server, for a child of its own: the read ends of
// that child's stdout and stderr.
int StartInServer(ForkServer& server, size_t index, int fds[2]) {
  return StartWithPipes([&](int out, int err) { return server.Start(index, out, err); }, fds);
}

bool IsShortOfResources(int error) { return error == EMFILE || error == ENFILE || error == EAGAIN; }

unsigned CoresToUse() {
  cpu_set_t cpus;
  CPU_ZERO(&cpus);
  if (sched_getaffinity(0, sizeof cpus, &cpus) != 0) return 1;
  return static_cast<unsigned>(std::max(1, CPU_COUNT(&cpus)));
}

// The progress line lives on stderr's last line and is wiped before anything
// else is written. It counts the files done and names the last one done.
class Progress {
 public:
  explicit Progress(size_t total) : total_(total), shown_(total > 1 && isatty(STDERR_FILENO)) {}
  void Show(size_t done, const std::string& file) {
    if (!shown_) return;
    std::fprintf(stderr, "\r\033[K[%zu/%zu]%s%s", done, total_, file.empty() ? "" : " ", Printable(PathText(file)).c_str());
    std::fflush(stderr);
  }
  void Wipe() {
    if (!shown_) return;
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
  }

 private:
  size_t total_;
  bool shown_;
};

void Pass(FILE* stream, const std::string& text) {
  std::fputs(text.c_str(), stream);
  if (!text.empty() && text.back() != '\n') std::fputc('\n', stream);
  std::fflush(stream);
}

// Every line of one file's run; true when it was done.
bool Report(const std::string& file, const ChildRun& run) {
  Pass(stdout, run.out);
  Pass(stderr, run.err);
  const std::string prefix = Printable(PathText(file)) + ": ";
  if (run.status == -1) {
    Pass(stderr, prefix + "could not run (" + run.error + ")");
  } else if (WIFSIGNALED(run.status)) {
    Pass(stderr, prefix + "ended by signal " + std::to_string(WTERMSIG(run.status)));
  }
  return run.status != -1 && WIFEXITED(run.status) && WEXITSTATUS(run.status) == kExitDone;
}

// The files' runs, shared by the threads that do them and the one that
// reports them.
class Batch {
 public:
  Batch(const Command& command, std::string program)
      : command_(command), program_(std::move(program)), runs_(command.registries.size()) {}

  // Takes the next file not yet taken and runs it, until none is left; in a
  // child of `server` while it runs, else in a child started afresh.
  void Work(ForkServer* server) {
    std::unique_lock lock(mutex_);
    while (next_ < runs_.size()) {
      const size_t i = next_++;
      ChildRun run;
      while (true) {
        const bool forked = server != nullptr && server->running();
        pid_t pid = -1;
        int fds[2] = {-1, -1};
        lock.unlock();
        int why = forked ? StartInServer(*server, i, fds) : StartChild(program_, ArgumentsFor(command_, command_.registries[i]), pid, fds);
        if (why == 0) {
          lock.lock();
          ++running_;
          lock.unlock();
          Drain(fds[0], fds[1], run);
          if (forked) {
            why = server->Wait(run.status);
          } else {
            while (waitpid(pid, &run.status, 0) < 0 && errno == EINTR) {
            }
          }
          lock.lock();
          --running_;
          if (why == 0) break;
          run = ChildRun();  // a child that was never forked wrote nothing
        } else {
          lock.lock();
          // A server that went away: this file, and the rest, start afresh.
          if (forked && !server->running()) continue;
        }
        // Out of descriptors or processes for now: this one starts when
        // another child has ended.
        if (!IsShortOfResources(why) || running_ == 0) {
          run.status = -1;
          run.error = std::strerror(why);
          break;
        }
        const size_t ended = ended_;
        changed_.wait(lock, [&] { return ended_ != ended || running_ == 0; });
      }
      run.finished = true;
      runs_[i] = std::move(run);
      ++ended_;
      lastEnded_ = i;
      changed_.notify_all();
    }
  }

  // Passes each file's lines on in the order given, as the runs end.
  bool ReportInOrder() {
    const std::vector<std::string>& files = command_.registries;
    Progress progress(files.size());
    progress.Show(0, {});
    bool allDone = true;
    size_t shown = 0;
    std::unique_lock lock(mutex_);
    for (size_t reported = 0; reported < files.size();) {
      changed_.wait(lock, [&] { return runs_[reported].finished || ended_ != shown; });
      std::vector<ChildRun> ready;
      while (reported + ready.size() < files.size() && runs_[reported + ready.size()].finished)
        ready.push_back(std::move(runs_[reported + ready.size()]));
      const size_t ended = ended_, last = lastEnded_;
      lock.unlock();
      if (!ready.empty()) progress.Wipe();
      for (const ChildRun& run : ready) allDone = Report(files[reported++], run) && allDone;
      if (ended != shown || !ready.empty()) progress.Show(ended, files[last]);
      shown = ended;
      lock.lock();
    }
    lock.unlock();
    progress.Wipe();
    return allDone;
  }

 private:
  const Command& command_;
  const std::string program_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<ChildRun> runs_;
  size_t next_ = 0;       // the next file to take
  size_t running_ = 0;    // children running now
  size_t ended_ = 0;      // runs ended
  size_t lastEnded_ = 0;  // the file whose run ended last
};

// The command a run of this executable on the file's arguments would parse.
int RunOneFile(const Context& context, const Command& command, size_t index) {
  const std::vector<std::string> words = ArgumentsFor(command, command.registries[index]);
  Command one;
  std::string error;
  if (!ParseCommand(words, one, error)) {
    Complain(context.programName, error);
    return kExitBadCommandLine;
  }
  return RunOnce(context, one);
}

}  // namespace

int RunEach(const Context& context, const Command& command) {
  const size_t jobs = std::min<size_t>(command.jobs != 0 ? command.jobs : CoresToUse(), command.registries.size());
  std::vector<ForkServer> servers;
  if (const std::optional<size_t> file = ForkServer::StartAll(servers, jobs)) {
    // A child of a server: the one file's run, as its own process would do it.
    return RunOneFile(context, command, *file);
  }
  Batch batch(command, context.programName);
  std::vector<std::thread> workers;
  try {
    while (workers.size() < jobs) {
      ForkServer* server = workers.size() < servers.size() ? &servers[workers.size()] : nullptr;
      workers.emplace_back([&batch, server] { batch.Work(server); });
    }
  } catch (const std::system_error&) {
    // No more threads to be had: the ones there are take every file.
  }
  if (workers.empty()) batch.Work(servers.empty() ? nullptr : &servers.front());
  const bool allDone = batch.ReportInOrder();
  for (std::thread& worker : workers) worker.join();
  return allDone ? kExitDone : kExitFailed;
}

}  // namespace cli
