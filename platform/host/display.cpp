#include "host/display.h"

#include <dlfcn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string_view>

namespace host::launcher {
namespace {

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// An X display answers when a client can connect to it, with its
// authorisation, as the toolkit would. The client library is the one the
// toolkit's X platform uses, loaded only here; without it the toolkit cannot
// open the display either, and says so itself.
bool XAnswers(const std::string& display) {
  void* xcb = dlopen("libxcb.so.1", RTLD_NOW | RTLD_LOCAL);
  if (!xcb) return true;
  using Connect = void* (*)(const char*, int*);
  using HasError = int (*)(void*);
  using Disconnect = void (*)(void*);
  const auto connect = reinterpret_cast<Connect>(dlsym(xcb, "xcb_connect"));
  const auto hasError = reinterpret_cast<HasError>(dlsym(xcb, "xcb_connection_has_error"));
  const auto disconnect = reinterpret_cast<Disconnect>(dlsym(xcb, "xcb_disconnect"));
  bool answers = true;
  if (connect && hasError && disconnect) {
    void* connection = connect(display.c_str(), nullptr);
    answers = connection && hasError(connection) == 0;
    if (connection) disconnect(connection);
  }
  dlclose(xcb);
  return answers;
}

// A Wayland display is a socket: WAYLAND_DISPLAY itself when it is a path,
// else that name in XDG_RUNTIME_DIR.
bool WaylandAnswers(const std::string& display) {
  std::string path = display;
  if (path.empty() || path[0] != '/') {
    const std::string runtime = Env("XDG_RUNTIME_DIR");
    if (runtime.empty()) return false;
    path = runtime + "/" + path;
  }
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return true;  // nothing known against it
  const bool answers = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return answers;
}

}  // namespace

bool DisplayAnswers(std::string& unreachable) {
  const std::string x = Env("DISPLAY"), wayland = Env("WAYLAND_DISPLAY"), platform = Env("QT_QPA_PLATFORM");
  // A platform the user chose: checked when it is one of the two, else the
  // toolkit's own affair (offscreen, vnc and the like need no display).
  if (!platform.empty()) {
    const std::string_view first = std::string_view(platform).substr(0, platform.find(';'));
    if (first == "xcb" && !XAnswers(x)) {
      unreachable = x;
      return false;
    }
    if (first.rfind("wayland", 0) == 0 && !WaylandAnswers(wayland)) {
      unreachable = wayland;
      return false;
    }
    return true;
  }
  const bool xAnswers = !x.empty() && XAnswers(x);
  const bool waylandAnswers = !wayland.empty() && WaylandAnswers(wayland);
  if (!xAnswers && !waylandAnswers) {
    unreachable = !x.empty() ? x : wayland;
    return false;
  }
  // Only one answers: the toolkit is to try that one alone.
  if (!xAnswers || !waylandAnswers) setenv("QT_QPA_PLATFORM", xAnswers ? "xcb" : "wayland", 1);
  return true;
}

}  // namespace host::launcher
