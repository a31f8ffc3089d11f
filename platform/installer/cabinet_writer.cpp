// Writing the package's cabinet with libgcab: _setup.xml alone, stored
// uncompressed, as every device's installer takes it, dated when it was made.
#include "installer/installer_internal.h"

#include <libgcab.h>

#include <memory>

namespace host::installer {
namespace {

constexpr char kSetupName[] = "_setup.xml";

template <typename T>
struct Unref {
  void operator()(T* p) const { g_object_unref(p); }
};
template <typename T>
using Ref = std::unique_ptr<T, Unref<T>>;

std::string Message(GError* error) {
  std::string text = error != nullptr && error->message != nullptr ? error->message : "failed";
  if (error != nullptr) g_error_free(error);
  return OneLine(std::move(text));
}

}  // namespace

bool WriteCabinet(const std::string& document, std::vector<uint8_t>& out, std::string& error) {
  GError* gerror = nullptr;
  Ref<GCabCabinet> cabinet(gcab_cabinet_new());
  Ref<GCabFolder> folder(gcab_folder_new(GCAB_COMPRESSION_NONE));
  GBytes* bytes = g_bytes_new(document.data(), document.size());
  Ref<GCabFile> file(gcab_file_new_with_bytes(kSetupName, bytes));
  g_bytes_unref(bytes);
  // The cabinet keeps the local time, as a file manager shows it; without
  // one its readers list 1980.
  GDateTime* now = g_date_time_new_now_local();
  gcab_file_set_date_time(file.get(), now);
  g_date_time_unref(now);
  if (!gcab_folder_add_file(folder.get(), file.get(), FALSE, nullptr, &gerror) ||
      !gcab_cabinet_add_folder(cabinet.get(), folder.get(), &gerror)) {
    error = "the cabinet could not be made: " + Message(gerror);
    return false;
  }
  Ref<GOutputStream> stream(g_memory_output_stream_new_resizable());
  if (!gcab_cabinet_write_simple(cabinet.get(), stream.get(), nullptr, nullptr, nullptr, &gerror) ||
      !g_output_stream_close(stream.get(), nullptr, &gerror)) {
    error = "the cabinet could not be written: " + Message(gerror);
    return false;
  }
  auto* memory = G_MEMORY_OUTPUT_STREAM(stream.get());
  const auto* data = static_cast<const uint8_t*>(g_memory_output_stream_get_data(memory));
  out.assign(data, data + g_memory_output_stream_get_data_size(memory));
  return true;
}

}  // namespace host::installer
