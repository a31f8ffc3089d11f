// softkeys package, package show and package install: a remap taken to a real
// device as a provisioning package, and the device's installer run here.
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <algorithm>
#include <filesystem>

#include "base/chartype.h"
#include "app/program_calls.h"
#include "base/utf.h"
#include "cli/cli.h"
#include "cli/console.h"
#include "cli/failure_reason.h"
#include "cli/messages.h"
#include "cli/runs.h"
#include "cli/text.h"
#include "commands/messages.h"
#include "homescreen/host_homescreen.h"
#include "host/launcher.h"
#include "image/host_files.h"
#include "image/host_image.h"
#include "installer/host_installer.h"
#include "registry/host_registry.h"
#include "profiles.h"

namespace cli {
namespace {

namespace fs = std::filesystem;
using host::ToUtf16;
using host::ToUtf8;
using host::installer::Setting;

// Apply of both softkeys, or Reset, against the recording registry: what they
// would write here is what the package writes there. False with the line
// Apply or the store would show.
bool RecordChanges(const ProgramCalls& program, const Command& command, std::vector<host::registry::RecordedChange>& changes,
                   std::u16string& error) {
  host::registry::StartRecording();
  bool ok = true;
  if (command.reset) {
    // The Today screen's reset removes its keys; where they are missing here
    // the removal is still what the device is to do, so its result does not
    // count.
    program.resetAndRefresh();
  } else {
    for (const SoftkeyId softkey : {kLeftSoftkey, kRightSoftkey}) {
      const CString label = program.storedText(softkey, FALSE), target = program.storedText(softkey, TRUE);
      switch (program.storeSoftkey(softkey, label, target, nullptr)) {
        case ApplyOutcome::InvalidText: error = ::msg::kInvalidFields; ok = false; break;
        case ApplyOutcome::WriteFailed: error = program.remapFailedText(softkey); ok = false; break;
        case ApplyOutcome::Stored: break;
      }
      if (!ok) break;
    }
  }
  changes = host::registry::TakeRecording();
  return ok;
}

// The registry the package is made from, or its lock, compared by device and
// inode, so that a link to either is either: written over it, the package
// would take the registry's place. Empty when `output` is neither.
std::u16string RegistryInTheWay(const fs::path& output, const fs::path& registry) {
  struct stat out;
  if (stat(output.c_str(), &out) != 0) return {};
  auto is = [&](const fs::path& file) {
    struct stat st;
    return stat(file.c_str(), &st) == 0 && st.st_dev == out.st_dev && st.st_ino == out.st_ino;
  };
  if (is(registry)) return u"is the registry file the package is made from";
  if (is(host::registry::LockFileOf(registry))) return u"is the lock file of the registry the package is made from";
  return {};
}

// The value as it stands between quotes; Out writes control characters as
// \uXXXX.
std::u16string Quoted(std::u16string_view text) { return u"\"" + std::u16string(text) + u"\""; }

std::u16string NameText(const Setting& s) { return s.name.empty() ? u"(default)" : s.name; }

std::u16string Line(const Setting& s) {
  const std::u16string key = host::installer::KeyText(s);
  switch (s.kind) {
    case Setting::kSet: {
      const bool number = s.datatype == "integer" || s.datatype == "boolean";
      return u"set " + key + u" " + NameText(s) + u" = " + (number ? s.value : Quoted(s.value)) + u" " +
             ToUtf16(s.datatype);
    }
    case Setting::kRemoveValue: return u"remove " + key + u" " + NameText(s);
    case Setting::kRemoveKey: break;
  }
  return u"remove " + key;
}

std::string JsonLine(const Setting& s) {
  const std::string key = JsonString(host::installer::KeyText(s));
  switch (s.kind) {
    case Setting::kSet:
      return "{\"action\": \"set\", \"key\": " + key + ", \"name\": " + JsonString(s.name) +
             ", \"value\": " + JsonString(s.value) + ", \"datatype\": " + JsonString(ToUtf16(s.datatype)) + "}";
    case Setting::kRemoveValue:
      return "{\"action\": \"remove\", \"key\": " + key + ", \"name\": " + JsonString(s.name) + "}";
    case Setting::kRemoveKey: break;
  }
  return "{\"action\": \"remove\", \"key\": " + key + "}";
}

// A home screen's kind by the name the command line gives it.
const char16_t* KindName(host::homescreen::Look look) {
  switch (look) {
    case host::homescreen::Look::TouchFlo3D: return u"touchflo3d";
    case host::homescreen::Look::TouchFlo: return u"touchflo";
    case host::homescreen::Look::Today: break;
  }
  return u"today";
}

// Registry names compare as the registry compares them: without regard to case.
bool SameName(std::u16string_view a, std::u16string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char16_t x, char16_t y) { return host::ToUpper(x) == host::ToUpper(y); });
}

