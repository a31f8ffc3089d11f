// Time from process start to the first painted frame, under the offscreen
// platform: the booted device's home screen and its program's dialog (the
// default run: boot, then the program's module on top), against the start
// of the program alone without a device (the program linked in, no boot:
// the start-up before the device booted) and a bare Qt window of the same
// size. Prints the medians and the ratios against the program alone.
//
//   bench_startup [RUNS]        measure (default 15 runs of each)
//   bench_startup --child-dialog IMAGE | --child-bare W H
//                                one run; writes one byte to stdout at the frame
// The booted runs are bench_startup_device's (device_child.cpp).
#include "host/launcher.h"
#include "qt/application.h"
#include "qt/qt_frontend.h"
#include "resources/module_resources.h"

#include <QApplication>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
namespace launcher = host::launcher;

void SignalFrame() {
  const char byte = 'f';
  if (write(STDOUT_FILENO, &byte, 1) != 1) std::_Exit(3);
}

int ChildDialog(const char* argv0, const std::string& image) {
  launcher::Options options;
  options.image = image;
  std::string error;
  if (!launcher::MountImageForRun(options, "quendar", error) ||
      !launcher::RegisterProgramResources({g_moduleResources, g_moduleResourcesSize}, error)) {
    std::fprintf(stderr, "bench_startup: %s\n", error.c_str());
    return 1;
  }
  int argc = 1;
  char* argv[] = {const_cast<char*>(argv0), nullptr};
  host::qt::Application app(argc, argv);
  host::qt::QtFrontEnd frontEnd;
  frontEnd.Show();
  frontEnd.EndAtFirstFrame(SignalFrame);
  return launcher::RunProgram("quendar", frontEnd, &frontEnd);
}

class BareWindow : public QWidget {
 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter(this).fillRect(rect(), Qt::white);
    if (!signalled_) {
      signalled_ = true;
      SignalFrame();
      QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    }
  }

 private:
  bool signalled_ = false;
};

int ChildBare(const char* argv0, int width, int height) {
  int argc = 1;
  char* argv[] = {const_cast<char*>(argv0), nullptr};
  QApplication app(argc, argv);
  BareWindow window;
  window.setFixedSize(width, height);
  window.show();
  return app.exec();
}

// Spawns one child and returns the milliseconds until its frame byte.
double TimeChild(std::vector<std::string> args) {
  int pipe[2];
  if (::pipe(pipe) != 0) std::exit(2);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipe[0]);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const auto start = Clock::now();
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) std::exit(2);
  close(pipe[1]);
  char byte = 0;
  const bool framed = read(pipe[0], &byte, 1) == 1;
  const auto at = Clock::now();
  close(pipe[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  posix_spawn_file_actions_destroy(&actions);
  if (!framed) {
    std::fprintf(stderr, "bench_startup: %s painted no frame\n", args[1].c_str());
    std::exit(1);
  }
  return std::chrono::duration<double, std::milli>(at - start).count();
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--child-dialog") return ChildDialog(argv[0], argv[2]);
  if (argc == 4 && std::string(argv[1]) == "--child-bare") return ChildBare(argv[0], std::atoi(argv[2]), std::atoi(argv[3]));
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;

  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  const auto image = std::filesystem::temp_directory_path() / ("bench-startup-" + std::to_string(getpid()));
  launcher::Options create;
  create.mode = launcher::Mode::NewImage;
  create.image = image;
  create.homeScreen = "today";
  std::string error;
  if (!launcher::CreateImageFromOptions(create, error)) {
    std::fprintf(stderr, "bench_startup: %s\n", error.c_str());
    return 1;
  }
  const std::string self = std::filesystem::canonical("/proc/self/exe").string();
  // The same size as the device window the front end shows around the screen.
  const std::string device = BENCH_DEVICE_EXE;
  std::vector<double> dialog, bare, home, booted;
  TimeChild({self, "--child-bare", "516", "693"});  // warms the file cache
  TimeChild({device, "--child-dialog", image.string()});
  for (int i = 0; i < runs; ++i) {
    dialog.push_back(TimeChild({self, "--child-dialog", image.string()}));
    home.push_back(TimeChild({device, "--child-home", image.string()}));
    booted.push_back(TimeChild({device, "--child-dialog", image.string()}));
    bare.push_back(TimeChild({self, "--child-bare", "516", "693"}));
  }
  std::filesystem::remove_all(image);
  const double d = Median(dialog), b = Median(bare), h = Median(home), bd = Median(booted);
  std::printf("start-up to first frame, median of %d runs (offscreen)\n", runs);
  std::printf("  bare Qt window                     %8.2f ms  %6.3f x the program alone\n", b, b / d);
  std::printf("  the program alone, no boot         %8.2f ms  (baseline)\n", d);
  std::printf("  booted device: home screen         %8.2f ms  %6.3f x\n", h, h / d);
  std::printf("  booted device: program's dialog    %8.2f ms  %6.3f x\n", bd, bd / d);
  return 0;
}
