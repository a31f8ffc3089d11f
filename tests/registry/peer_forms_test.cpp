// Every form of tools/regpeer/peer_forms.h read as the desktop editor's
// import read it when it was measured (tools/regpeer/peer_forms_regedit.txt,
// with the exit codes of `reg import` in peer_forms_reg.txt): the same keys
// and values, refused only where it refuses, written back byte for byte, and
// a set in each changing only its own lines.

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>

#include "registry/reg_document.h"
#include "registry_fixture.h"
#include "tools/regpeer/peer_forms.h"
#include "tools/regpeer/peer_forms_result.h"

namespace regtest {
namespace {

using host::registry::Document;
using host::registry::Key;

struct Measured {
  int exit = 0;
  std::vector<std::string> lines;  // key and value lines, sorted
};

std::map<std::string, Measured> ReadMeasured(const char* path) {
  std::ifstream in(path);
  std::map<std::string, Measured> forms;
  Measured* form = nullptr;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    if (line.rfind("form ", 0) == 0) {
      std::istringstream words(line.substr(5));
      std::string id, exitWord;
      words >> id >> exitWord;
      form = &forms[id];
      words >> form->exit;
    } else if (form != nullptr) {
      form->lines.push_back(line);
    }
  }
  return forms;
}

void Collect(const Key& key, const std::string& path, std::vector<std::string>& lines) {
  // The peer's store lists a key that has values or no subkeys.
  if (!key.values.empty() || key.children.empty()) lines.push_back("key " + path);
  for (const auto& value : key.values) {
    lines.push_back(peer_forms_result::ValueLine(path, std::u16string(value.name.view()), value.type,
                                                 std::vector<uint8_t>(value.data.begin(), value.data.end())));
  }
  for (const auto& child : key.children) {
    const std::string name = peer_forms_result::EncodeName(std::u16string(child->name.view()));
    Collect(*child, path == "." ? name : path + "\\" + name, lines);
  }
}

Key* FormKey(Document& doc, const std::string& id) {
  Key* key = doc.roots[host::registry::kCurrentUser].get();
  for (std::u16string name : {std::u16string(u"Software"), std::u16string(u"PeerForms"), host::ToUtf16(id)}) {
    key = key == nullptr ? nullptr : key->FindChild(name);
  }
  return key;
}

// Quendar's reading of a form, in the measured result's lines.
std::vector<std::string> Reading(Document& doc, const std::string& id) {
  std::vector<std::string> lines;
  if (const Key* key = FormKey(doc, id)) Collect(*key, ".", lines);
  std::sort(lines.begin(), lines.end());
  return lines;
}

// Where Quendar knowingly reads a form otherwise than the peer did, and why.
struct Different {
  const char* id;
  const char* why;
  std::vector<std::string> reading;  // Quendar's
};

std::vector<Different> KnowinglyDifferent() {
  const std::vector<std::string> one = {"key .", "value .|a|1|31000000"};
  const std::string ok = "value .|z|1|6f006b000000";
  return {
      {"header.v5_utf8_bom", "the peer refuses a UTF-8 mark; Quendar has read such files, and warns", one},
      {"header.v4_utf8_bom", "the peer refuses a UTF-8 mark; Quendar has read such files, and warns", one},
      {"header.trail_blank", "the peer refuses blanks after the header; Quendar has read them, and warns", one},
      {"header.v4_trail_blank", "the peer reads nothing after \"REGEDIT4 \"; Quendar has read such files, and warns", one},
      {"key.name_256", "the peer makes a key of 256 characters; the device makes none over 255",
       {"key .", "value .|b|1|32000000"}},
      {"hex.type_blank_inside", "the peer crashes on a blank in hex( ); Quendar passes the line over", {"key .", ok}},
      {"hex.type_signs", "the peer crashes on hex(+2); Quendar passes the line over",
       {"key .", "value .|a|ffffffff|01", ok}},
      {"hex.type_long", "the peer crashes on nine digits in hex(); Quendar passes the line over", {"key .", ok}},
      {"hex.text_odd", "the peer overwrites the odd byte of text data and adds one it never read; Quendar keeps the bytes",
       {"key .", "value .|a|7|410042", "value .|b|1|000041", ok}},
      {"hex.text_one_byte", "the peer crashes on one byte of text data; Quendar keeps the byte",
       {"key .", "value .|a|2|41", ok}},
  };
}

// The forms whose reading comes with a warning: the peer would not import
// them, or reads their text as Windows-1252 where it looks like UTF-8.
const std::vector<std::string> kWarned = {"header.v5_utf8_bom",   "header.v4_utf8_bom",  "header.trail_blank",
                                          "header.v4_trail_blank", "header.v5_ansi_utf8", "ansi.v5_utf8_name"};

class PeerFormsTest : public RegistryTest {
 protected:
  void SetUp() override {
    RegistryTest::SetUp();
    regedit_ = ReadMeasured(PEER_FORMS_REGEDIT);
    reg_ = ReadMeasured(PEER_FORMS_REG);
  }

