// Several registry files: each one a run of the program of its own. The
// program's state starts from its load-time values once per process, so each
// file gets a child process of this executable; up to --jobs of them run at
// once, and each one's lines are passed on whole, in the order the files were
// given, as soon as it and every file before it are done.
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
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

// One file's run.
struct ChildRun {
  pid_t pid = -1;
  int fds[2] = {-1, -1};  // its stdout and stderr, read until their ends
  bool finished = false;
  int status = -1;  // as waitpid gives it; -1 when it could not start
  std::string error;  // why it could not start
  std::string out, err;
};

// Starts `run` on `args`: 0, or the errno that kept it from starting.
int StartChild(const std::string& program, const std::vector<std::string>& args, ChildRun& run) {
  int outPipe[2], errPipe[2];
  if (pipe2(outPipe, O_CLOEXEC) != 0) return errno;
  if (pipe2(errPipe, O_CLOEXEC) != 0) {
    const int why = errno;
    close(outPipe[0]);
    close(outPipe[1]);
    return why;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  // This very executable, whatever it was started as.
  const int spawned = posix_spawn(&run.pid, "/proc/self/exe", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(outPipe[1]);
  close(errPipe[1]);
  if (spawned != 0) {
    close(outPipe[0]);
    close(errPipe[0]);
    return spawned;
  }
  run.fds[0] = outPipe[0];
  run.fds[1] = errPipe[0];
  return 0;
}

bool IsShortOfResources(int error) { return error == EMFILE || error == ENFILE || error == EAGAIN; }

// Reads what is there from every running child, waiting until one of them
// has something; a child whose pipes have both ended is reaped. Returns the
// runs that finished.
std::vector<size_t> Collect(std::vector<ChildRun>& runs, const std::vector<size_t>& running) {
  std::vector<pollfd> fds;
  std::vector<std::pair<size_t, int>> owners;  // the run, and which of its pipes
  for (size_t i : running) {
    for (int p = 0; p < 2; ++p) {
      if (runs[i].fds[p] < 0) continue;
      fds.push_back({runs[i].fds[p], POLLIN, 0});
      owners.emplace_back(i, p);
    }
  }
  if (poll(fds.data(), fds.size(), -1) < 0) return {};  // interrupted: the caller comes back
  char buffer[65536];
  for (size_t k = 0; k < fds.size(); ++k) {
    if (fds[k].revents == 0) continue;
    ChildRun& run = runs[owners[k].first];
    int& fd = run.fds[owners[k].second];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      close(fd);
      fd = -1;
    } else {
      (owners[k].second == 0 ? run.out : run.err).append(buffer, static_cast<size_t>(n));
    }
  }
  std::vector<size_t> finished;
  for (size_t i : running) {
    ChildRun& run = runs[i];
    if (run.fds[0] >= 0 || run.fds[1] >= 0) continue;
    int status = 0;
    while (waitpid(run.pid, &status, 0) < 0 && errno == EINTR) {
    }
    run.status = status;
    run.finished = true;
    finished.push_back(i);
  }
  return finished;
}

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
  void Show(size_t done, const std::u16string& file) {
    if (!shown_) return;
    std::fprintf(stderr, "\r\033[K[%zu/%zu]%s%s", done, total_, file.empty() ? "" : " ", Printable(file).c_str());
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

// Every line of one file's run, and whether it was done.
bool Report(const std::u16string& file, const ChildRun& run) {
  Pass(stdout, run.out);
  Pass(stderr, run.err);
  const std::string prefix = Printable(file) + ": ";
  if (run.status == -1) {
    Pass(stderr, prefix + "could not run (" + run.error + ")");
  } else if (WIFSIGNALED(run.status)) {
    Pass(stderr, prefix + "ended by signal " + std::to_string(WTERMSIG(run.status)));
  }
  return run.status != -1 && WIFEXITED(run.status) && WEXITSTATUS(run.status) == kExitDone;
}

}  // namespace

int RunEach(const Command& command) {
  const std::string program = ProgramName();
  const std::vector<std::u16string>& files = command.registries;
  const size_t jobs = command.jobs != 0 ? command.jobs : CoresToUse();
  Progress progress(files.size());
  std::vector<ChildRun> runs(files.size());
  std::vector<size_t> running;
  size_t started = 0, done = 0, reported = 0, lastDone = 0, shownDone = 0;
  bool allDone = true;
  progress.Show(0, {});
  while (reported < files.size()) {
    while (running.size() < jobs && started < files.size()) {
      ChildRun& run = runs[started];
      const int why = StartChild(program, ArgumentsFor(command, files[started]), run);
      // Out of descriptors or processes for now: the next starts when one ends.
      if (why != 0 && IsShortOfResources(why) && !running.empty()) break;
      if (why == 0) {
        running.push_back(started);
      } else {
        run.error = std::strerror(why);
        run.finished = true;
        ++done;
        lastDone = started;
      }
      ++started;
    }
    if (!running.empty()) {
      for (size_t i : Collect(runs, running)) {
        ++done;
        lastDone = i;
      }
      std::erase_if(running, [&](size_t i) { return runs[i].finished; });
    }
    const size_t before = reported;
    while (reported < files.size() && runs[reported].finished) {
      if (reported == before) progress.Wipe();
      allDone = Report(files[reported], runs[reported]) && allDone;
      runs[reported] = ChildRun{};  // its lines are out: the memory goes back
      ++reported;
    }
    if (done != shownDone || reported != before) {
      progress.Show(done, files[lastDone]);
      shownDone = done;
    }
  }
  progress.Wipe();
  return allDone ? kExitDone : kExitFailed;
}

}  // namespace cli
