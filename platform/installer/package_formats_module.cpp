// The formats module's entry (linked with -Bsymbolic, so that these are its
// own functions and not the executable's calls of the same name).
#include "installer/installer_internal.h"
#include "installer/package_formats.h"

extern "C" __attribute__((visibility("default"))) const host::installer::PackageFormats* QuendarPackageFormats() {
  using namespace host::installer;
  static const PackageFormats formats = {ReadCabinet, WriteCabinet, ReadDocument, WriteDocument, KeyText,
                                         SettingsFromRecording};
  return &formats;
}
