// Forms of .reg files as other tools and hand edits write them, each a whole
// file. measure_peer_forms.cpp imports every one into the desktop registry
// editor (Wine's reg) and commits what it stored; the registry tests read every
// one with Quendar's reader and compare. Each form fills only the key
// HKEY_CURRENT_USER\Software\PeerForms\<id> and the keys below it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace peer_forms {

// Builds a fixed list of .reg file images, each paired with an id that names the form and also
// forms the last part of the registry key it fills. Forms() writes the texts with placeholders;
// Expand puts the form's own key in their place, and Utf16 then turns the text into two-byte units
// where a form is wide. Marks, NULs and stray bytes that must not be converted are joined on after
// that step. RoundTripFile builds one more file in two states, of which the later joins the list.
// Nothing is shared between calls: the same id gives the same bytes.
struct Form {
  std::string id;
  std::string bytes;
};

// The key a form may fill, below the root, and with it.
inline std::string KeyBelowRoot(std::string_view id) { return "Software\\PeerForms\\" + std::string(id); }
// The root is spelled in full here; forms that test another spelling of it write their own root
// and use "%" for the rest.
inline std::string KeyPath(std::string_view id) { return "HKEY_CURRENT_USER\\" + KeyBelowRoot(id); }

namespace detail {

// "$" stands for the form's key with its root, "%" for it below the root.
inline std::string Expand(std::string_view id, std::string_view text) {
  std::string out;
  // One pass: what is put in is not scanned again, and NUL and 8-bit bytes are copied as they
  // stand. There is no escape, so a form cannot hold a literal "$" or "%"; where data needs a
  // percent sign it is given as the hex byte 25.
  for (char c : text) {
    if (c == '$') {
      out += KeyPath(id);
    } else if (c == '%') {
      out += KeyBelowRoot(id);
    } else {
      out += c;
    }
  }
  return out;
}

// UTF-8 text as UTF-16LE units, without a byte-order mark.
inline std::string Utf16(std::string_view utf8) {
  std::string out;
  // Low byte first, so U+20AC gives the bytes AC 20. The argument must already fit in 16 bits.
  auto unit = [&](uint32_t u) {
    out += static_cast<char>(u & 0xFF);
    out += static_cast<char>(u >> 8);
  };
  for (size_t i = 0; i < utf8.size();) {
    auto b = static_cast<unsigned char>(utf8[i]);
    uint32_t c = b;
    // The lead byte tells how many bytes follow. The input is taken to be well-formed UTF-8: a
    // cp1252 byte such as E9 would count as the lead of a three-byte sequence and swallow its
    // neighbours, so such text goes through raw or ansi instead.
    size_t extra = b < 0x80 ? 0 : b < 0xE0 ? 1 : b < 0xF0 ? 2 : 3;
    // The mask keeps the payload bits of the lead byte: 1F, 0F or 07 for one, two or three
    // following bytes. E2 82 AC starts as 2, becomes 82 and then 20AC.
    if (extra != 0) c = b & (0x3F >> extra);
    for (size_t k = 1; k <= extra && i + k < utf8.size(); ++k) c = c << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    i += extra + 1;
    // Above the BMP a surrogate pair is needed. U+1F600 less 10000 is F600; its upper ten bits,
    // 3D, give D83D and its lower ten, 200, give DE00.
    if (c >= 0x10000) {
      unit(0xD800 + ((c - 0x10000) >> 10));
      unit(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      unit(c);
    }
  }
  return out;
}

inline std::string LongName(char c, size_t n) { return std::string(n, c); }

}  // namespace detail

// One round trip through the peer: a file without a byte-order mark under the
// version 5 header, before and after Quendar sets a label and a target in it
// ("Agenda \u00e9\u20ac"). The file after is measured as the form
// "roundtrip.v5_cp1252".
constexpr char kRoundTripId[] = "roundtrip.v5_cp1252";
// The bytes E9 and 80 are the cp1252 forms of the two letters and are not converted. The doubled
// backslashes of the target are still doubled in the file, as .reg strings escape them. Both
// states differ in nothing but the label and the target, so a rewrite that touches other bytes
// shows up in a comparison.
inline std::string RoundTripFile(bool after) {
  const std::string label = after ? "Agenda \xe9\x80" : "Calendar";
  const std::string target = after ? "\\\\Windows\\\\Agenda \xe9\x80.exe" : "\\\\Windows\\\\calendar.exe";
  return detail::Expand(kRoundTripId, "Windows Registry Editor Version 5.00\r\n\r\n[$\\Keys\\112]\r\n\"Label\"=\"" +
                                          label + "\"\r\n\"Target\"=\"" + target + "\"\r\n\r\n");
}

// To add a form, give it an id not used yet, since the id is also its key and two forms with one
// id would fill the same key. Entries pushed directly repeat the id in Expand; both must be the
// same, or the form writes into another form's key.
inline std::vector<Form> Forms() {
  using detail::Expand;
  using detail::Utf16;
  std::vector<Form> forms;
  // Raw bytes, to be joined on after Utf16. Passed through it, FF would be taken for a lead byte
  // and the mark would be lost.
  const std::string bom = "\xFF\xFE";
  const std::string v5 = "Windows Registry Editor Version 5.00\r\n\r\n";
  const std::string v4 = "REGEDIT4\r\n\r\n";
  // UTF-16 with its mark under the version 5 header, as the editor writes.
  auto wide = [&](const char* id, std::string body) { forms.push_back({id, bom + Utf16(v5 + Expand(id, body))}); };
  // 8-bit text under REGEDIT4, bytes as given.
  auto ansi = [&](const char* id, std::string body) { forms.push_back({id, v4 + Expand(id, body)}); };
  // Any bytes; the text is expanded but not converted.
  auto raw = [&](const char* id, std::string bytes) { forms.push_back({id, Expand(id, bytes)}); };
  // Unlike wide, the text brings its own header, so that the header and the line ends after it can
  // vary.
  auto rawWide = [&](const char* id, std::string text) { forms.push_back({id, bom + Utf16(Expand(id, text))}); };

  // Headers.
  wide("header.v5", "[$]\r\n\"a\"=\"1\"\r\n");
  ansi("header.v4", "[$]\r\n\"a\"=\"1\"\r\n");
  // E9 and 80 are single cp1252 bytes under a header that normally goes with UTF-16. The hex data
  // of "b" is a percent sign and E9 as UTF-16 units, without a terminator.
  raw("header.v5_ansi", v5 + "[$]\r\n\"a\"=\"caf\xe9 \x80\"\r\n\"b\"=hex(2):25,00,e9,00\r\n");
  raw("header.v5_ansi_utf8", v5 + "[$]\r\n\"a\"=\"caf\xc3\xa9\"\r\n");
  raw("header.v5_utf8_bom", "\xEF\xBB\xBF" + v5 + "[$]\r\n\"a\"=\"1\"\r\n");
  raw("header.v4_utf8_bom", "\xEF\xBB\xBF" + v4 + "[$]\r\n\"a\"=\"1\"\r\n");
  rawWide("header.lead_blank", " Windows Registry Editor Version 5.00\r\n\r\n[$]\r\n\"a\"=\"1\"\r\n");
  raw("header.lead_tab", "\tREGEDIT4\r\n\r\n[$]\r\n\"a\"=\"1\"\r\n");
  rawWide("header.trail_blank", "Windows Registry Editor Version 5.00 \r\n\r\n[$]\r\n\"a\"=\"1\"\r\n");
  raw("header.v4_trail_blank", "REGEDIT4 \r\n\r\n[$]\r\n\"a\"=\"1\"\r\n");
  raw("header.v4_lower", "regedit4\r\n\r\n[$]\r\n\"a\"=\"1\"\r\n");
  rawWide("header.v5_upper", "WINDOWS REGISTRY EDITOR VERSION 5.00\r\n\r\n[$]\r\n\"a\"=\"1\"\r\n");
  raw("header.regedit5", "REGEDIT5\r\n\r\n[$]\r\n\"a\"=\"1\"\r\n");
  raw("header.regedit_foo", "REGEDIT4 FOO\r\n\r\n[$]\r\n\"a\"=\"1\"\r\n");
  raw("header.blank_line_first", "\r\nREGEDIT4\r\n\r\n[$]\r\n\"a\"=\"1\"\r\n");
  // No key and no line end, so there is nothing to store.
  rawWide("header.v5_only", "Windows Registry Editor Version 5.00");
  raw("header.win31", "REGEDIT\r\n[$]\r\n\"a\"=\"1\"\r\n");

  // Line ends and what lies around the text.
  rawWide("frame.cr_only", "Windows Registry Editor Version 5.00\r\r[$]\r\"a\"=\"1\"\r\"b\"=hex:01,\\\r  02\r");
  raw("frame.v4_cr_only", "REGEDIT4\r\r[$]\r\"a\"=\"1\"\r");
  rawWide("frame.lf_only", "Windows Registry Editor Version 5.00\n\n[$]\n\"a\"=\"1\"\n");
  rawWide("frame.cr_cr_lf", "Windows Registry Editor Version 5.00\r\r\n[$]\r\r\n\"a\"=\"1\"\r\r\n");
  rawWide("frame.no_last_newline", "Windows Registry Editor Version 5.00\r\n\r\n[$]\r\n\"a\"=\"1\"");
  forms.push_back({"frame.bom_twice", bom + bom + Utf16(v5 + Expand("frame.bom_twice", "[$]\r\n\"a\"=\"1\"\r\n"))});
  // The second mark lands at the start of the line that sets "b", as the unit FEFF before its
  // quote.
  forms.push_back({"frame.bom_mid", bom + Utf16(v5 + Expand("frame.bom_mid", "[$]\r\n\"a\"=\"1\"\r\n")) + bom +
                                        Utf16(Expand("frame.bom_mid", "\"b\"=\"2\"\r\n"))});
  // The length is given because the literal holds a NUL: without it the string would end after 1A
  // and the file would have an odd length.
  forms.push_back({"frame.ctrl_z", bom + Utf16(v5 + Expand("frame.ctrl_z", "[$]\r\n\"a\"=\"1\"\r\n")) + std::string("\x1a\0", 2)});
  raw("frame.v4_ctrl_z", v4 + "[$]\r\n\"a\"=\"1\"\r\n\x1a");
  forms.push_back({"frame.nul_tail", bom + Utf16(v5 + Expand("frame.nul_tail", "[$]\r\n\"a\"=\"1\"\r\n")) + std::string(8, '\0')});
  // Two NUL units follow the closing quote directly, with no line end between, unlike
  // frame.nul_tail.
  forms.push_back({"frame.nul_after_value", bom + Utf16(v5 + Expand("frame.nul_after_value", "[$]\r\n\"a\"=\"1\"")) +
                                                std::string(4, '\0')});
  raw("frame.v4_nul_tail", v4 + "[$]\r\n\"a\"=\"1\"\r\n" + std::string(4, '\0'));
  // The lone byte is half a unit, so the length of the file is odd.
  forms.push_back({"frame.odd_length", bom + Utf16(v5 + Expand("frame.odd_length", "[$]\r\n\"a\"=\"1\"\r\n")) + "\n"});
  forms.push_back({"frame.nul_in_line", bom + Utf16(v5 + Expand("frame.nul_in_line", "[$]\r\n\"a\"=\"1\"")) +
                                            std::string("\0\0", 2) + Utf16(" x\r\n\"b\"=\"2\"\r\n")});

  rawWide("frame.cr_in_string", "Windows Registry Editor Version 5.00\r\n\r\n[$]\r\n\"a\"=\"x\ry\"\r\n\"b\"=\"2\"\r\n");

  // Comments and lines the editor passes over.
  wide("comment.hash", "[$]\r\n#comment\r\n\"a\"=\"1\"\r\n");
  wide("comment.semicolon", "[$]\r\n;comment\r\n\"a\"=\"1\"\r\n");
  wide("comment.indented", "[$]\r\n   ;comment\r\n\t#comment\r\n\"a\"=\"1\"\r\n");
  // If a backslash at the end of a comment joined the next line to it, "a" and "b" would be
  // missing from the result.
  wide("comment.backslash_end", "[$]\r\n#comment\\\r\n\"a\"=\"1\"\r\n;comment\\\r\n\"b\"=\"2\"\r\n");
  wide("comment.after_string", "[$]\r\n\"a\"=\"1\";c\r\n\"b\"=\"2\" ;c\r\n\"c\"=\"3\"#c\r\n\"d\"=\"4\" #c\r\n");
  wide("comment.after_dword", "[$]\r\n\"a\"=dword:1;c\r\n\"b\"=dword:2 ;c\r\n\"c\"=dword:3#c\r\n\"d\"=dword:4 #c\r\n");
  wide("comment.after_hex", "[$]\r\n\"a\"=hex:01;c\r\n\"b\"=hex:02 ;c\r\n\"c\"=hex:03#c\r\n\"d\"=hex:04,;c\r\n");
  wide("comment.after_key", "[$] ;c\r\n\"a\"=\"1\"\r\n\r\n[$\\x]junk\r\n\"b\"=\"2\"\r\n");
  // Both values are set first, so a deletion line that is passed over shows as a value still
  // there.
  wide("comment.after_delete", "[$]\r\n\"a\"=\"1\"\r\n\"b\"=\"2\"\r\n\"a\"=- ;c\r\n\"b\"=-#c\r\n");
  wide("skip.junk_line", "[$]\r\njunk\r\n\"a\"=\"1\"\r\n= x\r\n\"b\"=\"2\"\r\n");
  forms.push_back({"skip.value_before_key", bom + Utf16(v5 + "\"a\"=\"1\"\r\n" + Expand("skip.value_before_key", "[$]\r\n\"b\"=\"2\"\r\n"))});
  wide("skip.unquoted_name", "[$]\r\na=\"1\"\r\n\"b\"=\"2\"\r\n");
  wide("skip.unquoted_data", "[$]\r\n\"a\"=1\r\n\"b\"=text\r\n\"c\"=\"3\"\r\n");
  wide("skip.no_equals", "[$]\r\n\"a\" \"1\"\r\n\"b\"\r\n\"c\"=\"3\"\r\n");
  wide("skip.unclosed_string", "[$]\r\n\"a\"=\"open\r\n\"b\"=\"2\"\r\n");
  // The quote before the 1 closes the name, so the line reads as a name "a=" followed by junk.
  wide("skip.unclosed_name", "[$]\r\n\"a=\"1\r\n\"b\"=\"2\"\r\n");
  wide("skip.junk_after_string", "[$]\r\n\"a\"=\"1\" x\r\n\"b\"=\"2\"x\r\n\"c\"=\"3\"\r\n");
  wide("skip.junk_after_name", "[$]\r\n\"a\"x=\"1\"\r\n\"b\"=\"2\"\r\n");
  wide("skip.empty_data", "[$]\r\n\"a\"=\r\n\"b\"=\"2\"\r\n");

  // Blanks.
  wide("blank.around_equals", "[$]\r\n\"a\" = \"1\"\r\n\"b\"\t=\t\"2\"\r\n@ = \"d\"\r\n");
  wide("blank.line_start", "[$]\r\n  \"a\"=\"1\"\r\n\t@=\"d\"\r\n");
  wide("blank.line_end", "[$]\r\n\"a\"=\"1\"  \r\n\"b\"=dword:2\t\r\n\"c\"=hex:03 \r\n");
  wide("blank.indented_key", "  [$]\r\n\"a\"=\"1\"\r\n");

  // Strings and their escapes.
  wide("string.escapes", "[$]\r\n\"a\"=\"q\\\"b\\\\s\"\r\n\"b\"=\"l\\r\\nn\"\r\n");
  // The second string has a single backslash before the W in the file, as a hand edit might leave
  // it.
  wide("string.escape_t", "[$]\r\n\"a\"=\"x\\ty\"\r\n\"b\"=\"C:\\Windows\"\r\n");
  wide("string.escape_0", "[$]\r\n\"a\"=\"x\\0y\"\r\n\"z\"=\"ok\"\r\n");
  wide("string.escape_other", "[$]\r\n\"a\"=\"\\a\\b\\x41\\u0041\"\r\n");
  // The backslash escapes what looks like the closing quote, leaving the string open at the end of
  // its line.
  wide("string.backslash_end", "[$]\r\n\"a\"=\"x\\\"\r\n\"b\"=\"2\"\r\n");
  wide("string.empty", "[$]\r\n\"a\"=\"\"\r\n");
  wide("string.name_escapes", "[$]\r\n\"n\\\\m\"=\"1\"\r\n\"q\\\"t\"=\"2\"\r\n\"t\\tb\"=\"3\"\r\n\"l\\nf\"=\"4\"\r\n");
  wide("string.quote_inside", "[$]\r\n\"a\"=\"x\"y\"\r\n\"b\"=\"2\"\r\n");
  wide("string.unicode", "[$]\r\n\"\xc3\xa9t\xc3\xa9\"=\"\xe2\x82\xac \xf0\x9f\x98\x80\"\r\n");
  wide("string.str_prefix", "[$]\r\n\"a\"=str:\"1\"\r\n\"b\"=str(2):\"2\"\r\n");

  // Default values.
  wide("default.forms", "[$]\r\n@=\"d\"\r\n\r\n[$\\x]\r\n\"\"=\"e\"\r\n\r\n[$\\y]\r\n@=dword:5\r\n");
  wide("default.delete", "[$]\r\n@=\"d\"\r\n@=-\r\n");
  wide("default.junk", "[$]\r\n@x=\"1\"\r\n@\"b\"=\"2\"\r\n\"@\"=\"3\"\r\n");

  // Numbers.
  wide("dword.forms", "[$]\r\n\"a\"=dword:00000001\r\n\"b\"=dword:1\r\n\"c\"=dword:ffffffff\r\n\"d\"=dword: 4\r\n\"e\"=dword:AbCd\r\n");
  // 123456789 has nine hex digits and does not fit in 32 bits. The "z" at the end, here and in
  // other forms, shows whether reading went on past the odd lines.
  wide("dword.skipped", "[$]\r\n\"a\"=dword:0x1\r\n\"b\"=dword:123456789\r\n\"c\"=dword:\r\n\"d\"=dword:-1\r\n\"e\"=dword:1 2\r\n\"f\"=dword:g\r\n\"g\"=dword:;c\r\n\"h\"=dword: ;c\r\n\"z\"=\"ok\"\r\n");
  wide("dword.upper", "[$]\r\n\"a\"=DWORD:00000001\r\n\"b\"=Dword:2\r\n\"c\"=dword :3\r\n\"z\"=\"ok\"\r\n");
  wide("qword.forms", "[$]\r\n\"a\"=qword:0000000000000001\r\n\"b\"=hex(b):01,00,00,00,00,00,00,00\r\n");

  // Hex data.
  wide("hex.forms", "[$]\r\n\"a\"=hex:01,02,ff\r\n\"b\"=hex:\r\n\"c\"=hex:1,2\r\n\"d\"=hex:AB,cD\r\n\"e\"=hex:01,\r\n");
  wide("hex.blanks", "[$]\r\n\"a\"=hex: 01,02\r\n\"b\"=hex:01, 02\r\n\"c\"=hex:01 ,02\r\n\"d\"=hex:01,02 \r\n\"e\"=hex:01 02\r\n");
  wide("hex.skipped", "[$]\r\n\"a\"=hex:100\r\n\"b\"=hex:zz\r\n\"c\"=hex:01,,02\r\n\"d\"=hex:,01\r\n\"e\"=hex:0x1\r\n\"f\"=hex:01,g0,02\r\n\"g\"=hex:0g,01\r\n\"z\"=\"ok\"\r\n");
  wide("hex.upper", "[$]\r\n\"a\"=HEX:01\r\n\"b\"=Hex:02\r\n\"c\"=HEX(2):41,00,00,00\r\n\"d\"=hex(2):41,00,00,00\r\n");
  // ffffffff is the largest type that 32 bits hold; hex.type_overflow goes one beyond it, and
  // hex.type_long has nine digits but still the value 2.
  wide("hex.types", "[$]\r\n\"a\"=hex(0):\r\n\"b\"=hex(2):41,00,00,00\r\n\"c\"=hex(7):41,00,00,00,00,00\r\n\"d\"=hex(100):01\r\n\"e\"=hex(ffffffff):02\r\n\"f\"=hex(A):03\r\n\"g\"=hex(1):41,00\r\n\"h\"=hex(4):01,02,03,04\r\n");
  wide("hex.type_0x", "[$]\r\n\"a\"=hex(0x2):01\r\n\"z\"=\"ok\"\r\n");
  wide("hex.type_empty", "[$]\r\n\"a\"=hex():01\r\n\"z\"=\"ok\"\r\n");
  wide("hex.type_blank_after", "[$]\r\n\"a\"=hex(2) :01\r\n\"z\"=\"ok\"\r\n");
  wide("hex.type_overflow", "[$]\r\n\"a\"=hex(100000000):01\r\n\"z\"=\"ok\"\r\n");
  wide("hex.type_letter", "[$]\r\n\"a\"=hex(g):01\r\n\"z\"=\"ok\"\r\n");
  wide("hex.type_blank_inside", "[$]\r\n\"a\"=hex( 2):01\r\n\"b\"=hex(2 ):01\r\n\"z\"=\"ok\"\r\n");
  wide("hex.type_signs", "[$]\r\n\"a\"=hex(-1):01\r\n\"b\"=hex(+2):01\r\n\"z\"=\"ok\"\r\n");
  wide("hex.type_long", "[$]\r\n\"a\"=hex(000000002):01\r\n\"z\"=\"ok\"\r\n");
  wide("hex.byte_signs", "[$]\r\n\"a\"=hex:+1\r\n\"b\"=hex:-0\r\n\"c\"=hex:-1\r\n\"d\"=hex:0x\r\n\"e\"=hex:001\r\n\"f\"=hex:0X1,0x2\r\n\"g\"=hex:01,\\\r\n  0x2\r\n\"z\"=\"ok\"\r\n");
  wide("hex.continued_blank_lead", "[$]\r\n\"a\"=hex:01,\\\r\n  ,02\r\n\"b\"=hex:03,\\\r\n  04 ;c\r\n\"c\"=hex:05,\\\r\n\t06\r\n\"d\"=hex:07,\\\r\n  +8\r\n");
  // Text types with the terminator missing, alone or, for the list type 7, given once instead of
  // twice. "f" has the bytes of "b" under type 0, which is not text, to set the two apart.
  wide("hex.text_terminators", "[$]\r\n\"a\"=hex(1):\r\n\"b\"=hex(2):41,00\r\n\"c\"=hex(7):41,00,00,00\r\n\"d\"=hex(1):00,00\r\n\"e\"=hex(1):41,00,42,00\r\n\"f\"=hex(0):41,00\r\n");
  // Three bytes are one and a half UTF-16 units: "a" ends in half a letter, "b" has its half after
  // the terminator.
  wide("hex.text_odd", "[$]\r\n\"a\"=hex(7):41,00,42\r\n\"b\"=hex(1):00,00,41\r\n\"z\"=\"ok\"\r\n");
  // "z" comes first here, so it is read before the one-byte text and does not depend on what that
  // line does.
  wide("hex.text_one_byte", "[$]\r\n\"z\"=\"ok\"\r\n\"a\"=hex(2):41\r\n");
  wide("hex.continued", "[$]\r\n\"a\"=hex:01,02,\\\r\n  03,04\r\n\"b\"=hex:05,\\\r\n06\r\n\"c\"=hex:07,  \\  \r\n  08\r\n");
  wide("hex.continued_no_comma", "[$]\r\n\"a\"=hex:01\\\r\n  02\r\n\"b\"=hex:03 \\\r\n  04\r\n\"z\"=\"ok\"\r\n");
  wide("hex.continued_comments", "[$]\r\n\"a\"=hex:01,\\\r\n;c\r\n#c\r\n\r\n  02\r\n\"b\"=\"2\"\r\n");
  // The line after the backslash is a whole value. Whether "b" is stored shows if it was taken as
  // more data or as a line of its own.
  wide("hex.continued_into_value", "[$]\r\n\"a\"=hex:01,\\\r\n\"b\"=\"2\"\r\n\"c\"=\"3\"\r\n");
  wide("hex.continued_into_key", "[$]\r\n\"a\"=hex:01,\\\r\n[$\\x]\r\n\"b\"=\"2\"\r\n");
  wide("hex.continued_at_end", "[$]\r\n\"a\"=hex:01,\\\r\n");
  wide("hex.continued_twice", "[$]\r\n\"a\"=hex:01,\\\r\n  02,\\\r\n  03\r\n");
  wide("hex.backslash_junk", "[$]\r\n\"a\"=hex:01,\\ x\r\n  02\r\n\"z\"=\"ok\"\r\n");
  // Under REGEDIT4 the bytes of text types are 8-bit text: 61,00,80,00,00 is a list of two
  // one-letter strings and its end. "d" and "e" hold E9 in types that are not text, where it is
  // plain data.
  ansi("hex.v4_text_types", "[$]\r\n\"a\"=hex(2):25,50,e9,00\r\n\"b\"=hex(7):61,00,80,00,00\r\n\"c\"=hex(1):41,e9,00\r\n\"d\"=hex:e9\r\n\"e\"=hex(4):e9,00,00,00\r\n");

  // Key lines.
  wide("key.lower_root", "[hkey_current_user\\%]\r\n\"a\"=\"1\"\r\n");
  wide("key.mixed_root", "[HKEY_Current_User\\%\\x]\r\n\"a\"=\"1\"\r\n");
  wide("key.short_root", "[HKCU\\%]\r\n\"a\"=\"1\"\r\n");
  wide("key.blank_before_root", "[ $]\r\n\"a\"=\"1\"\r\n[$\\x]\r\n\"b\"=\"2\"\r\n");
  wide("key.unknown_root", "[HKEY_NOWHERE\\%]\r\n\"a\"=\"1\"\r\n[$]\r\n\"b\"=\"2\"\r\n");
  // In the file the first path has a doubled backslash before x and one at its end, the second has
  // three in a row before z.
  wide("key.backslashes", "[$\\\\x\\]\r\n\"a\"=\"1\"\r\n[$\\y\\\\\\z]\r\n\"b\"=\"2\"\r\n");
  // Tells which bracket ends the name: with the first one the keys are "a" and "c", with the last
  // one "a]b" and "c]d] ;x".
  wide("key.bracket_inside", "[$\\a]b]\r\n\"a\"=\"1\"\r\n[$\\c]d] ;x]\r\n\"b\"=\"2\"\r\n");
  wide("key.unclosed", "[$]\r\n\"a\"=\"1\"\r\n[$\\x\r\n\"b\"=\"2\"\r\n");
  wide("key.blank_in_names", "[$\\ a \\b ]\r\n\"a\"=\"1\"\r\n");
  wide("key.empty_brackets", "[$]\r\n\"a\"=\"1\"\r\n[]\r\n\"b\"=\"2\"\r\n");
  wide("key.empty_root_name", "[\\$]\r\n\"a\"=\"1\"\r\n");
  // Registry key names hold at most 255 characters, so this form and the next stand on either side
  // of the limit.
  wide("key.name_255", "[$\\" + detail::LongName('k', 255) + "]\r\n\"a\"=\"1\"\r\n");
  wide("key.name_256", "[$\\" + detail::LongName('k', 256) + "]\r\n\"a\"=\"1\"\r\n[$]\r\n\"b\"=\"2\"\r\n");
  // "Keys\11" begins the text of "Keys\112" without being its parent; only "Keys\11\2" lies below
  // it. Code that matches paths by prefix must also check for the separator.
  wide("key.prefix_siblings", "[$\\Keys\\11]\r\n\"a\"=\"1\"\r\n[$\\Keys\\112]\r\n\"b\"=\"2\"\r\n[$\\Keys\\1]\r\n\"c\"=\"3\"\r\n[$\\Keys\\11\\2]\r\n\"d\"=\"4\"\r\n");
  wide("key.spellings", "[$\\Mixed]\r\n\"a\"=\"1\"\r\n[$\\MIXED]\r\n\"b\"=\"2\"\r\n[$\\mixed\\Sub]\r\n\"c\"=\"3\"\r\n");
  wide("key.skipped_keeps_key", "[$]\r\n\"a\"=\"1\"\r\n[ $\\x]\r\n\"b\"=\"2\"\r\n[$\\y\r\n\"c\"=\"3\"\r\n");
  // Each odd key line follows a key that was just opened. A value found there, such as "b" in y,
  // means the odd line left that key open.
  wide("key.failed_closes_key", "[$]\r\n[HKEY_NOWHERE\\x]\r\n\"a\"=\"1\"\r\n[$\\y]\r\n[]\r\n\"b\"=\"2\"\r\n[$\\z]\r\n[\\$]\r\n\"c\"=\"3\"\r\n[$\\w]\r\n[HKCU\\%]\r\n\"d\"=\"4\"\r\n");
  // No value may follow the bare root line, as it would be stored outside the form's own key.
  wide("key.root_only_values", "[$]\r\n[HKEY_CURRENT_USER]\r\n[$\\x]\r\n\"a\"=\"1\"\r\n");

  // Deletions.
  wide("delete.key", "[$\\x]\r\n\"a\"=\"1\"\r\n[$\\y]\r\n\"b\"=\"2\"\r\n[-$\\x]\r\n[$]\r\n\"c\"=\"3\"\r\n");
  wide("delete.key_then_values", "[$\\x]\r\n\"a\"=\"1\"\r\n[-$\\x]\r\n\"b\"=\"2\"\r\n[$\\x]\r\n\"c\"=\"3\"\r\n");
  wide("delete.missing_key", "[-$\\none]\r\n[$]\r\n\"a\"=\"1\"\r\n");
  wide("delete.lower_root", "[$\\x]\r\n\"a\"=\"1\"\r\n[-hkey_current_user\\%\\X]\r\n[$]\r\n\"b\"=\"2\"\r\n");
  wide("delete.short_root", "[$]\r\n\"a\"=\"1\"\r\n[-HKCU\\%\\x]\r\n[$\\y]\r\n\"b\"=\"2\"\r\n");
  wide("delete.unknown_root", "[$]\r\n\"a\"=\"1\"\r\n[-HKEY_NOWHERE\\x]\r\n[$\\y]\r\n\"b\"=\"2\"\r\n");
  wide("delete.blank", "[$\\x]\r\n\"a\"=\"1\"\r\n[- $\\x]\r\n[-$\\x ]\r\n[$]\r\n\"b\"=\"2\"\r\n");
  // If the deletion takes the whole subtree despite the capital X, "c" is the only value left, in
  // a key y made anew.
  wide("delete.subtree", "[$\\x\\y\\z]\r\n\"a\"=\"1\"\r\n[$\\x]\r\n\"b\"=\"2\"\r\n[-$\\X]\r\n[$\\x\\y]\r\n\"c\"=\"3\"\r\n");
  // "B" deletes in another case and with blanks, "c" has junk after the dash, and "n" was never
  // set.
  wide("delete.values", "[$]\r\n\"a\"=\"1\"\r\n\"b\"=\"2\"\r\n\"c\"=\"3\"\r\n\"a\"=-\r\n\"B\" = -\r\n\"c\"=-x\r\n\"n\"=-\r\n");
  wide("delete.value_junk", "[$]\r\n\"a\"=\"1\"\r\n\"a\"=- x\r\n\"b\"=\"2\"\r\n\"b\"=--\r\n");

  // Names.
  wide("name.same_twice", "[$]\r\n\"a\"=\"1\"\r\n\"a\"=\"2\"\r\n");
  wide("name.two_spellings", "[$]\r\n\"Name\"=\"1\"\r\n\"NAME\"=\"2\"\r\n\r\n[$\\x]\r\n\"Label\"=\"1\"\r\n\r\n[$\\X]\r\n\"label\"=dword:2\r\n");
  // 16383 characters is the registry's limit for a value name; the next form is one over it and
  // sets "b" to show what happens afterwards.
  wide("name.value_16383", "[$]\r\n\"" + detail::LongName('v', 16383) + "\"=\"1\"\r\n");
  wide("name.value_16384", "[$]\r\n\"" + detail::LongName('v', 16384) + "\"=\"1\"\r\n\"b\"=\"2\"\r\n");
  wide("name.empty_quoted_twice", "[$]\r\n@=\"1\"\r\n\"\"=\"2\"\r\n");

  // 8-bit text.
  ansi("ansi.v4_text", "[$\\B\xfc" "cher]\r\n\"Gr\xfc\xdf\"=\"caf\xe9 \x80 \x81\"\r\n");
  // The hex text reads differently by width: as 8-bit text "a" is two strings and an end, as
  // UTF-16 it is two letters and half a unit.
  raw("ansi.v5_hex_text", v5 + "[$]\r\n\"a\"=hex(7):61,00,e9,00,00\r\n\"b\"=hex(1):41,00\r\n");
  raw("ansi.v5_utf8_name", v5 + "[$\\\xc3\xa9]\r\n\"\xe2\x82\xac\"=\"1\"\r\n");
  // RoundTripFile expands with this same id, so the entry and the key inside the file agree.
  forms.push_back({kRoundTripId, RoundTripFile(true)});
  return forms;
}

}  // namespace peer_forms
