// Reading a package's cabinet with libmspack, the library cabextract reads
// cabinets with: stored, MSZIP, Quantum or LZX, a data checksum of 0 taken as
// none. Everything happens in memory: the cabinet is the bytes given, and
// _setup.xml is unpacked into a string that is never larger than the limit.
#include "installer/installer_internal.h"

#include <mspack.h>
#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace host::installer {
namespace {

constexpr char kSetupName[] = "_setup.xml";

// libmspack reaches files only through a table of calls: here one of them
// reads the cabinet's bytes, the other fills the document.
struct Memory {
  mspack_system calls;  // first: libmspack hands back a pointer to it
  const std::vector<uint8_t>* cabinet = nullptr;
  std::string* document = nullptr;
};

struct MemoryFile {
  Memory* memory;
  bool writing;
  size_t at = 0;
};

mspack_file* Open(mspack_system* self, const char*, int mode) {
  auto* memory = reinterpret_cast<Memory*>(self);
  if (mode != MSPACK_SYS_OPEN_READ && mode != MSPACK_SYS_OPEN_WRITE) return nullptr;
  return reinterpret_cast<mspack_file*>(new MemoryFile{memory, mode == MSPACK_SYS_OPEN_WRITE});
}

void Close(mspack_file* file) { delete reinterpret_cast<MemoryFile*>(file); }

int Read(mspack_file* handle, void* buffer, int bytes) {
  auto* file = reinterpret_cast<MemoryFile*>(handle);
  if (file->writing || bytes < 0) return -1;
  const std::vector<uint8_t>& cabinet = *file->memory->cabinet;
  const size_t n = std::min(static_cast<size_t>(bytes), cabinet.size() - std::min(file->at, cabinet.size()));
  if (n > 0) std::memcpy(buffer, cabinet.data() + file->at, n);
  file->at += n;
  return static_cast<int>(n);
}

int Write(mspack_file* handle, void* buffer, int bytes) {
  auto* file = reinterpret_cast<MemoryFile*>(handle);
  std::string& document = *file->memory->document;
  // The file's declared length, checked before extracting, bounds what comes.
  if (!file->writing || bytes < 0 || document.size() + static_cast<size_t>(bytes) > kMaxDocumentBytes) return -1;
  document.append(static_cast<const char*>(buffer), static_cast<size_t>(bytes));
  return bytes;
}

int Seek(mspack_file* handle, off_t offset, int mode) {
  auto* file = reinterpret_cast<MemoryFile*>(handle);
  const off_t size = static_cast<off_t>(file->memory->cabinet->size());
  const off_t base = mode == MSPACK_SYS_SEEK_START ? 0
                     : mode == MSPACK_SYS_SEEK_CUR ? static_cast<off_t>(file->at)
                                                   : size;
  if (file->writing || base + offset < 0 || base + offset > size) return -1;
  file->at = static_cast<size_t>(base + offset);
  return 0;
}

off_t Tell(mspack_file* handle) { return static_cast<off_t>(reinterpret_cast<MemoryFile*>(handle)->at); }

// Its warnings are for a person at cabextract's terminal; a refusal here says
// what is wrong in its own line.
void Message(mspack_file*, const char*, ...) {}

void* Alloc(mspack_system*, size_t bytes) { return std::malloc(bytes); }
void Free(void* p) { std::free(p); }
void Copy(void* from, void* to, size_t bytes) { std::memcpy(to, from, bytes); }

std::string Why(int error) {
  switch (error) {
    case MSPACK_ERR_READ: return "it is cut short";
    case MSPACK_ERR_SIGNATURE: return "no cabinet signature";
    case MSPACK_ERR_DATAFORMAT: return "its structure is damaged";
    case MSPACK_ERR_CHECKSUM: return "a data block fails its checksum";
    case MSPACK_ERR_DECRUNCH: return "its compressed data is damaged";
    case MSPACK_ERR_NOMEMORY: return "out of memory";
    default: return "libmspack error " + std::to_string(error);
  }
}

struct Decompressor {
  void operator()(mscab_decompressor* d) const { mspack_destroy_cab_decompressor(d); }
};

struct CabinetClosed {
  mscab_decompressor* cabd;
  void operator()(mscabd_cabinet* c) const { cabd->close(cabd, c); }
};

}  // namespace

bool ReadCabinet(const std::vector<uint8_t>& bytes, std::string& document, std::string& error) {
  int selftest = MSPACK_ERR_OK;
  MSPACK_SYS_SELFTEST(selftest);
  if (selftest != MSPACK_ERR_OK) {
    error = "the cabinet library does not match this build";
    return false;
  }
  std::string unpacked;
  Memory memory{{Open, Close, Read, Write, Seek, Tell, Message, Alloc, Free, Copy, nullptr}, &bytes, &unpacked};
  std::unique_ptr<mscab_decompressor, Decompressor> cabd(mspack_create_cab_decompressor(&memory.calls));
  if (!cabd) {
    error = "out of memory";
    return false;
  }
  mscabd_cabinet* cabinet = cabd->open(cabd.get(), "package");
  if (cabinet == nullptr) {
    error = "not a cabinet file (" + Why(cabd->last_error(cabd.get())) + ")";
    return false;
  }
  std::unique_ptr<mscabd_cabinet, CabinetClosed> open(cabinet, CabinetClosed{cabd.get()});

  int files = 0;
  mscabd_file* setup = nullptr;
  for (mscabd_file* file = cabinet->files; file != nullptr; file = file->next) {
    ++files;
    // The device's file names are case-blind: _SETUP.XML is the same file.
    if (strcasecmp(file->filename, kSetupName) == 0) setup = file;
  }
  if (setup == nullptr) {
    error = "the cabinet holds no _setup.xml";
    return false;
  }
  if (files != 1) {
    error = "the cabinet holds other files besides _setup.xml";
    return false;
  }
  // What its header declares, before anything is unpacked: a small cabinet
  // may unpack to gigabytes. Data before the file in its folder is unpacked
  // too, so it counts.
  if (setup->length > kMaxDocumentBytes) {
    error = "_setup.xml is larger than 1 MB";
    return false;
  }
  if (setup->offset > kMaxDocumentBytes - setup->length) {
    error = "the cabinet unpacks more than 1 MB to reach _setup.xml";
    return false;
  }
  if (int failed = cabd->extract(cabd.get(), setup, kSetupName)) {
    error = "the cabinet could not be read (" + Why(failed) + ")";
    return false;
  }
  document = std::move(unpacked);
  return true;
}

}  // namespace host::installer