  std::map<std::string, Measured> regedit_, reg_;
};

TEST_F(PeerFormsTest, EveryFormIsReadAsThePeerReadIt) {
  const std::vector<peer_forms::Form> forms = peer_forms::Forms();
  ASSERT_EQ(regedit_.size(), forms.size()) << "measure the peer again: the forms changed";
  ASSERT_EQ(reg_.size(), forms.size()) << "measure the peer again: the forms changed";
  const std::vector<Different> different = KnowinglyDifferent();
  for (const peer_forms::Form& form : forms) {
    SCOPED_TRACE(form.id);
    ASSERT_EQ(regedit_.count(form.id), 1u);
    const Measured& peer = regedit_.at(form.id);
    auto known = std::find_if(different.begin(), different.end(), [&](const Different& d) { return d.id == form.id; });
    Document doc;
    std::string error;
    const bool read = host::registry::Parse(form.bytes, "form.reg", doc, error);
    // Refused by the peer: `reg import` fails and regedit stores nothing.
    const bool refusedByPeer = reg_.at(form.id).exit == 1 && peer.lines.empty();
    if (known == different.end() && refusedByPeer) {
      EXPECT_FALSE(read) << "the peer refuses this file";
      EXPECT_EQ(error.find("form.reg:"), 0u) << error;
      continue;
    }
    ASSERT_TRUE(read) << error;
    EXPECT_EQ(Reading(doc, form.id), known == different.end() ? peer.lines : known->reading)
        << (known == different.end() ? "as the peer reads it" : known->why);
    const bool warned = std::find(kWarned.begin(), kWarned.end(), form.id) != kWarned.end();
    EXPECT_EQ(doc.warning.empty(), !warned) << doc.warning;
    EXPECT_EQ(doc.warning.find('\n'), std::string::npos);
    EXPECT_EQ(host::registry::Serialize(doc), form.bytes) << "written back unchanged";
  }
}

// Each form the peer reads takes a new value in its key: the file changes by
// the lines written and nothing else (but a continuation left open at the end
// of the file, which would take them in), and reads back as before with the
// value added. Where the import stops before the key's only place, the set
// is refused and the file stays as it was.
TEST_F(PeerFormsTest, ASetChangesOnlyItsOwnLines) {
  for (const peer_forms::Form& form : peer_forms::Forms()) {
    SCOPED_TRACE(form.id);
    Document before;
    std::string error;
    if (!host::registry::Parse(form.bytes, "form.reg", before, error)) continue;
    const std::vector<std::string> reading = Reading(before, form.id);
    WriteRaw(form.bytes);
    Remount();
    const std::u16string key = host::ToUtf16(peer_forms::KeyBelowRoot(form.id));
    const LONG result = Set(HKEY_CURRENT_USER, key.c_str(), u"Quendar", REG_SZ, StringBytes(u"x"));
    const std::string after = ReadRaw();
    if (before.stop != 0 && FormKey(before, form.id) == nullptr) {
      EXPECT_EQ(result, ERROR_NOT_SUPPORTED);
      EXPECT_EQ(after, form.bytes);
      continue;
    }
    ASSERT_EQ(result, ERROR_SUCCESS);
    std::string original = form.bytes;
    if (before.openEnd != 0) original.erase(before.openEnd - 1, before.encoding == host::registry::Encoding::Utf16Le ? 2 : 1);
    size_t prefix = 0;
    while (prefix < original.size() && prefix < after.size() && original[prefix] == after[prefix]) ++prefix;
    size_t suffix = 0;
    while (suffix < original.size() - prefix && suffix < after.size() - prefix &&
           original[original.size() - 1 - suffix] == after[after.size() - 1 - suffix]) {
      ++suffix;
    }
    EXPECT_EQ(prefix + suffix, original.size()) << "only lines were added";
    Document again;
    ASSERT_TRUE(host::registry::Parse(after, "form.reg", again, error)) << error;
    std::vector<std::string> expected = reading;
    if (std::find(expected.begin(), expected.end(), "key .") == expected.end()) expected.push_back("key .");
    expected.push_back("value .|Quendar|1|78000000");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Reading(again, form.id), expected);
  }
}

// One round trip through the peer: Quendar sets a label and a target in a
// file of Windows-1252 text under the version 5 header; what it writes is the
// file measured, and the peer read it as the text that was set.
TEST_F(PeerFormsTest, ACodePageFileSetHereIsReadByThePeerAsSet) {
  WriteRaw(peer_forms::RoundTripFile(false));
  Remount();
  const std::u16string key = host::ToUtf16(peer_forms::KeyBelowRoot(peer_forms::kRoundTripId)) + u"\\Keys\\112";
  const std::u16string label = u"Agenda \u00e9\u20ac", target = u"\\Windows\\Agenda \u00e9\u20ac.exe";
  ASSERT_EQ(Set(HKEY_CURRENT_USER, key.c_str(), u"Label", REG_SZ, StringBytes(label)), ERROR_SUCCESS);
  ASSERT_EQ(Set(HKEY_CURRENT_USER, key.c_str(), u"Target", REG_SZ, StringBytes(target)), ERROR_SUCCESS);
  EXPECT_EQ(ReadRaw(), peer_forms::RoundTripFile(true));
  const std::vector<std::string>& peer = regedit_.at(peer_forms::kRoundTripId).lines;
  const std::pair<std::u16string, std::vector<BYTE>> values[] = {{u"Label", StringBytes(label)},
                                                                   {u"Target", StringBytes(target)}};
  for (const auto& [name, bytes] : values) {
    const std::string line =
        peer_forms_result::ValueLine("Keys\\112", name, REG_SZ, std::vector<uint8_t>(bytes.begin(), bytes.end()));
    EXPECT_NE(std::find(peer.begin(), peer.end(), line), peer.end()) << line;
  }
}

}  // namespace
}  // namespace regtest
