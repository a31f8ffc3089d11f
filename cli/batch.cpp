// Several registry files: each one a run of the program of its own. The
// program's state starts from its load-time values once per process, so each
// file gets a child process: forked by a server (see fork_server.h) when
// there is one, else a fresh start of this executable. Up to --jobs of them
// run at once, each started and waited for by a thread of its own (a start
// holds its thread until the child has replaced itself, so one thread
// starting them all would cap the batch at its own pace); this thread passes
// on each file's lines whole, in the order the files were given, as soon as
// it and every file before it are done.
//
// A file whose run cannot start for want of processes or descriptors waits
// for a running one to end. When none is running, the batch gives up what it
// holds for speed, a server at a time, then fresh starts, and at the last
// runs the file in its own process with the program loaded afresh: a batch
// never fails a file for what a smaller batch would have had.
#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <stdio.h>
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

#include "cli/cli.h"
#include "cli/console.h"
#include "cli/drain.h"
#include "cli/fork_server.h"
#include "cli/runs.h"
#include "cli/text.h"

extern char** environ;

namespace cli {
namespace {

// One file's run, as its worker leaves it.
struct FileRun {
  bool finished = false;
  bool started = false;
  int status = 0;     // as waitpid gives it, once started
  std::string error;  // why it could not start, or why its status is unknown
  std::string out, err;
};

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
int StartFresh(const std::string& program, const std::vector<std::string>& args, pid_t& pid, int fds[2]) {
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

// Hands file `index` to `server`, for a child of its own: its pid, and the
// read ends of its stdout and stderr.
int StartInServer(ForkServer& server, size_t index, pid_t& pid, int fds[2]) {
  return StartWithPipes([&](int out, int err) { return server.Start(index, out, err, pid); }, fds);
}

bool IsShortOfResources(int error) { return error == EMFILE || error == ENFILE || error == EAGAIN; }

unsigned CoresToUse() {
  cpu_set_t cpus;
  CPU_ZERO(&cpus);
  if (sched_getaffinity(0, sizeof cpus, &cpus) != 0) return 1;
  return static_cast<unsigned>(std::max(1, CPU_COUNT(&cpus)));
}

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

// What a child wrote to one of its streams, as whole lines.
void WriteChildOutput(FILE* stream, const std::string& text) {
  std::fputs(text.c_str(), stream);
  if (!text.empty() && text.back() != '\n') std::fputc('\n', stream);
  std::fflush(stream);
}

// Every line of one file's run; true when it was done.
bool Report(const std::string& file, const FileRun& run) {
  WriteChildOutput(stdout, run.out);
  WriteChildOutput(stderr, run.err);
  const std::string prefix = Printable(PathText(file)) + ": ";
  if (!run.started) {
    WriteChildOutput(stderr, prefix + "could not run (" + run.error + ")");
    return false;
  }
  if (!run.error.empty()) {
    WriteChildOutput(stderr, prefix + run.error);
    return false;
  }
  if (WIFSIGNALED(run.status)) WriteChildOutput(stderr, prefix + "ended by signal " + std::to_string(WTERMSIG(run.status)));
  return WIFEXITED(run.status) && WEXITSTATUS(run.status) == kExitDone;
}

// The files' runs, shared by the threads that do them and the one that
// reports them.
class Batch {
 public:
  Batch(const Context& context, const Command& command, std::vector<ForkServer>& servers)
      : context_(context), command_(command), runs_(command.registries.size()) {
    for (ForkServer& server : servers) idle_.push_back(&server);
  }

  // Takes the next file not yet taken and runs it, until none is left.
  void Work() {
    std::unique_lock lock(mutex_);
    while (next_ < runs_.size()) {
      const size_t file = next_++;
      FileRun run = Run(file, lock);
      run.finished = true;
      runs_[file] = std::move(run);
      ++ended_;
      lastEnded_ = file;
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
      std::vector<FileRun> ready;
      while (reported + ready.size() < files.size() && runs_[reported + ready.size()].finished)
        ready.push_back(std::move(runs_[reported + ready.size()]));
      const size_t ended = ended_, last = lastEnded_;
      lock.unlock();
      if (!ready.empty()) progress.Wipe();
      for (const FileRun& run : ready) allDone = Report(files[reported++], run) && allDone;
      if (ended != shown || !ready.empty()) progress.Show(ended, files[last]);
      shown = ended;
      lock.lock();
    }
    lock.unlock();
    progress.Wipe();
    return allDone;
  }

 private:
  // How a file's run is started, cheapest first.
  enum class Way { Server, Fresh, Here };

  // Runs `file` in the cheapest way the resources allow, waiting for a
  // running one to end, or giving up a way, while they allow none. The lock
  // is held on entry and on return, and released while a run goes on.
  FileRun Run(size_t file, std::unique_lock<std::mutex>& lock) {
    while (true) {
      if (WaitForWay(lock) == Way::Here) return RunHere(file, lock);
      ForkServer* server = idle_.empty() ? nullptr : idle_.back();
      if (server) idle_.pop_back();
      ++running_;
      lock.unlock();
      FileRun run;
      const int why = server ? RunInServer(*server, file, run) : RunFresh(file, run);
      lock.lock();
      RunEnded();
      if (server && server->running()) idle_.push_back(server);
      // A server that went away before it forked: another way, at once.
      if (server && !server->running() && !run.started) continue;
      if (why == 0 || !IsShortOfResources(why)) return run;
      if (running_ > 0) {
        const size_t freed = freed_;
        changed_.wait(lock, [&] { return freed_ != freed || running_ == 0; });
      } else {
        GiveUpAWay();
      }
    }
  }

  // The cheapest way left. Only one file at a time runs in this process.
  Way WaitForWay(std::unique_lock<std::mutex>& lock) {
    if (!freshGivenUp_) return idle_.empty() ? Way::Fresh : Way::Server;
    changed_.wait(lock, [&] { return !hereRunning_; });
    return Way::Here;
  }

  // Nothing runs and still a run could not start: one server fewer (each
  // holds a process and a descriptor), else no more fresh starts.
  void GiveUpAWay() {
    if (!idle_.empty()) {
      idle_.back()->Stop();
      idle_.pop_back();
      return;
    }
    freshGivenUp_ = true;
  }

  int RunInServer(ForkServer& server, size_t file, FileRun& run) {
    pid_t pid = -1;
    int fds[2] = {-1, -1};
    const int why = StartInServer(server, file, pid, fds);
    if (why != 0) return CouldNotStart(why, run);
    run.started = true;
    DrainBoth(fds[0], fds[1], run.out, run.err);
    if (server.Wait(pid, run.status) != 0) run.error = "its end went unseen with the server that forked it";
    return 0;
  }

  int RunFresh(size_t file, FileRun& run) {
    pid_t pid = -1;
    int fds[2] = {-1, -1};
    const int why = StartFresh(context_.programName, ArgumentsFor(command_, command_.registries[file]), pid, fds);
    if (why != 0) return CouldNotStart(why, run);
    run.started = true;
    DrainBoth(fds[0], fds[1], run.out, run.err);
    while (waitpid(pid, &run.status, 0) < 0 && errno == EINTR) {
    }
    return 0;
  }

  static int CouldNotStart(int why, FileRun& run) {
    run.error = std::strerror(why);
    return why;
  }

  // The run in this process, with the program loaded afresh for every file
  // after the first, and its lines caught as a child's would be.
  FileRun RunHere(size_t file, std::unique_lock<std::mutex>& lock) {
    hereRunning_ = true;
    ++running_;
    const bool fresh = programUsed_;
    programUsed_ = true;
    lock.unlock();
    FileRun run;
    std::string error;
    Context here = context_;
    if (fresh && !(here.program = (*context_.load)(true, error))) {
      run.error = error;
    } else {
      char* out = nullptr;
      char* err = nullptr;
      size_t outSize = 0, errSize = 0;
      FILE* outStream = open_memstream(&out, &outSize);
      FILE* errStream = open_memstream(&err, &errSize);
      if (outStream && errStream) {
        SetStreams(outStream, errStream);
        const int code = RunOneFile(here, command_, file);
        SetStreams(stdout, stderr);
        run.started = true;
        run.status = W_EXITCODE(code, 0);
      } else {
        run.error = std::strerror(errno);
      }
      if (outStream) std::fclose(outStream);
      if (errStream) std::fclose(errStream);
      if (out) run.out.assign(out, outSize);
      if (err) run.err.assign(err, errSize);
      std::free(out);
      std::free(err);
    }
    lock.lock();
    hereRunning_ = false;
    RunEnded();
    return run;
  }

  void RunEnded() {
    --running_;
    ++freed_;
    changed_.notify_all();
  }

  const Context& context_;
  const Command& command_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<FileRun> runs_;
  std::vector<ForkServer*> idle_;  // the servers running and free to take a file
  bool freshGivenUp_ = false;      // fresh starts could not be had with nothing running
  bool hereRunning_ = false;       // a file runs in this process now
  bool programUsed_ = false;       // a file has run in this process's program
  size_t next_ = 0;                // the next file to take
  size_t running_ = 0;             // runs going on now
  size_t freed_ = 0;               // runs ended, each freeing what it held
  size_t ended_ = 0;               // runs ended
  size_t lastEnded_ = 0;           // the file whose run ended last
};

}  // namespace

int RunEach(const Context& context, const Command& command) {
  const size_t jobs = std::min<size_t>(command.jobs != 0 ? command.jobs : CoresToUse(), command.registries.size());
  std::vector<ForkServer> servers;
  if (const std::optional<size_t> file = ForkServer::StartAll(servers, jobs)) {
    // A child of a server: the one file's run, as its own process would do it.
    return RunOneFile(context, command, *file);
  }
  Batch batch(context, command, servers);
  std::vector<std::thread> workers;
  try {
    while (workers.size() < jobs) workers.emplace_back([&batch] { batch.Work(); });
  } catch (const std::system_error&) {
    // No more threads to be had: the ones there are take every file.
  }
  // Not even one: this thread runs the files, then reports them.
  if (workers.empty()) batch.Work();
  const bool allDone = batch.ReportInOrder();
  for (std::thread& worker : workers) worker.join();
  return allDone ? kExitDone : kExitFailed;
}

}  // namespace cli
