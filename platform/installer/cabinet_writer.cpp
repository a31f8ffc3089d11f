// The package's cabinet, through libgcab: written with _setup.xml alone,
// uncompressed, as a Pocket PC takes it; read only when it is that.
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

bool ReadCabinet(const std::vector<uint8_t>& bytes, std::string& document, std::string& error) {
  GError* gerror = nullptr;
  Ref<GInputStream> stream(g_memory_input_stream_new_from_data(bytes.data(), static_cast<gssize>(bytes.size()), nullptr));
  Ref<GCabCabinet> cabinet(gcab_cabinet_new());
  if (!gcab_cabinet_load(cabinet.get(), stream.get(), nullptr, &gerror)) {
    error = "not a cabinet file (" + Message(gerror) + ")";
    return false;
  }
  GPtrArray* folders = gcab_cabinet_get_folders(cabinet.get());
  guint files = 0;
  GCabFile* setup = nullptr;
  for (guint i = 0; i < folders->len; ++i) {
    auto* folder = static_cast<GCabFolder*>(g_ptr_array_index(folders, i));
    if (gcab_folder_get_nfiles(folder) == 0) continue;
    if ((gcab_folder_get_comptype(folder) & GCAB_COMPRESSION_MASK) != GCAB_COMPRESSION_NONE) {
      error = "the cabinet is compressed; a package is stored uncompressed";
      return false;
    }
    files += gcab_folder_get_nfiles(folder);
    // The device's file names are case-blind: _SETUP.XML is the same file.
    GSList* list = gcab_folder_get_files(folder);
    for (GSList* at = list; at != nullptr; at = at->next) {
      auto* file = static_cast<GCabFile*>(at->data);
      if (g_ascii_strcasecmp(gcab_file_get_name(file), kSetupName) == 0) setup = file;
    }
    g_slist_free(list);
  }
  if (setup == nullptr) {
    error = "the cabinet holds no _setup.xml";
    return false;
  }
  if (files != 1) {
    error = "the cabinet holds other files besides _setup.xml";
    return false;
  }
  if (gcab_file_get_size(setup) > kMaxDocumentBytes) {
    error = "_setup.xml is larger than 1 MB";
    return false;
  }
  // Into memory: nothing is written anywhere.
  if (!gcab_cabinet_extract(cabinet.get(), nullptr, nullptr, nullptr, nullptr, nullptr, &gerror)) {
    error = "the cabinet could not be read (" + Message(gerror) + ")";
    return false;
  }
  GBytes* content = gcab_file_get_bytes(setup);
  if (content == nullptr) {
    error = "the cabinet could not be read";
    return false;
  }
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(content, &size));
  if (size > kMaxDocumentBytes) {
    error = "_setup.xml is larger than 1 MB";
    return false;
  }
  document.assign(data, size);
  return true;
}

}  // namespace host::installer
