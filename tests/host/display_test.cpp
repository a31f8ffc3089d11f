// A run that would show the device: a display that does not answer is one
// line and nothing made; a start-up error, where no terminal shows its line,
// is a message box too, named and drawn as the program (under Xvfb).
#include "tests/support/executable.h"
#include "tests/support/scratch.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// Checks the executable's start against dead displays, then against an X server the test starts
// itself. For the second check it spawns the program in its own session, polls the server until a
// window with the wanted title is viewable, reads its icon, asks it to close, and only then waits
// for the exit code and reads the error file. That order matters, since the icon goes with its
// window. The closing run uses a second thread, because the run has to be watched for a box while
// it is still going.
extern char** environ;

#ifdef QUENDAR_EXE
namespace {

namespace fs = std::filesystem;

// A display number no server has taken.
std::string FreeDisplay() {
  // A socket or a lock file alone marks a number as taken: with X97 and .X98-lock present the
  // answer is ":99".
  for (int n = 97;; ++n) {
    if (!fs::exists("/tmp/.X11-unix/X" + std::to_string(n)) && !fs::exists("/tmp/.X" + std::to_string(n) + "-lock"))
      return ":" + std::to_string(n);
  }
}

TEST(Display, OneThatDoesNotAnswerIsOneLineAndNothingMade) {
  const fs::path data = test_support::Scratch("data");
  const std::string nowhere = FreeDisplay();
  // `named` is the display the error line must quote. The Wayland case gives an existing but
  // socketless runtime folder and unsets DISPLAY, so no X display is left to try.
  struct Case {
    std::vector<std::string> env;
    std::vector<std::string> unset;
    std::string named;
  } cases[] = {
      {{"DISPLAY=" + nowhere}, {}, nowhere},
      {{"WAYLAND_DISPLAY=no-such-server", "XDG_RUNTIME_DIR=" + data.string()}, {"DISPLAY"}, "no-such-server"},
      // Asked for by name, the X platform is asked of its display alone.
      {{"DISPLAY=" + nowhere, "QT_QPA_PLATFORM=xcb"}, {}, nowhere},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.named);
    std::vector<std::string> env = c.env;
    env.push_back("XDG_DATA_HOME=" + data.string());
    const test_support::RunResult r = test_support::RunExecutable(QUENDAR_EXE, {}, env, false, c.unset);
    EXPECT_EQ(r.code, 1);
    // Compared whole, so an extra line from a library on standard error fails too.
    EXPECT_EQ(r.err, "quendar: cannot open display " + c.named + "\n");
    EXPECT_TRUE(fs::is_empty(data)) << "the default image was made";
  }
}

// An X server of the test's own, and what it shows.
class Xvfb {
 public:
  // Every early return leaves `connection_` null, which running() reports as false and the test
  // turns into a skip.
  Xvfb() {
    if (access("/usr/bin/Xvfb", X_OK) != 0) return;
    int ready[2];
    if (pipe(ready) != 0) return;
    const std::string fd = std::to_string(ready[1]);
    // With -displayfd the server picks a free display itself and writes its number to this
    // descriptor, which the child inherits under the same number.
    std::vector<std::string> args = {"Xvfb", "-displayfd", fd, "-nolisten", "tcp", "-screen", "0", "1024x768x24"};
    std::vector<char*> argv;
    // The pointers lead into the strings of `args`, which must stay unchanged until the spawn.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclose(&actions, ready[0]);
    const bool started = posix_spawn(&pid_, "/usr/bin/Xvfb", &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    // Closed before the read: while this process held a write end, a server that died without
    // writing would leave the read waiting forever.
    close(ready[1]);
    // It writes its display's number once it takes clients.
    char number[16] = {};
    // At most 15 bytes are read, so the zeroed buffer stays terminated; "99\n" becomes ":99".
    if (started && read(ready[0], number, sizeof number - 1) > 0) display_ = ":" + std::string(number, std::strcspn(number, "\n"));
    close(ready[0]);
    if (!display_.empty()) connection_ = xcb_connect(display_.c_str(), nullptr);
  }
  ~Xvfb() {
    if (connection_) xcb_disconnect(connection_);
    // The guard matters: kill with -1 would signal every process the user may signal.
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  // xcb_connect reports failure through a connection in an error state rather than null, so both
  // are checked.
  bool running() const { return connection_ && xcb_connection_has_error(connection_) == 0; }
  const std::string& display() const { return display_; }

  // The top-level window whose title is `title`, once one is mapped.
  std::optional<xcb_window_t> MappedWindow(const std::string& title) {
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    // No window manager runs on this server to reparent windows, so top-level ones stay direct
    // children of the root.
    auto* tree = xcb_query_tree_reply(connection_, xcb_query_tree(connection_, root), nullptr);
    std::optional<xcb_window_t> found;
    for (int i = 0; tree && i < xcb_query_tree_children_length(tree) && !found; ++i) {
      const xcb_window_t w = xcb_query_tree_children(tree)[i];
      auto* attributes = xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, w), nullptr);
      // A window destroyed since the tree was read gives no reply and counts as not mapped.
      const bool mapped = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
      free(attributes);
      if (mapped && Property(w, "_NET_WM_NAME", "UTF8_STRING") == title) found = w;
    }
    free(tree);
    return found;
  }

