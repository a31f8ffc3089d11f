// The launcher's steps between the command line and the front end: images,
// the program's module, the version line and the run itself. Nothing here
// names the program; the front end is given, so that the steps run headless.
#pragma once

#include "host/options.h"

#include <wintypes.h>

#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace host {
class FrontEnd;
class FileDialogPresenter;
}  // namespace host

namespace host::homescreen {
struct DeviceData;
}

namespace host::launcher {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;  // the run could not start (image, resources, display)
constexpr int kExitUsage = 2;   // a bad command line

// A line for the terminal: control characters written \u00XX, as the
// program's command line writes them, so that a name or text from the user or
// the image can neither move the cursor nor end the line.
std::string PrintableLine(std::string_view text);

// The base name of the executable ("/usr/bin/tool.bin" gives "tool").
std::string ExeBaseName(std::string_view argv0);

// The module handle the program's resources are registered under.
HINSTANCE ProgramInstance();

// Registers the program's compiled .res (which must outlive the run) as
// ProgramInstance()'s resources.
bool RegisterProgramResources(std::span<const BYTE> res, std::string& error);

// "<ProductName> <product version>" from the registered version resource,
// such as "Tool 1.2.3" (a fourth number only when it is not 0); false with an
// error when it is missing or malformed.
bool VersionLine(std::string& out, std::string& error);

// --new-image: creates the image the options describe (profile by home-screen
// name, device defaults overridden by --os-version, --screen, --dpi).
bool CreateImageFromOptions(const Options& options, std::string& error);

// Mounts the image to run on: options.image, else the default image, which is
// created (Today screen) when its folder is missing or empty. A folder that
// exists and is no image is refused and left as it was.
bool MountImageForRun(const Options& options, std::string_view exeName, std::string& error);

// Runs the mounted program with `frontEnd`: the front end and the file dialog
// presenter are set, the application object runs on this thread with
// `commandLine` until it ends or the device restarts, then the device clock
// shuts down (a sleeping worker never returns into a program that is gone),
// the front end is unset and the image unmounted. Returns the process exit
// code: the program's own, or kExitFailed when it could not run.
int RunProgram(std::string_view exeName, FrontEnd& frontEnd, FileDialogPresenter* presenter,
               const std::u16string& commandLine = {});

// True when the arguments are a command line for the program rather than the
// launcher's options: the first one is a word, not an option.
bool IsProgramCommandLine(std::span<const std::string> args);

// The program's own command line, run without a screen and without a boot:
// a tool of the program's, linked into the executable, defines it. `args` are
// the arguments after the executable's name; `module` is the program's
// module, loaded only when the command needs the program. `toSharedRuntime`,
// when given, runs the command afresh as this process in the executable on
// the shared C++ runtime, and does not return: the tool calls it first for a
// command whose libraries bring that runtime, so that no process holds two.
// Returns the exit status.
int RunProgramTool(std::string_view exeName, std::span<const std::string> args, const std::filesystem::path& module,
                   void (*toSharedRuntime)());

// ---- The program on the emulated device ----

// The program's name as the device's class library gives it: its module's
// file name, from its device path, without the extension.
std::u16string ProgramName();

// Starts the program once, on this thread, with a command line (empty from
// the device shell), and returns its exit code (kExitFailed when it could
// not start). A device restart goes through it as an exception.
using ProgramStart = std::function<int(const std::u16string& commandLine)>;

// The program linked into this executable (its tests).
ProgramStart LinkedProgram();
// The program's module file, loaded for each start and unloaded at its end.
ProgramStart ModuleProgram(const std::filesystem::path& module);
// The folder of the program's modules, found from the running executable's
// own place so that a moved installation still finds them: beside it in the
// build tree, <exe dir>/HOST_MODULE_DIR (such as ../lib/tool) once installed.
std::filesystem::path ModuleFolder();

// The mounted image's home-screen file, parsed; an image made before it had
// one gets each home screen as its kind's profile describes it.
homescreen::DeviceData DeviceDataOfImage();

// Places the program's file on the mounted image when an older image lacks
// it. False with an error when it cannot be written.
bool InstallProgramFile(std::string& error);

struct DeviceRun {
  bool startProgram = true;         // the default run: the program on top at once
  std::function<void()> homeShown;  // each time a boot's home screen is up
};

// Boots the mounted image with `frontEnd` and runs it until the front end has
// no more input: the device shell knows the program by its device path, and
// `start` runs it each time it is opened. Restarts boot again; the emulator
// goes on. The device clock shuts down and the image is unmounted at the end.
int RunDevice(FrontEnd& frontEnd, FileDialogPresenter* presenter, const ProgramStart& start, const DeviceRun& run);

}  // namespace host::launcher
