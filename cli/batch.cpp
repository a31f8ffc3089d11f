// Several registry files: each one a run of the program of its own. The
// program's state starts from its load-time values once per process, so each
// file gets a child process of this executable.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/utf.h"
#include "cli/cli.h"
#include "cli/console.h"
#include "cli/runs.h"

extern char** environ;

namespace cli {
namespace {

struct ChildRun {
  int status = -1;  // as waitpid gives it; -1 when it could not start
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

ChildRun RunChild(const std::string& program, const std::vector<std::string>& args, std::string& error) {
  ChildRun run;
  int outPipe[2], errPipe[2];
  if (pipe2(outPipe, O_CLOEXEC) != 0) {
    error = std::strerror(errno);
    return run;
  }
  if (pipe2(errPipe, O_CLOEXEC) != 0) {
    error = std::strerror(errno);
    close(outPipe[0]);
    close(outPipe[1]);
    return run;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  // This very executable, whatever it was started as.
  const int spawned = posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(outPipe[1]);
  close(errPipe[1]);
  if (spawned != 0) {
    error = std::strerror(spawned);
    close(outPipe[0]);
    close(errPipe[0]);
    return run;
  }
  Drain(outPipe[0], errPipe[0], run);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  run.status = status;
  return run;
}

// The progress line lives on stderr's last line and is wiped before anything
// else is written.
class Progress {
 public:
  explicit Progress(size_t total) : total_(total), shown_(total > 1 && isatty(STDERR_FILENO)) {}
  void Show(size_t done, const std::u16string& file) {
    if (!shown_) return;
    std::fprintf(stderr, "\r\033[K[%zu/%zu] %s", done + 1, total_, Printable(file).c_str());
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

}  // namespace

int RunEach(const Command& command) {
  const std::string program = ProgramName();
  Progress progress(command.registries.size());
  bool allDone = true;
  for (size_t i = 0; i < command.registries.size(); ++i) {
    const std::u16string& file = command.registries[i];
    progress.Show(i, file);
    std::string error;
    ChildRun run = RunChild(program, ArgumentsFor(command, file), error);
    progress.Wipe();
    Pass(stdout, run.out);
    Pass(stderr, run.err);
    const std::string prefix = Printable(file) + ": ";
    if (run.status == -1) {
      Pass(stderr, prefix + "could not run (" + error + ")");
    } else if (WIFSIGNALED(run.status)) {
      Pass(stderr, prefix + "ended by signal " + std::to_string(WTERMSIG(run.status)));
    }
    if (!WIFEXITED(run.status) || WEXITSTATUS(run.status) != kExitDone) allDone = false;
  }
  return allDone ? kExitDone : kExitFailed;
}

}  // namespace cli
