#include "host/options.h"

#include "image/host_image.h"
#include "profiles.h"

#include <charconv>
#include <climits>
#include <cstdlib>
#include <set>
#include <vector>

namespace host::launcher {
namespace {

// The image's own limits, so that the command line never makes an image that
// would not mount.
using image::kMaxDpi;
using image::kMinDpi;
constexpr int kMinScreen = image::kMinScreenSide, kMaxScreen = image::kMaxScreenSide;
constexpr int kMinZoom = 1, kMaxZoom = 8;

const char* const kValued[] = {"--image",  "--new-image", "--home-screen", "--os-version",     "--screen",
                               "--dpi",    "--screenshot", "--home-screenshot", "--zoom"};
const char* const kFlags[] = {"--help", "--version"};

bool IsOneOf(std::string_view name, std::span<const char* const> names) {
  for (const char* n : names)
    if (name == n) return true;
  return false;
}

// A whole decimal number in [low, high]; no sign, no blanks.
bool ParseNumber(std::string_view text, long low, long high, long& out) {
  if (text.empty() || text.front() < '0' || text.front() > '9') return false;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, out);
  return ec == std::errc() && ptr == end && out >= low && out <= high;
}

bool ParseScreen(std::string_view text, Options& out) {
  size_t x = text.find_first_of("xX");
  long w = 0, h = 0;
  if (x == std::string_view::npos || !ParseNumber(text.substr(0, x), kMinScreen, kMaxScreen, w) ||
      !ParseNumber(text.substr(x + 1), kMinScreen, kMaxScreen, h))
    return false;
  out.screenWidth = static_cast<int>(w);
  out.screenHeight = static_cast<int>(h);
  return true;
}

bool ParseOsVersion(std::string_view text, Options& out) {
  size_t dot = text.find('.');
  long major = 0, minor = 0;
  if (dot == std::string_view::npos || !ParseNumber(text.substr(0, dot), 1, 99, major) ||
      !ParseNumber(text.substr(dot + 1), 0, 99, minor))
    return false;
  out.osMajor = static_cast<unsigned>(major);
  out.osMinor = static_cast<unsigned>(minor);
  return true;
}

}  // namespace

bool ParseOptions(std::span<const std::string> args, Options& out, std::string& error) {
  Options parsed;
  std::set<std::string> seen;
  bool help = false, version = false;
  for (size_t i = 0; i < args.size(); ++i) {
    std::string_view arg = args[i];
    if (arg.size() < 3 || arg.substr(0, 2) != "--") {
      error = "unexpected argument '" + std::string(arg) + "' (try --help)";
      return false;
    }
    std::string name(arg.substr(0, arg.find('=')));
    std::optional<std::string> value;
    if (name.size() < arg.size()) value = std::string(arg.substr(name.size() + 1));
    if (IsOneOf(name, kFlags)) {
      if (value) {
        error = "option " + name + " takes no value";
        return false;
      }
      (name == "--help" ? help : version) = true;
      continue;
    }
    if (!IsOneOf(name, kValued)) {
      error = "unknown option '" + name + "' (try --help)";
      return false;
    }
    if (!seen.insert(name).second) {
      error = "option " + name + " given twice";
      return false;
    }
    if (!value) {
      if (i + 1 >= args.size()) {
        error = "option " + name + " needs a value";
        return false;
      }
      value = args[++i];
    }
    if (value->empty()) {
      error = "option " + name + " needs a value";
      return false;
    }
    // Every valued option but the numbers names a file or folder.
    if (value->size() >= PATH_MAX) {
      size_t cut = 60;
      while (cut > 0 && (static_cast<unsigned char>((*value)[cut]) & 0xC0) == 0x80) --cut;  // whole characters
      error = "option " + name + " wants a path of at most " + std::to_string(PATH_MAX - 1) + " characters, not '" +
              value->substr(0, cut) + "... (" + std::to_string(value->size()) + " bytes)'";
      return false;
    }
    const std::string& v = *value;
    if (name == "--image") {
      parsed.image = v;
    } else if (name == "--new-image") {
      parsed.mode = Mode::NewImage;
      parsed.image = v;
    } else if (name == "--home-screen") {
      parsed.homeScreen = v;
    } else if (name == "--screenshot") {
      parsed.screenshot = v;
    } else if (name == "--home-screenshot") {
      parsed.homeScreenshot = v;
    } else if (name == "--screen") {
      if (!ParseScreen(v, parsed)) {
        error = "--screen wants WIDTHxHEIGHT in pixels, each " + std::to_string(kMinScreen) + " to " +
                std::to_string(kMaxScreen) + ", not '" + v + "'";
        return false;
      }
    } else if (name == "--dpi") {
      long dpi = 0;
      if (!ParseNumber(v, kMinDpi, kMaxDpi, dpi)) {
        error = "--dpi wants dots per inch from " + std::to_string(kMinDpi) + " to " + std::to_string(kMaxDpi) +
                ", not '" + v + "'";
        return false;
      }
      parsed.dpi = static_cast<int>(dpi);
    } else if (name == "--zoom") {
      long zoom = 0;
      if (!ParseNumber(v, kMinZoom, kMaxZoom, zoom)) {
        error = "--zoom wants a whole factor from " + std::to_string(kMinZoom) + " to " + std::to_string(kMaxZoom) +
                ", not '" + v + "'";
        return false;
      }
      parsed.zoom = static_cast<int>(zoom);
    } else if (name == "--os-version") {
      if (!ParseOsVersion(v, parsed)) {
        error = "--os-version wants MAJOR.MINOR (such as 5.2), not '" + v + "'";
        return false;
      }
    }
  }
  if (help || version) {
    out = Options{};
    out.mode = help ? Mode::Help : Mode::Version;
    return true;
  }
  if (parsed.mode == Mode::NewImage) {
    for (const char* other : {"--image", "--screenshot", "--home-screenshot", "--zoom"}) {
      if (seen.count(other)) {
        error = std::string(other) + " cannot be used with --new-image";
        return false;
      }
    }
    if (parsed.homeScreen.empty()) {
      error = "--new-image needs --home-screen today|touchflo|touchflo3d";
      return false;
    }
    // A home screen no image is made for is a slip in the command line, not
    // a run that failed.
    if (!FindProfile(parsed.homeScreen)) {
      std::string names;
      for (std::string_view n : ProfileNames()) names += (names.empty() ? "" : ", ") + std::string(n);
      error = "unknown home screen '" + parsed.homeScreen + "' (choose " + names + ")";
      return false;
    }
  } else {
    if (seen.count("--screenshot") && seen.count("--home-screenshot")) {
      error = "--screenshot and --home-screenshot cannot be used together";
      return false;
    }
    for (const char* only : {"--home-screen", "--os-version", "--screen", "--dpi"}) {
      if (seen.count(only)) {
        error = std::string(only) + " only goes with --new-image";
        return false;
      }
    }
  }
  out = std::move(parsed);
  return true;
}

