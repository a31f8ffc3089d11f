// Shared inside the image service.
#pragma once

#include <filesystem>

namespace host::image::internal {

// files/ of the mounted image with every link resolved; null when none.
const std::filesystem::path* CanonicalRoot();

// Whether `p` is `root` or lies below it, element by element (both already
// resolved).
bool Within(const std::filesystem::path& root, const std::filesystem::path& p);

}  // namespace host::image::internal
