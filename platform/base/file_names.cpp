#include "base/file_names.h"

#include "base/chartype.h"

namespace host {

bool HasExtension(std::u16string_view name, std::u16string_view extension) {
  if (name.size() < extension.size()) return false;
  const std::u16string_view end = name.substr(name.size() - extension.size());
  for (size_t i = 0; i < end.size(); ++i)
    if (ToUpper(end[i]) != ToUpper(extension[i])) return false;
  return true;
}

}  // namespace host
