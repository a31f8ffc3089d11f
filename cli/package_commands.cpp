// softkeys package, package show and package install: a remap taken to a real
// device as a provisioning package, and the device's installer run here.
#include <afxwin.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "base/utf.h"
#include "cli/cli.h"
#include "cli/console.h"
#include "cli/failure_reason.h"
#include "cli/runs.h"
#include "commands/commands.h"
#include "commands/messages.h"
#include "host/launcher.h"
#include "image/host_files.h"
#include "image/host_image.h"
#include "installer/host_installer.h"
#include "registry/host_registry.h"
#include "store/home_screen.h"
#include "store/locations.h"

namespace cli {
namespace {

namespace fs = std::filesystem;
using host::ToUtf16;
using host::ToUtf8;
using host::installer::Setting;

// A softkey's label or target as it is stored, whole, up to its first zero:
// start-up's reading trims blanks and a target's last backslash for the
// dialog, but a package carries what set and Apply stored. Empty when
// absent. The store's scratch (appState.valueType) is left as start-up left
// it, so that the writes below take the type set would.
CString StoredText(SoftkeyId softkey, bool target) {
  HKEY root = HKEY_CURRENT_USER;
  CString path = TodayKeyPath(softkey);
  LPCWSTR name = target ? kTodayTargetValue : nullptr;
  if (IsManilaMode()) {
    const SoftkeyLocation* location = FindSoftkeyLocation(CurrentHomeScreenMode(), softkey);
    if (location == nullptr) return CString();
    root = HKEY_LOCAL_MACHINE;
    path = appState.homeKeyPath;
    name = target ? location->targetValue : location->labelValue;
  }
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, path.GetString(), 0, 0, &key) != ERROR_SUCCESS) return CString();
  DWORD type = 0, size = 0;
  std::u16string text;
  if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) == ERROR_SUCCESS) {
    text.assign((size + 1) / 2, u'\0');
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &size) != ERROR_SUCCESS)
      text.clear();
  }
  RegCloseKey(key);
  return CString(text.substr(0, text.find(u'\0')).c_str());
}

// Apply of both softkeys, or Reset, against the recording registry: what they
// would write here is what the package writes there. False with the line
// Apply or the store would show.
bool RecordChanges(const Command& command, std::vector<host::registry::RecordedChange>& changes, std::u16string& error) {
  host::registry::StartRecording();
  bool ok = true;
  if (command.reset) {
    // The Today screen's reset removes its keys; where they are missing here
    // the removal is still what the device is to do, so its result does not
    // count.
    ResetAndRefresh();
  } else {
    for (const SoftkeyId softkey : {kLeftSoftkey, kRightSoftkey}) {
      const CString label = StoredText(softkey, false), target = StoredText(softkey, true);
      switch (StoreSoftkey(softkey, label, target)) {
        case ApplyOutcome::InvalidText: error = msg::kInvalidFields; ok = false; break;
        case ApplyOutcome::WriteFailed: error = RemapFailedText(softkey); ok = false; break;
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
  std::error_code ec;
  const fs::path resolved = fs::weakly_canonical(registry, ec);
  for (const fs::path& file : {registry, ec ? registry : resolved})
    if (is(fs::path(file) += ".lock")) return u"is the lock file of the registry the package is made from";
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

std::u16string BaseName(const std::u16string& file) { return fs::path(file).filename().u16string(); }

// A host path as the user named it: a link to the package is the package.
// The installer itself follows no link at the end of a path.
fs::path HostFile(const std::u16string& file) {
  const fs::path path(ToUtf8(file));
  std::error_code ec;
  const fs::path resolved = fs::weakly_canonical(path, ec);
  return ec ? path : resolved;
}

}  // namespace

int MakePackage(const Command& command) {
  const fs::path output(ToUtf8(command.output));
  const fs::path registry = command.registries.empty() ? host::image::ImageDir() / "registry.reg"
                                                       : fs::path(ToUtf8(command.registries.front()));
  if (const std::u16string inTheWay = RegistryInTheWay(output, registry); !inTheWay.empty()) {
    Err(command.output + u": " + inTheWay);
    return kExitFailed;
  }
  std::vector<host::registry::RecordedChange> changes;
  std::u16string refused;
  if (!RecordChanges(command, changes, refused)) {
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
  if (host::installer::IsCabinetName(command.output) && !host::installer::WriteCabinet(document, bytes, error)) {
    Err(ToUtf16(error));
    return kExitFailed;
  }
  if (const int failed = host::image::ReplaceFile(output, std::string_view(reinterpret_cast<const char*>(bytes.data()),
                                                                          bytes.size()))) {
    Err(command.output + u": cannot be written (" + ToUtf16(std::strerror(failed)) + u")");
    return kExitFailed;
  }
  Out(u"package for the " + std::u16string(HomeScreenName()) + u" home screen: " + command.output);
  // As after Reset on the device, the Today screen reads its keys at boot only.
  if (!IsManilaMode()) Out(msg::kResetNeedsRestart);
  return kExitDone;
}

int ShowPackage(const Command& command) {
  std::vector<Setting> settings;
  std::string error;
  if (!host::installer::ReadPackageFile(HostFile(command.file), settings, error)) {
    Err(command.file + u": " + ToUtf16(error));
    return kExitFailed;
  }
  for (const Setting& s : settings) {
    if (command.json) OutRaw(JsonLine(s));
    else Out(Line(s));
  }
  return kExitDone;
}

int InstallPackage(const Command& command) {
  // Read before the image is mounted: a package that cannot be applied
  // changes nothing, not even a lock file.
  std::vector<Setting> settings;
  std::string error;
  const std::u16string name = BaseName(command.file);
  if (!host::installer::ReadPackageFile(HostFile(command.file), settings, error)) {
    Err(command.file + u": " + ToUtf16(error));
    Out(host::installer::ResultText(name, false));
    return kExitFailed;
  }
  host::launcher::Options options;
  options.image = ToUtf8(command.image);
  if (!host::launcher::MountImageForRun(options, ProgramName(), error)) {
    Complain(ProgramName(), error);
    return kExitFailed;
  }
  const LONG result = host::installer::Apply(settings);
  // Asked while the image's paths still stand, as a refused remap says it.
  const std::u16string why =
      result == ERROR_SUCCESS ? u"" : WriteFailureReason(result, host::image::ImageDir() / "registry.reg");
  host::image::UnmountImage();
  if (result != ERROR_SUCCESS) {
    Err(command.file + u": the registry refused the change (" + why + u")");
    Out(host::installer::ResultText(name, false));
    return kExitFailed;
  }
  Out(host::installer::ResultText(name, true));
  return kExitDone;
}

}  // namespace cli
