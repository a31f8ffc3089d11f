// The registry's calls on the mounted document: keys and values through
// handles. Mounting is in store_mount.cpp, keeping in step with the file in
// store_sync.cpp, storing changes in store_writes.cpp, the file itself in
// store_files.cpp and its lock in file_lock.cpp.
#include "registry/registry_store.h"

#include <unistd.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <span>

#include "registry/host_registry.h"
#include "registry/store_state.h"
#include "winreg.h"

namespace host::registry {

namespace {

bool IsPredefined(HKEY key) {
  auto value = reinterpret_cast<uintptr_t>(key);
  return value >= 0x80000000u && value < 0x80000000u + kDeviceRootCount;
}

// The key behind a handle, after any reload.
LONG Resolve(State& s, HKEY handle, Key*& key) {
  if (!s.mounted) return IsPredefined(handle) ? ERROR_REGISTRY_IO_FAILED : ERROR_INVALID_HANDLE;
  if (IsPredefined(handle)) {
    key = s.doc.roots[reinterpret_cast<uintptr_t>(handle) - 0x80000000u].get();
    ReadValues(s.doc, *key);
    return ERROR_SUCCESS;
  }
  auto it = s.handles.find(reinterpret_cast<uintptr_t>(handle));
  if (it == s.handles.end()) return ERROR_INVALID_HANDLE;
  if (it->second == nullptr) return ERROR_KEY_DELETED;
  key = it->second;
  // The file is read lazily: a key's values, when a call first reaches it.
  ReadValues(s.doc, *key);
  return ERROR_SUCCESS;
}

HKEY NewHandle(State& s, Key* key) {
  uintptr_t id = s.nextHandle;
  s.nextHandle += 4;
  s.handles.emplace(id, key);
  return reinterpret_cast<HKEY>(id);
}

size_t Depth(const Key* key) {
  size_t depth = 0;
  for (; key->parent != nullptr; key = key->parent) ++depth;
  return depth;
}

Key* Walk(Key* key, const detail::KeyPath& path, size_t& found) {
  for (found = 0; found < path.size(); ++found) {
    Key* child = key->FindChild(path[found]);
    if (child == nullptr) break;
    key = child;
  }
  return key;
}

bool Within(const Key* key, const Key* ancestor) {
  for (; key != nullptr; key = key->parent) {
    if (key == ancestor) return true;
  }
  return false;
}

// Marks every handle into `removed` deleted, and says which they were and
// where they pointed, so that taking the deletion back can restore them.
std::vector<std::pair<uintptr_t, Key*>> DropHandlesWithin(State& s, const Key* removed) {
  std::vector<std::pair<uintptr_t, Key*>> dropped;
  for (auto& [id, open] : s.handles) {
    if (open != nullptr && Within(open, removed)) {
      dropped.emplace_back(id, open);
      open = nullptr;
    }
  }
  return dropped;
}

// A set or removal made while recording: where it happens (the root and the
// names below it, `below` added under `key`) and what it stores.
void Record(State& s, RecordedChange::Kind kind, const Key* key, const std::vector<std::u16string>& below,
            std::u16string_view name, DWORD type, std::span<const uint8_t> data) {
  RecordedChange change{kind, nullptr, {}, std::u16string(name), type, {data.begin(), data.end()}};
  for (; key->parent != nullptr; key = key->parent)
    change.key.insert(change.key.begin(), std::u16string(std::u16string_view(key->name)));
  change.root = reinterpret_cast<HKEY>(uintptr_t{0x80000000u} + RootOf(s.doc, key));
  change.key.insert(change.key.end(), below.begin(), below.end());
  s.record.push_back(std::move(change));
}

}  // namespace

namespace detail {

std::vector<HKEY>& FlushLog() {
  static std::vector<HKEY>* log = new std::vector<HKEY>;
  return *log;
}

LONG OpenKey(HKEY parent, const KeyPath& path, HKEY* result) {
  State& s = ProcessRegistry();
  LockedForRead locked(s);
  Key* key = nullptr;
  if (LONG error = Resolve(s, parent, key)) return error;
  size_t found = 0;
  key = Walk(key, path, found);
  if (found < path.size()) return ERROR_FILE_NOT_FOUND;
  *result = NewHandle(s, key);
  return ERROR_SUCCESS;
}

LONG CreateKey(HKEY parent, const KeyPath& path, HKEY* result, DWORD* disposition) {
  State& s = ProcessRegistry();
  {
    // Opening what exists already changes nothing and needs no file lock of
    // its own.
    LockedForRead locked(s);
    Key* key = nullptr;
    if (LONG error = Resolve(s, parent, key)) return error;
    if (Depth(key) + path.size() > kMaxDepth) return ERROR_INVALID_PARAMETER;
    size_t found = 0;
    key = Walk(key, path, found);
    if (found == path.size()) {
      *result = NewHandle(s, key);
      if (disposition != nullptr) *disposition = REG_OPENED_EXISTING_KEY;
      return ERROR_SUCCESS;
    }
  }
  LockedForChange locked(s);
  if (locked.error != ERROR_SUCCESS) return locked.error;
  Key* key = nullptr;
  if (LONG error = Resolve(s, parent, key)) return error;
  size_t found = 0;
  key = Walk(key, path, found);
  if (found == path.size()) {  // another process made it meanwhile
    *result = NewHandle(s, key);
    if (disposition != nullptr) *disposition = REG_OPENED_EXISTING_KEY;
    return ERROR_SUCCESS;
  }
  Key* top = key;
  const size_t at = top->children.size();
  Growth growth;
  for (size_t i = found; i < path.size(); ++i) {
    key = key->AddChild(path[i]);
    key->explicitSection = true;
    growth.Add(s.doc, *key);
  }
  auto undo = [&s, top, at] {
    KeyPtr made = top->RemoveChild(at);
    DropHandlesWithin(s, made.get());
  };
  if (LONG error = Store(s, locked.lock, undo, growth)) return error;
  *result = NewHandle(s, key);
  if (disposition != nullptr) *disposition = REG_CREATED_NEW_KEY;
  return ERROR_SUCCESS;
}

std::function<void(ValueCall, std::u16string_view)>& BeforeValueCallHook() {
  static auto* hook = new std::function<void(ValueCall, std::u16string_view)>;
  return *hook;
}

LONG QueryValue(HKEY handle, std::u16string_view name, DWORD* type, BYTE* data, DWORD* size) {
  if (BeforeValueCallHook()) BeforeValueCallHook()(ValueCall::kQuery, name);
  State& s = ProcessRegistry();
  LockedForRead locked(s);
  Key* key = nullptr;
  if (LONG error = Resolve(s, handle, key)) return error;
  const Value* value = key->FindValue(name);
  if (value == nullptr) return ERROR_FILE_NOT_FOUND;
  auto needed = static_cast<DWORD>(value->data.size());
  if (data != nullptr && *size < needed) {
    if (type != nullptr) *type = value->type;
    *size = needed;
    return ERROR_MORE_DATA;
  }
  if (data != nullptr && needed != 0) std::memcpy(data, value->data.data(), needed);
  if (type != nullptr) *type = value->type;
  if (size != nullptr) *size = needed;
  return ERROR_SUCCESS;
}

LONG SetValue(HKEY handle, std::u16string_view name, DWORD type, const BYTE* data, DWORD size) {
  if (BeforeValueCallHook()) BeforeValueCallHook()(ValueCall::kSet, name);
  State& s = ProcessRegistry();
  LockedForChange locked(s);
  if (locked.error != ERROR_SUCCESS) return locked.error;
  Key* key = nullptr;
  if (LONG error = Resolve(s, handle, key)) return error;
  Bytes bytes(data, data + size, key->values.get_allocator());
  if (s.recording) Record(s, RecordedChange::kSetValue, key, {}, name, type, bytes);
  size_t at = key->ValueIndex(name);
  if (at == key->values.size()) {
    Value& added = key->AddValue(name);
    added.type = type;
    added.data = std::move(bytes);
    return Store(s, locked.lock, [key, at] { key->RemoveValue(at); }, Growth(s.doc, added));
  }
  // The name keeps the spelling it was created with, and its place.
  Value& value = key->values[at];
  if (value.type == type && value.data == bytes) return StoreUnchanged(s, locked.lock);
  const uint32_t oldType = value.type;
  const Span oldText = value.text;
  value.data.swap(bytes);
  value.type = type;
  value.text = Span();
  auto old = std::make_shared<Bytes>(std::move(bytes));
  return Store(
      s, locked.lock,
      [key, at, oldType, oldText, old] {
        Value& back = key->values[at];
        back.data.swap(*old);
        back.type = oldType;
        back.text = oldText;
      },
      Growth(s.doc, value));
}

LONG DeleteKey(HKEY parent, const KeyPath& path) {
  State& s = ProcessRegistry();
  LockedForChange locked(s);
  if (locked.error != ERROR_SUCCESS) return locked.error;
  Key* key = nullptr;
  if (LONG error = Resolve(s, parent, key)) return error;
  // Recorded even where the key is missing here: the device it is meant for
  // may have it.
  if (s.recording && !path.empty()) Record(s, RecordedChange::kDeleteKey, key, path, {}, 0, {});
  size_t found = 0;
  key = Walk(key, path, found);
  if (found < path.size()) return ERROR_FILE_NOT_FOUND;
  if (key->parent == nullptr) return ERROR_ACCESS_DENIED;
  Key* above = key->parent;
  size_t at = above->ChildIndex(key);
  auto removed = std::make_shared<KeyPtr>(above->RemoveChild(at));
  auto dropped = DropHandlesWithin(s, removed->get());
  // A removal only takes lines out.
  return Store(
      s, locked.lock,
      [&s, above, at, removed, dropped] {
        above->InsertChild(at, std::move(*removed));
        for (const auto& [id, key] : dropped) {
          auto it = s.handles.find(id);
          if (it != s.handles.end()) it->second = key;
        }
      },
      Growth());
}

LONG DeleteValue(HKEY handle, std::u16string_view name) {
  State& s = ProcessRegistry();
  LockedForChange locked(s);
  if (locked.error != ERROR_SUCCESS) return locked.error;
  Key* key = nullptr;
  if (LONG error = Resolve(s, handle, key)) return error;
  if (s.recording) Record(s, RecordedChange::kDeleteValue, key, {}, name, 0, {});
  size_t at = key->ValueIndex(name);
  if (at == key->values.size()) return ERROR_FILE_NOT_FOUND;
  auto removed = std::make_shared<Value>(key->RemoveValue(at));
  // The line that says the value is removed is no longer than the value's.
  return Store(s, locked.lock, [key, at, removed] { key->InsertValue(at, std::move(*removed)); },
               Growth(s.doc, *removed));
}

namespace {

// Copies a name with its terminating zero when it fits (*chars is the buffer
// size in characters); the length without the zero goes back in *chars.
LONG CopyName(std::u16string_view from, WCHAR* name, DWORD* chars) {
  if (*chars <= from.size()) return ERROR_MORE_DATA;
  std::memcpy(name, from.data(), from.size() * sizeof(WCHAR));
  name[from.size()] = 0;
  *chars = static_cast<DWORD>(from.size());
  return ERROR_SUCCESS;
}

}  // namespace

LONG EnumKey(HKEY handle, DWORD index, WCHAR* name, DWORD* nameChars) {
  State& s = ProcessRegistry();
  LockedForRead locked(s);
  Key* key = nullptr;
  if (LONG error = Resolve(s, handle, key)) return error;
  if (index >= key->children.size()) return ERROR_NO_MORE_ITEMS;
  return CopyName(key->children[index]->name, name, nameChars);
}

LONG EnumValue(HKEY handle, DWORD index, WCHAR* name, DWORD* nameChars, DWORD* type, BYTE* data, DWORD* size) {
  State& s = ProcessRegistry();
  LockedForRead locked(s);
  Key* key = nullptr;
  if (LONG error = Resolve(s, handle, key)) return error;
  if (index >= key->values.size()) return ERROR_NO_MORE_ITEMS;
  const Value& value = key->values[index];
  auto needed = static_cast<DWORD>(value.data.size());
  if (*nameChars <= value.name.size() || (data != nullptr && *size < needed)) {
    if (data != nullptr && *size < needed) *size = needed;
    return ERROR_MORE_DATA;
  }
  CopyName(value.name, name, nameChars);
  if (data != nullptr && needed != 0) std::memcpy(data, value.data.data(), needed);
  if (type != nullptr) *type = value.type;
  if (size != nullptr) *size = needed;
  return ERROR_SUCCESS;
}

LONG CloseKey(HKEY handle) {
  State& s = ProcessRegistry();
  std::lock_guard<std::mutex> guard(s.mutex);
  if (IsPredefined(handle)) return ERROR_SUCCESS;
  return s.handles.erase(reinterpret_cast<uintptr_t>(handle)) == 1 ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

LONG FlushKey(HKEY handle) {
  State& s = ProcessRegistry();
  std::lock_guard<std::mutex> guard(s.mutex);
  Key* key = nullptr;
  LONG result = Resolve(s, handle, key);
  // Every change is on disk already, or will be when the change it belongs to
  // ends; the barrier only leaves a trace for tests.
  if (result == ERROR_SUCCESS) FlushLog().push_back(handle);
  return result;
}

}  // namespace detail

}  // namespace host::registry

namespace host::registry {

void StartRecording() {
  State& s = ProcessRegistry();
  std::lock_guard<std::mutex> guard(s.mutex);
  s.record.clear();
  s.recording = true;
}

std::vector<RecordedChange> TakeRecording() {
  State& s = ProcessRegistry();
  std::lock_guard<std::mutex> guard(s.mutex);
  std::vector<RecordedChange> out;
  out.swap(s.record);
  if (!s.recording) return out;
  s.recording = false;
  // What was recorded goes: the next look at the file loads it again,
  // whatever it holds, so memory holds the file's contents again.
  s.identity = Identity();
  s.generation = kUnknownGeneration;
  s.settled = false;
  s.hashed = false;
  s.lastRead.reset();
  if (s.mounted) Refresh(s, false, nullptr);
  return out;
}

void BeforeValueCall(std::function<void(ValueCall call, std::u16string_view name)> before) {
  detail::BeforeValueCallHook() = std::move(before);
}

std::vector<HKEY> FlushedKeys() {
  std::lock_guard<std::mutex> guard(ProcessRegistry().mutex);
  return detail::FlushLog();
}

void ClearFlushedKeys() {
  std::lock_guard<std::mutex> guard(ProcessRegistry().mutex);
  detail::FlushLog().clear();
}

}  // namespace host::registry