std::string HelpText(std::string_view exeName) {
  std::string n(exeName);
  return "Usage: " + n + " [--image DIR] [--screenshot FILE | --home-screenshot FILE] [--zoom N]\n"
         "       " + n + " --new-image DIR --home-screen today|touchflo|touchflo3d\n"
         "       " + std::string(n.size(), ' ') +
         " [--os-version MAJOR.MINOR] [--screen WxH] [--dpi N]\n"
         "       " + n + " COMMAND ...\n"
         "       " + n + " --help | --version\n"
         "\n"
         "Runs the program on an emulated device: a device image folder holding its\n"
         "registry, its file system and what the device reports about itself. The\n"
         "device boots to its home screen and starts the program on top; ending the\n"
         "program shows the home screen, whose Start menu starts it again. A first\n"
         "argument that is not an option is a command for the program itself, run\n"
         "without a screen or a boot; the program's commands follow below.\n"
         "\n"
         "  --image DIR        run on the image in DIR (default: the image in the user's\n"
         "                     data folder, created with the Today screen on first run)\n"
         "  --screenshot FILE  start, save the device screen as a PNG (in device pixels)\n"
         "                     once the first thing waiting for the user is shown, and\n"
         "                     end; needs no display. When that is a message box, its\n"
         "                     text goes to standard error and the exit status is 1\n"
         "  --home-screenshot FILE  boot, save the home screen as a PNG once it is\n"
         "                     shown, and end, starting no program; needs no display\n"
         "  --zoom N           show each device pixel as N x N screen pixels, 1 to 8\n"
         "                     (default: the largest that fits the screen)\n"
         "  --new-image DIR    create an image in DIR (a new or empty folder) and end\n"
         "  --home-screen NAME the home screen the new image runs:\n"
         "                     today, touchflo or touchflo3d\n"
         "  --os-version M.N   the OS version the new image reports (default 5.2)\n"
         "  --screen WxH       its screen in pixels, portrait (default 480x640)\n"
         "  --dpi N            its pixel density (default 192)\n"
         "  --help             show this text\n"
         "  --version          show the program's name and version\n"
         "\n"
         "Keys on the device screen: F1 and F2 press the left and right softkeys,\n"
         "F9 or Ctrl+R turns the screen, Ctrl+plus and Ctrl+minus zoom in and out,\n"
         "F12 soft-resets the device.\n"
         "Ctrl+Esc, and the Menu or Super key, open the Start menu; the arrow keys\n"
         "and Enter move through the home screen's items and open them.\n"
         "Qt's own messages are kept off standard error; set QUENDAR_QT_MESSAGES=1\n"
         "to see them.\n"
         "Exit status: 0 done, 1 the run failed, 2 a bad command line.\n";
}

std::filesystem::path DefaultImageDir(std::string_view exeName, std::string& error) {
  std::filesystem::path base;
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && *xdg && std::filesystem::path(xdg).is_absolute()) {
    base = xdg;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    base = std::filesystem::path(home) / ".local" / "share";
  } else {
    error = "cannot find the user's data folder: neither XDG_DATA_HOME nor HOME is set (use --image DIR)";
    return {};
  }
  return base / std::string(exeName) / "image";
}

bool HasDisplay() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    const char* value = std::getenv(name);
    if (value && *value) return true;
  }
  return false;
}

}  // namespace host::launcher