// Whether a setting changes what a home screen reads at `at`: its value, or
// a key at or above it removed.
bool Changes(const Setting& s, const host::homescreen::Location& at) {
  if (at.Empty() || s.root != at.root) return false;
  std::vector<std::u16string_view> names;
  for (std::u16string_view rest = at.key; !rest.empty();) {
    const size_t slash = rest.find(u'\\');
    names.push_back(rest.substr(0, slash));
    rest = slash == std::u16string_view::npos ? std::u16string_view() : rest.substr(slash + 1);
  }
  if (s.key.size() > names.size() || !std::equal(s.key.begin(), s.key.end(), names.begin(), SameName)) return false;
  if (s.kind == Setting::kRemoveKey) return true;
  return s.key.size() == names.size() && SameName(s.name, at.value);
}

// The kinds of home screen whose softkeys the settings change, by the names
// the command line gives them: the home screens as the device profiles
// describe them, whichever the device at hand has.
std::vector<std::u16string> HomeScreensSet(const std::vector<Setting>& settings) {
  host::homescreen::DeviceData data;
  std::string error;
  host::homescreen::ParseDeviceData(LegacyHomeScreenFile(), data, error);
  std::vector<std::u16string> names;
  for (const host::homescreen::HomeScreenData& home : data.homeScreens) {
    bool set = false;
    for (const host::homescreen::SoftkeyData& key : home.keys)
      for (const host::homescreen::Location* at : {&key.label, &key.command, &key.arguments})
        for (const Setting& s : settings) set = set || Changes(s, *at);
    if (set) names.push_back(KindName(home.look));
  }
  return names;
}

// "the today home screen", "the touchflo and touchflo3d home screens".
std::u16string HomeScreensText(const std::vector<std::u16string>& names) {
  std::u16string text = u"the ";
  for (size_t i = 0; i < names.size(); ++i)
    text += (i == 0 ? u"" : i + 1 == names.size() ? u" and " : u", ") + names[i];
  return text + (names.size() == 1 ? u" home screen" : u" home screens");
}

std::u16string BaseName(const std::string& file) { return PathText(fs::path(file).filename().string()); }

// A host path as the user named it: a link to the package is the package.
// The installer itself follows no link at the end of a path.
fs::path HostFile(const std::string& file) {
  const fs::path path(file);
  std::error_code ec;
  const fs::path resolved = fs::weakly_canonical(path, ec);
  return ec ? path : resolved;
}

}  // namespace