  // A window's property as bytes.
  std::string Property(xcb_window_t window, const char* name, const char* type) {
    // The length is in 4-byte units, so up to 4 MiB is read. An absent property or one of another
    // type gives an empty string.
    auto* reply = xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 0, window, Atom(name), Atom(type), 0, 1 << 20), nullptr);
    std::string bytes;
    if (reply) bytes.assign(static_cast<const char*>(xcb_get_property_value(reply)), xcb_get_property_value_length(reply));
    free(reply);
    return bytes;
  }

  // What a window manager's close button sends.
  void AskToClose(xcb_window_t window) {
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = Atom("WM_PROTOCOLS");
    event.data.data32[0] = Atom("WM_DELETE_WINDOW");
    event.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(connection_, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
    // The event has no reply to wait for, so without the flush it could stay in xcb's buffer.
    xcb_flush(connection_);
  }

 private:
  xcb_atom_t Atom(const char* name) {
    // The 0 has the server create an atom that does not exist yet, so a name no client has used
    // still gets one.
    auto* reply = xcb_intern_atom_reply(connection_, xcb_intern_atom(connection_, 0, std::strlen(name), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    free(reply);
    return atom;
  }

  pid_t pid_ = -1;
  std::string display_;
  xcb_connection_t* connection_ = nullptr;
};

// The executable started as the desktop's menu starts it: no terminal, its
// standard input and output nowhere, its standard error a file.
pid_t StartFromMenu(const std::vector<std::string>& args, const std::vector<std::string>& env, const fs::path& err) {
  std::vector<std::string> owned = {QUENDAR_EXE};
  owned.insert(owned.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : owned) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> vars = env;
  for (char** e = environ; *e; ++e) {
    const std::string var = *e;
    const std::string name = var.substr(0, var.find('='));
    // Inherited values of these are dropped even where `env` sets none: a leftover WAYLAND_DISPLAY
    // could send the box to the developer's own desktop.
    if (name == "DISPLAY" || name == "WAYLAND_DISPLAY" || name == "QT_QPA_PLATFORM" || name == "XDG_DATA_HOME") continue;
    vars.push_back(var);
  }
  std::vector<char*> envp;
  for (std::string& v : vars) envp.push_back(v.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  // Truncated at each start, so the line count covers this run alone.
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // A new session has no controlling terminal, so /dev/tty is out of the child's reach as well.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  pid_t pid = -1;
  EXPECT_EQ(posix_spawn(&pid, QUENDAR_EXE, &actions, &attributes, argv.data(), envp.data()), 0);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  return pid;
}

// The condition is tested before the deadline, so one that already holds returns at once;
// otherwise it is tried about every 5 ms for a minute.
template <typename Ready>
bool WaitUntil(Ready ready) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (!ready()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

std::string Slurp(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(Display, AStartupErrorWithNoTerminalIsShownInABox) {
  Xvfb x;
  if (!x.running()) GTEST_SKIP() << "Xvfb is needed (tools/setup.sh installs it)";
  const fs::path dir = test_support::Scratch("errors");
  const test_support::RunResult made = test_support::RunExecutable(QUENDAR_EXE, {"--new-image", (dir / "broken").string(), "--home-screen", "today"});
  ASSERT_EQ(made.code, 0) << made.err;
  // Replaces the registry of a valid image, so that file is the only thing wrong. The key to
  // delete is on the third line, hence "registry.reg:3" below.
  std::ofstream(dir / "broken" / "registry.reg", std::ios::binary) << "REGEDIT4\r\n\r\n[-HKEY_CURRENT_USER]\r\n";
  struct Case {
    const char* name;
    fs::path image;
    std::string says;
  } cases[] = {
      {"a malformed registry", dir / "broken", "registry.reg:3: expected a key below the root to delete"},
      {"a missing image", dir / "nowhere", "no such folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path err = dir / "err.txt";
    const pid_t run = StartFromMenu({"--image", c.image.string()}, {"DISPLAY=" + x.display()}, err);
    std::optional<xcb_window_t> box;
    ASSERT_TRUE(WaitUntil([&] { return (box = x.MappedWindow("Quendar")).has_value(); }))
        << "no box; standard error: " << Slurp(err);
    // The program's icon, as _NET_WM_ICON's width and height and pixels.
    const std::string icon = x.Property(*box, "_NET_WM_ICON", "CARDINAL");
    // Two 4-byte sizes and at least 16 by 16 pixels of 4 bytes: 8 + 1024 = 1032 bytes.
    EXPECT_GE(icon.size(), 2 * 4 + 16 * 16 * 4u) << "the box has no icon";
    x.AskToClose(*box);
    int status = 0;
    ASSERT_EQ(waitpid(run, &status, 0), run);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    // The same line on standard error, once.
    const std::string line = Slurp(err);
    EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1) << line;
    EXPECT_NE(line.find(c.says), std::string::npos) << line;
  }
  // With a terminal on standard error the line is all: the run ends without
  // a box (one that comes anyway is closed, and fails the test).
  std::atomic<bool> ended = false;
  test_support::RunResult terminal;
  std::thread withTerminal([&] {
    terminal = test_support::RunExecutable(QUENDAR_EXE, {"--image", (dir / "nowhere").string()},
                                           {"DISPLAY=" + x.display()}, true);
    ended = true;
  });
  std::optional<xcb_window_t> box;
  // `ended` is tested first, so a finished run stops the wait with `box` still empty.
  ASSERT_TRUE(WaitUntil([&] { return ended || (box = x.MappedWindow("Quendar")).has_value(); }));
  EXPECT_FALSE(box.has_value()) << "a box beside the terminal's line";
  // A box left open would keep the run going and the join below waiting.
  if (box) x.AskToClose(*box);
  withTerminal.join();
  EXPECT_EQ(terminal.code, 1);
  EXPECT_NE(terminal.err.find("no such folder"), std::string::npos) << terminal.err;
}

}  // namespace
#endif
