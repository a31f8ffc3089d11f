// The lazy reading (every key line, a key's value lines only when a call
// reaches it) against reading everything, which stays the reference: the
// same refusals, the same bytes written back, the same keys and values.

#include <algorithm>
#include <functional>

#include "bench/registry/generated_registry.h"
#include "registry/reg_document.h"
#include "registry_fixture.h"
#include "tools/regpeer/peer_forms.h"

namespace regtest {
namespace {

using host::registry::Document;
using host::registry::Key;
using host::registry::ReadMode;

// The keys and values below `key`, in order, as text to compare and show.
void Describe(const Key& key, const std::string& path, std::string& out) {
  out += "[" + path + "]\n";
  for (const auto& value : key.values) {
    out += "  " + host::ToUtf8(value.name.view()) + " " + std::to_string(value.type) + " " +
           std::string(value.data.begin(), value.data.end()) + "\n";
  }
  for (const auto& child : key.children) Describe(*child, path + "\\" + host::ToUtf8(child->name.view()), out);
}

std::string Describe(const Document& doc) {
  std::string out;
  for (size_t r = 0; r < host::registry::kRootCount; ++r) Describe(*doc.roots[r], std::to_string(r), out);
  return out;
}

void ReadEveryKey(Document& doc, Key& key) {
  host::registry::ReadValues(doc, key);
  for (auto& child : key.children) ReadEveryKey(doc, *child);
}

// Reads `bytes` both ways and requires the same answer.
void ExpectSameBothWays(const std::string& bytes) {
  Document whole, lazy;
  std::string wholeError, lazyError;
  const bool read = host::registry::Parse(bytes, "file.reg", whole, wholeError);
  ASSERT_EQ(host::registry::Parse(bytes, "file.reg", lazy, lazyError, ReadMode::kLazy), read);
  EXPECT_EQ(lazyError, wholeError);
  if (!read) return;
  EXPECT_EQ(lazy.warning, whole.warning);
  EXPECT_EQ(lazy.stop, whole.stop);
  // Written back before any key is reached: the lines left unread as they stand.
  EXPECT_EQ(host::registry::Serialize(lazy), host::registry::Serialize(whole));
  for (auto& root : lazy.roots) ReadEveryKey(lazy, *root);
  EXPECT_EQ(Describe(lazy), Describe(whole));
  EXPECT_EQ(host::registry::Serialize(lazy), host::registry::Serialize(whole));
}

TEST(LazyReading, EveryPeerFormReadsTheSameBothWays) {
  for (const peer_forms::Form& form : peer_forms::Forms()) {
    SCOPED_TRACE(form.id);
    ExpectSameBothWays(form.bytes);
  }
}

// What a lazy reading cannot leave for later, each before, between and after
// the sections of one key read in part at once and in part later.
TEST(LazyReading, LinesThatChangeWhatFollowsAreReadAtOnce) {
  const std::string head = "Windows Registry Editor Version 5.00\n\n";
  const std::string keys =
      "[HKEY_CURRENT_USER\\K]\n\"a\"=\"1\"\n\"b\"=\"1\"\n\n"
      "[HKEY_CURRENT_USER\\Other]\n\"x\"=\"1\"\n\n";
  const std::string later =
      "[HKEY_CURRENT_USER\\K]\n\"A\"=\"2\"\n\"b\"=-\n\n"
      "[HKEY_CURRENT_USER\\K\\Sub]\n\"c\"=dword:3\n";
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"a \\0 escape, which ends the import", "[HKEY_CURRENT_USER\\Z]\n\"z\"=\"stop\\0\"\n\n"},
      {"only text like one", "[HKEY_CURRENT_USER\\Z]\n\"z\"=\"C:\\\\0\"\n\n"},
      {"data continued into the next key line", "[HKEY_CURRENT_USER\\Z]\n\"z\"=hex:01,\\\n"},
      {"and past a comment", "[HKEY_CURRENT_USER\\Z]\n\"z\"=hex:01,\\\n; note\n\n"},
      {"a comment ending in a backslash", "[HKEY_CURRENT_USER\\Z]\n; note\\\n"},
      {"a [ line that is no key line", "[HKEY_CURRENT_USER\\K]\n[ not a key]\n\"c\"=\"3\"\n[no bracket\n"},
      {"text like one in the key's own section", "[HKEY_CURRENT_USER\\K]\n\"a\"=\"C:\\\\0\"\n\n"},
      {"a deletion", "[-HKEY_CURRENT_USER\\K]\n"},
      {"a deletion the import stops at", "[-HKCU\\K]\n"},
  };
  for (const auto& [name, middle] : cases) {
    SCOPED_TRACE(name);
    ExpectSameBothWays(EditorBytes(head + keys + middle + later));
    ExpectSameBothWays(EditorBytes(head + middle + keys + later));
    ExpectSameBothWays(EditorBytes(head + keys + later + middle));
  }
  // Wherever an escape falls among the blocks the first pass looks at.
  for (size_t pad = 0; pad < 40; ++pad) {
    SCOPED_TRACE(pad);
    const std::string middle = "[HKEY_CURRENT_USER\\Z]\n\"" + std::string(pad, 'p') + "\"=\"\\0\"\n";
    ExpectSameBothWays(EditorBytes(head + keys + middle + later));
    ExpectSameBothWays("REGEDIT4\r\n\r\n" + keys + middle + later);
  }
  // A NUL ends the text; an 8-bit file and a UTF-8 one read the same way.
  ExpectSameBothWays(EditorBytes(head + keys + later) + std::string("\0\0[\0H\0", 6));
  ExpectSameBothWays(std::string("REGEDIT4\r\n\r\n") + keys + "\"\xe9\"=hex(2):e9,00\n" + later);
  ExpectSameBothWays("\xEF\xBB\xBF" + head + keys + "\"\xc3\xa9\"=\"\xe2\x82\xac\"\n" + later);
}

// On the benchmark's file, a reading reaches one key: that key's lines are
// read and no others, and it holds what reading everything gives it.
TEST(LazyReading, OnlyTheKeysReachedAreRead) {
  const std::string bytes = bench::GenerateRegistry(20);
  Document whole, lazy;
  std::string error;
  ASSERT_TRUE(host::registry::Parse(bytes, "bench.reg", whole, error)) << error;
  ASSERT_TRUE(host::registry::Parse(bytes, "bench.reg", lazy, error, ReadMode::kLazy)) << error;
  EXPECT_EQ(lazy.lines.size(), 0u);
  auto find = [](Document& doc) {
    return doc.roots[host::registry::kLocalMachine]->FindChild(u"Software")->FindChild(u"Vendor 7")->FindChild(
        u"Application 42");
  };
  Key* key = find(lazy);
  ASSERT_NE(key, nullptr);
  EXPECT_TRUE(key->unread);
  EXPECT_TRUE(key->values.empty());
  host::registry::ReadValues(lazy, *key);
  EXPECT_FALSE(key->unread);
  EXPECT_EQ(lazy.lines.size(), 5u);
  std::string a, b;
  Describe(*key, "", a);
  Describe(*find(whole), "", b);
  EXPECT_EQ(a, b);
  EXPECT_NE(a.find("Settings"), std::string::npos);
}

}  // namespace
}  // namespace regtest