int MakePackage(const Context& context, const Command& command) {
  const ProgramCalls& program = *context.program;
  const fs::path output(command.output);
  const fs::path registry = command.registries.empty() ? host::image::ImageDir() / "registry.reg"
                                                       : fs::path(command.registries.front());
  if (const std::u16string inTheWay = RegistryInTheWay(output, registry); !inTheWay.empty()) {
    Err(PathText(command.output) + u": " + inTheWay);
    return kExitFailed;
  }
  std::vector<host::registry::RecordedChange> changes;
  std::u16string refused;
  if (!RecordChanges(program, command, changes, refused)) {
    Err(refused);
    return kExitFailed;
  }
  std::vector<Setting> settings;
  std::string error;
  if (!host::installer::SettingsFromRecording(changes, settings, error)) {
    Err(ToUtf16(error));
    return kExitFailed;
  }
  const std::string document = host::installer::WriteDocument(settings);
  std::vector<uint8_t> bytes(document.begin(), document.end());
  if (host::installer::IsCabinetName(PathText(command.output)) && !host::installer::WriteCabinet(document, bytes, error)) {
    Err(ToUtf16(error));
    return kExitFailed;
  }
  if (const int failed = host::image::ReplaceFile(output, std::string_view(reinterpret_cast<const char*>(bytes.data()),
                                                                          bytes.size()))) {
    Err(PathText(command.output) + u": cannot be written (" + ToUtf16(std::strerror(failed)) + u")");
    return kExitFailed;
  }
  Out(u"package for the " + std::u16string(HomeScreenName(*program.state)) + u" home screen: " + PathText(command.output));
  // As after Reset on the device, the Today screen reads its keys at boot only.
  if (IsTodayScreen(*program.state)) Out(msg::kResetNeedsRestart);
  return kExitDone;
}

int ShowPackage(const Context&, const Command& command) {
  std::vector<Setting> settings;
  std::string error;
  if (!host::installer::ReadPackageFile(HostFile(command.file), settings, error)) {
    Err(PathText(command.file) + u": " + ToUtf16(error));
    return kExitFailed;
  }
  const std::vector<std::u16string> homeScreens = HomeScreensSet(settings);
  if (command.json) {
    std::string list;
    for (const std::u16string& name : homeScreens) list += (list.empty() ? "" : ", ") + JsonString(name);
    OutRaw("{\"home_screens\": [" + list + "]}");
  } else {
    Out(homeScreens.empty() ? u"package that sets no home screen's softkeys"
                            : u"package for " + HomeScreensText(homeScreens));
  }
  for (const Setting& s : settings) {
    if (command.json) OutRaw(JsonLine(s));
    else Out(Line(s));
  }
  return kExitDone;
}

int InstallPackage(const Context& context, const Command& command) {
  // Read before the image is mounted: a package that cannot be applied
  // changes nothing, not even a lock file.
  std::vector<Setting> settings;
  std::string error;
  const std::u16string name = BaseName(command.file);
  if (!host::installer::ReadPackageFile(HostFile(command.file), settings, error)) {
    Err(PathText(command.file) + u": " + ToUtf16(error));
    Out(host::installer::ResultText(name, false));
    return kExitFailed;
  }
  host::launcher::Options options;
  options.image = fs::path(command.image);
  if (!host::launcher::MountImageForRun(options, context.programName, error)) {
    Complain(context.programName, error);
    Out(host::installer::ResultText(name, false));
    return kExitFailed;
  }
  const LONG result = host::installer::Apply(settings);
  // Asked while the image's paths still stand, as a refused remap says it.
  const std::u16string why =
      result == ERROR_SUCCESS ? u"" : WriteFailureReason(result, host::image::ImageDir() / "registry.reg");
  // The device runs one home screen: softkeys set for others are installed
  // but not seen.
  const host::homescreen::DeviceData data = host::launcher::DeviceDataOfImage();
  const std::vector<std::u16string> homeScreens = HomeScreensSet(settings);
  std::u16string running;
  if (!data.homeScreens.empty()) running = KindName(host::homescreen::RunningHomeScreen(data).look);
  host::image::UnmountImage();
  if (result != ERROR_SUCCESS) {
    Err(PathText(command.file) + u": the registry refused the change (" + why + u")");
    Out(host::installer::ResultText(name, false));
    return kExitFailed;
  }
  Out(host::installer::ResultText(name, true));
  if (!homeScreens.empty() && std::find(homeScreens.begin(), homeScreens.end(), running) == homeScreens.end()) {
    Complain(context.programName, "warning: this device's home screen, " + ToUtf8(running) +
                                ", does not read the softkeys this package sets for " + ToUtf8(HomeScreensText(homeScreens)));
  }
  return kExitDone;
}

}  // namespace cli
