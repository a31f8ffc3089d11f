// softkeys package, package show and package install through the real
// executable: a remap taken from one image to another of its kind, the
// package read by independent tools, a document written by hand, and the
// packages the installer refuses.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <sys/stat.h>

#include <cstdio>
#include <ctime>
#include <fstream>
#include <map>

#include "base/utf.h"
#include "run_support.h"

namespace cli_test {
namespace {

const char* const kHomeScreens[] = {"today", "touchflo", "touchflo3d"};

void WriteFile(const fs::path& file, const std::string& bytes) {
  std::ofstream out(file, std::ios::binary);
  out << bytes;
}

// Every file below `dir` and its bytes: what "unchanged" means for an image.
std::map<std::string, std::string> Snapshot(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    const std::string name = fs::relative(entry.path(), dir).string();
    files[name] = entry.is_regular_file() ? Bytes(entry.path()) : std::string("(folder)");
  }
  return files;
}

// softkeys show --json without the file's name.
std::string Shown(const fs::path& image) {
  Result r = Quendar({"softkeys", "show", "--json", "--image", image.string()});
  EXPECT_EQ(r.code, 0) << r.err;
  const size_t from = r.out.find("\"home_screen\"");
  return from == std::string::npos ? r.out : r.out.substr(from);
}

// Output of a program run by the shell, and its exit status.
Result Tool(const std::string& command) {
  Result r;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) r.out.append(buffer, n);
  r.code = WEXITSTATUS(pclose(pipe));
  return r;
}

// The registry lines of `b` equal those of `a`, where `a` may hold a string
// of zero bytes (hex(1):, hex(2):) that the package carries as an empty
// string: the one form the provider has no exact form for.
void ExpectSameRegistry(const fs::path& a, const fs::path& b) {
  const std::vector<std::string> left = RegLines(a / "registry.reg"), right = RegLines(b / "registry.reg");
  ASSERT_EQ(left.size(), right.size());
  for (size_t i = 0; i < left.size(); ++i) {
    if (left[i] == right[i]) continue;
    const size_t eq = left[i].find('=');
    const std::string value = eq == std::string::npos ? "" : left[i].substr(eq + 1);
    EXPECT_TRUE((value == "hex(1):" || value == "hex(2):") && right[i] == left[i].substr(0, eq + 1) + "\"\"")
        << "line " << i + 1 << ": " << left[i] << " | " << right[i];
  }
}

TEST(Package, TakesTheSoftkeysOfEachHomeScreenToAFreshImageOfItsKind) {
  for (const char* homeScreen : kHomeScreens) {
    for (const char* file : {"remap.cab", "remap.cpf", "remap.xml"}) {
      SCOPED_TRACE(std::string(homeScreen) + " " + file);
      const fs::path dir = Scratch("roundtrip");
      const fs::path a = NewImage(dir / "a", homeScreen), b = NewImage(dir / "b", homeScreen);
      const std::vector<std::string> fresh = RegLines(b / "registry.reg");
      // Stored as set stores them, blanks and a last backslash too, which the
      // dialog's reading drops: a label of blanks is a label.
      ASSERT_EQ(Quendar({"softkeys", "set", "left", "--label", " Mail & <more> Caf\xc3\xa9 \"x\"  ", "--target",
                         "\\Windows\\tmail.exe\\", "--image", a.string()}).code, 0);
      ASSERT_EQ(Quendar({"softkeys", "set", "right", "--label", "   ", "--target",
                         " \\Program Files\\App\\app.exe ", "--image", a.string()}).code, 0);
      const auto before = Snapshot(a);

      const fs::path package = dir / file;
      Result made = Quendar({"softkeys", "package", "--output", package.string(), "--image", a.string()});
      EXPECT_EQ(made.code, 0) << made.err;
      EXPECT_EQ(made.err, "");
      std::string expected = "package for the " + std::string(homeScreen) + " home screen: " + package.string() + "\n";
      if (std::string(homeScreen) == "today") expected += "A soft reset of the device activates the changes.\n";
      EXPECT_EQ(made.out, expected);
      EXPECT_EQ(Snapshot(a), before) << "making a package changed its source";
      // Only the temporary file was renamed into place.
      EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 3);

      Result installed = Quendar({"package", "install", package.string(), "--image", b.string()});
      EXPECT_EQ(installed.code, 0) << installed.err;
      EXPECT_EQ(installed.out, "Installation of " + std::string(file) + " was successful.\n");
      EXPECT_EQ(Shown(b), Shown(a));
      EXPECT_NE(RegLines(b / "registry.reg"), fresh);
      ExpectSameRegistry(a, b);
    }
  }
}

TEST(Package, ResetPackageDoesWhatResetDoes) {
  for (const char* homeScreen : kHomeScreens) {
    SCOPED_TRACE(homeScreen);
    const fs::path dir = Scratch("reset");
    const fs::path a = NewImage(dir / "a", homeScreen), b = NewImage(dir / "b", homeScreen);
    for (const fs::path& image : {a, b}) {
      ASSERT_EQ(Quendar({"softkeys", "set", "left", "--label", "L", "--target", "\\Windows\\l.exe", "--image",
                         image.string()}).code, 0);
      ASSERT_EQ(Quendar({"softkeys", "set", "right", "--label", "R", "--target", "\\Windows\\r.exe", "--image",
                         image.string()}).code, 0);
    }
    const fs::path package = dir / "reset.cab";
    Result made = Quendar({"softkeys", "package", "--reset", "--output", package.string(), "--image", a.string()});
    ASSERT_EQ(made.code, 0) << made.err;
    ASSERT_EQ(Quendar({"softkeys", "reset", "--image", a.string()}).code, 0);

    Result shown = Quendar({"package", "show", package.string()});
    EXPECT_EQ(shown.code, 0) << shown.err;
    if (std::string(homeScreen) == "today") {
      EXPECT_EQ(shown.out, "package for the today home screen\nremove HKCU\\Software\\Microsoft\\Today\\Keys\n");
    }
    EXPECT_EQ(Quendar({"package", "install", package.string(), "--image", b.string()}).code, 0);
    EXPECT_EQ(Shown(b), Shown(a));
    ExpectSameRegistry(a, b);
    // A second install removes what is gone already: still successful.
    EXPECT_EQ(Quendar({"package", "install", package.string(), "--image", b.string()}).code, 0);
  }
}

TEST(Package, IndependentToolsReadTheCabinetAndItsDocument) {
  const fs::path dir = Scratch("tools");
  const fs::path a = NewImage(dir / "a", "touchflo3d");
  const fs::path package = dir / "remap.cab";
  const std::time_t before = std::time(nullptr);
  ASSERT_EQ(Quendar({"softkeys", "package", "--output", package.string(), "--image", a.string()}).code, 0);
  const std::time_t after = std::time(nullptr);

  Result listed = Tool("cabextract -l '" + package.string() + "'");
  ASSERT_EQ(listed.code, 0) << listed.out;
  EXPECT_NE(listed.out.find(" | _setup.xml\n"), std::string::npos) << listed.out;
  // Its entry is dated when it was made, in local time to the 2 s the
  // format keeps.
  std::tm made{};
  const size_t line = listed.out.rfind('\n', listed.out.find(" | _setup.xml"));
  const size_t bar = listed.out.find(" | ", line);
  ASSERT_NE(bar, std::string::npos);
  ASSERT_NE(strptime(listed.out.c_str() + bar + 3, "%d.%m.%Y %H:%M:%S", &made), nullptr) << listed.out;
  made.tm_isdst = -1;
  const std::time_t stamp = std::mktime(&made);
  EXPECT_GE(stamp, before - 2) << listed.out;
  EXPECT_LE(stamp, after) << listed.out;
  EXPECT_EQ(listed.out.find(" | ", listed.out.find(" | _setup.xml") + 1), std::string::npos) << "more than one file";

  const fs::path out = dir / "out";
  fs::create_directory(out);
  ASSERT_EQ(Tool("cabextract -q -d '" + out.string() + "' '" + package.string() + "'").code, 0);
  EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()), 1);
  Result checked = Tool("xmllint --noout '" + (out / "_setup.xml").string() + "'");
  EXPECT_EQ(checked.code, 0) << checked.out;
  EXPECT_EQ(checked.out, "");
  // Stored, not compressed: the document's text stands in the cabinet.
  EXPECT_NE(Bytes(package).find(Bytes(out / "_setup.xml")), std::string::npos);
}

TEST(Package, DocumentInTheDocumentedFormInstallsExactly) {
  const fs::path dir = Scratch("byhand");
  const fs::path image = NewImage(dir / "image", "today");
  const fs::path package = dir / "byhand.xml";
  // Roots and folder strings in any case; base64 broken into lines (a line
  // break in an attribute reaches the reader as a blank, one written as a
  // reference as itself); a multistring without its terminators; removals of
  // what is not there.
  WriteFile(package,
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
            "<!-- written by hand -->\n"
            "<wap-provisioningdoc version=\"1.0\">\n"
            "  <characteristic type=\"Registry\">\n"
            "    <characteristic type=\"hkcu\\Software\\Microsoft\\Today\">\n"
            "      <!-- the left softkey -->\n"
            "      <characteristic type=\"Keys\\112\">\n"
            "        <parm name=\"\" value=\"Tom &amp; Jerry &#x263A;&#65;\" datatype=\"string\"/>\n"
            "        <parm name=\"Open\" value=\"%CE2%\\\\tmail.exe\" datatype=\"string\" translation=\"install\"/>\n"
            "        <parm-query name=\"Open\"/>\n"
            "      </characteristic>\n"
            "    </characteristic>\n"
            "    <characteristic type=\"HKLM\\Software\\By Hand\" translation=\"filesystem\">\n"
            "      <parm name=\"Count\" value=\"-5\" datatype=\"integer\"/>\n"
            "      <parm name=\"Max\" value=\"2147483647\" datatype=\"integer\"/>\n"
            "      <parm name=\"Min\" value=\"-2147483648\" datatype=\"integer\"/>\n"
            "      <parm name=\"Flag\" value=\"1\" datatype=\"boolean\"/>\n"
            "      <parm name=\"Blob\" value=\"AAEC/w==\" datatype=\"binary\"/>\n"
            "      <parm name=\"Lines\" value=\"AAEC\n        /w==\" datatype=\"binary\"/>\n"
            "      <parm name=\"Breaks\" value=\"AA&#13;&#10;EC/w==&#10;\" datatype=\"binary\"/>\n"
            "      <parm name=\"List\" value=\"a&#xF000;b&#xF000;&#xF000;\" datatype=\"multiplestring\"/>\n"
            "      <parm name=\"Bare\" value=\"a&#xF000;b\" datatype=\"multiplestring\"/>\n"
            "      <parm name=\"Path\" value=\"\\\\Windows\\\\x.exe\" datatype=\"string\"/>\n"
            "      <parm name=\"Mine\" value=\"%ce5%\\\\x.txt\" datatype=\"string\" translation=\"install\"/>\n"
            "      <parm name=\"Two&#10;lines\" value=\"x\" datatype=\"string\"/>\n"
            "      <noparm name=\"Never\"/>\n"
            "      <characteristic type=\"Sub\\Key\"><parm name=\"v\" value=\"1\" datatype=\"integer\"/></characteristic>\n"
            "    </characteristic>\n"
            "    <characteristic type=\"HKLM\\Software\\Nowhere\"><noparm name=\"x\"/></characteristic>\n"
            "    <characteristic-query type=\"HKLM\\Software\"/>\n"
            "  </characteristic>\n"
            "</wap-provisioningdoc>\n");
  Result checked = Tool("xmllint --noout '" + package.string() + "'");
  EXPECT_EQ(checked.code, 0) << checked.out;
  Result shown = Quendar({"package", "show", package.string()});
  EXPECT_EQ(shown.code, 0) << shown.err;
  EXPECT_EQ(shown.out,
            "package for the today home screen\n"
            "set HKCU\\Software\\Microsoft\\Today\\Keys\\112 (default) = \"Tom & Jerry \xe2\x98\xba" "A\" string\n"
            "set HKCU\\Software\\Microsoft\\Today\\Keys\\112 Open = \"\\Windows\\tmail.exe\" string\n"
            "set HKLM\\Software\\By Hand Count = -5 integer\n"
            "set HKLM\\Software\\By Hand Max = 2147483647 integer\n"
            "set HKLM\\Software\\By Hand Min = -2147483648 integer\n"
            "set HKLM\\Software\\By Hand Flag = 1 boolean\n"
            "set HKLM\\Software\\By Hand Blob = \"AAEC/w==\" binary\n"
            "set HKLM\\Software\\By Hand Lines = \"AAEC         /w==\" binary\n"
            "set HKLM\\Software\\By Hand Breaks = \"AA\\u000d\\u000aEC/w==\\u000a\" binary\n"
            "set HKLM\\Software\\By Hand List = \"a\xef\x80\x80" "b\xef\x80\x80\xef\x80\x80\" multiplestring\n"
            "set HKLM\\Software\\By Hand Bare = \"a\xef\x80\x80" "b\" multiplestring\n"
            "set HKLM\\Software\\By Hand Path = \"\\Windows\\x.exe\" string\n"
            "set HKLM\\Software\\By Hand Mine = \"\\My Documents\\x.txt\" string\n"
            "set HKLM\\Software\\By Hand Two\\u000alines = \"x\" string\n"
            "remove HKLM\\Software\\By Hand Never\n"
            "set HKLM\\Software\\By Hand\\Sub\\Key v = 1 integer\n"
            "remove HKLM\\Software\\Nowhere x\n");
  Result installed = Quendar({"package", "install", package.string(), "--image", image.string()});
  EXPECT_EQ(installed.code, 0) << installed.err;
  EXPECT_EQ(installed.out, "Installation of byhand.xml was successful.\n");

  Result keys = Quendar({"softkeys", "show", "--image", image.string()});
  EXPECT_NE(keys.out.find("left label: Tom & Jerry \xe2\x98\xba" "A\nleft target: \\Windows\\tmail.exe\n"),
            std::string::npos) << keys.out;
  const std::vector<std::string> lines = RegLines(image / "registry.reg");
  const std::vector<std::string> wanted = {
      "[HKEY_LOCAL_MACHINE\\Software\\By Hand]",
      "\"Count\"=dword:fffffffb",
      "\"Max\"=dword:7fffffff",
      "\"Min\"=dword:80000000",
      "\"Flag\"=dword:00000001",
      "\"Blob\"=hex:00,01,02,ff",
      "\"Lines\"=hex:00,01,02,ff",
      "\"Breaks\"=hex:00,01,02,ff",
      "\"List\"=hex(7):61,00,00,00,62,00,00,00,00,00",
      "\"Bare\"=hex(7):61,00,00,00,62,00,00,00,00,00",
      "\"Path\"=\"\\\\Windows\\\\x.exe\"",
      "\"Mine\"=\"\\\\My Documents\\\\x.txt\"",
      "\"Two\\nlines\"=\"x\"",  // a line break in a name, escaped
  };
  auto at = std::search(lines.begin(), lines.end(), wanted.begin(), wanted.end());
  EXPECT_NE(at, lines.end()) << "the values of HKLM\\Software\\By Hand, in order";
  EXPECT_NE(std::find(lines.begin(), lines.end(), "[HKEY_LOCAL_MACHINE\\Software\\By Hand\\Sub\\Key]"), lines.end());
  // A removal makes nothing.
  EXPECT_EQ(std::find(lines.begin(), lines.end(), "[HKEY_LOCAL_MACHINE\\Software\\Nowhere]"), lines.end());
}

// A cabinet made by the independent tool: each of `files` (name, bytes).
fs::path Cabinet(const fs::path& dir, const std::string& name, const std::vector<std::pair<std::string, std::string>>& files,
                 bool compressed = false) {
  const fs::path in = dir / (name + ".in");
  fs::create_directories(in);
  std::string list;
  for (const auto& [file, bytes] : files) {
    WriteFile(in / file, bytes);
    list += " '" + file + "'";
  }
  const fs::path cab = dir / name;
  Result r = Tool("cd '" + in.string() + "' && gcab -c " + (compressed ? "-z " : "") + "'" + cab.string() + "'" + list);
  EXPECT_EQ(r.code, 0) << r.out;
  return cab;
}

std::string Document(const std::string& registryBody) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<wap-provisioningdoc>\n"
         "<characteristic type=\"Registry\">\n"
         "<characteristic type=\"HKCU\\Software\\Microsoft\\Today\\Keys\\112\">"
         "<parm name=\"\" value=\"Changed\" datatype=\"string\"/></characteristic>\n" +
         registryBody + "</characteristic>\n</wap-provisioningdoc>\n";
}

// A Registry setting first, then a provider of another kind.
std::string OtherProvider() {
  std::string doc = Document("");
  doc.insert(doc.rfind("</wap-provisioningdoc>"), "<characteristic type=\"FileOperation\"/>\n");
  return doc;
}

std::string Keyed(const std::string& parm) {
  return "<characteristic type=\"HKCU\\Software\\Quendar\">" + parm + "</characteristic>\n";
}

// A package says which home screen's softkeys it sets; installed on a device
// that runs another, it is installed and says that nothing there reads them.
TEST(Package, SaysWhichHomeScreenItIsForAndWarnsWhereAnotherRuns) {
  const fs::path dir = Scratch("whose");
  std::map<std::string, fs::path> images, packages;
  for (const char* homeScreen : kHomeScreens) {
    images[homeScreen] = NewImage(dir / homeScreen, homeScreen);
    packages[homeScreen] = dir / (std::string(homeScreen) + ".cab");
    ASSERT_EQ(Quendar({"softkeys", "package", "--output", packages[homeScreen].string(), "--image",
                       images[homeScreen].string()}).code, 0);
  }
  const fs::path reset = dir / "reset.xml";
  ASSERT_EQ(Quendar({"softkeys", "package", "--reset", "--output", reset.string(), "--image", images["today"].string()})
                .code, 0);
  packages["today reset"] = reset;
  const fs::path none = dir / "none.xml";
  WriteFile(none, "<wap-provisioningdoc><characteristic type=\"Registry\">" +
                      Keyed("<parm name=\"x\" value=\"1\" datatype=\"integer\"/>") + "</characteristic></wap-provisioningdoc>");
  packages["none"] = none;
  for (const auto& [made, package] : packages) {
    SCOPED_TRACE(made);
    const std::string kind = made == "today reset" ? "today" : made;
    Result shown = Quendar({"package", "show", package.string()});
    EXPECT_EQ(Lines(shown.out).front(), kind == "none" ? "package that sets no home screen's softkeys"
                                                        : "package for the " + kind + " home screen");
    Result json = Quendar({"package", "show", "--json", package.string()});
    EXPECT_EQ(Lines(json.out).front(), kind == "none" ? "{\"home_screens\": []}"
                                                       : "{\"home_screens\": [\"" + kind + "\"]}");
    for (const char* device : kHomeScreens) {
      SCOPED_TRACE(std::string("on ") + device);
      Result installed = Quendar({"package", "install", package.string(), "--image", images[device].string()});
      EXPECT_EQ(installed.code, 0);
      EXPECT_EQ(installed.out, "Installation of " + package.filename().string() + " was successful.\n");
      EXPECT_EQ(installed.err, kind == "none" || kind == device
                                   ? ""
                                   : "quendar: warning: this device's home screen, " + std::string(device) +
                                         ", does not read the softkeys this package sets for the " + kind +
                                         " home screen\n");
    }
  }
}

// A Registry characteristic whose type is `names` names, each of `length`
// characters.
std::string KeyOf(size_t names, size_t length) {
  std::string type = "HKCU";
  for (size_t i = 0; i < names; ++i) type += "\\" + std::string(length, 'k');
  return "<characteristic type=\"" + type + "\"><parm name=\"x\" value=\"1\" datatype=\"integer\"/></characteristic>";
}

TEST(Package, BadPackagesAreRefusedWithOneLineAndChangeNothing) {
  const fs::path dir = Scratch("bad");
  const fs::path image = NewImage(dir / "image", "today");
  const std::string good = Document("");
  std::string laughs = "<?xml version=\"1.0\"?>\n<!DOCTYPE wap-provisioningdoc [\n<!ENTITY l0 \"lol\">\n";
  for (int i = 1; i <= 30; ++i)
    laughs += "<!ENTITY l" + std::to_string(i) + " \"" + std::string("&l") + std::to_string(i - 1) + ";&l" +
              std::to_string(i - 1) + ";\">\n";
  laughs += "]>\n<wap-provisioningdoc>&l30;</wap-provisioningdoc>\n";
  std::string utf16 = "\xff\xfe";
  for (char c : good) utf16 += std::string(1, c) + '\0';
  // What no element gives, a DTD's default adds.
  std::string defaults = good;
  defaults.insert(defaults.find("<wap-provisioningdoc>"),
                  "<!DOCTYPE wap-provisioningdoc [<!ATTLIST parm translation CDATA \"install\">]>\n");

  struct Case {
    const char* file;
    std::string bytes;  // empty: made below
    const char* says;
  } cases[] = {
      {"junk.cab", "this is no cabinet", "not a cabinet file"},
      {"junk.cpf", "MSCF and nothing else", "not a cabinet file"},
      {"open.xml", "<wap-provisioningdoc><characteristic type=\"Registry\">", "not well-formed XML"},
      {"provider.xml", OtherProvider(), "line 6: a characteristic of the provider 'FileOperation', not Registry"},
      {"nested-provider.xml", "<wap-provisioningdoc><characteristic type=\"Registry\"/>"
                              "<characteristic type=\"CertificateStore\"/></wap-provisioningdoc>",
       "provider 'CertificateStore'"},
      {"datatype.xml", Document(Keyed("<parm name=\"x\" value=\"1.5\" datatype=\"float\"/>")),
       "the parm 'x': an unknown datatype 'float'"},
      {"no-datatype.xml", Document(Keyed("<parm name=\"x\" value=\"1\"/>")), "the parm 'x' has no datatype"},
      {"big.xml", Document(Keyed("<parm name=\"x\" value=\"2147483648\" datatype=\"integer\"/>")),
       "not an integer in the signed 32-bit range"},
      {"small.xml", Document(Keyed("<parm name=\"x\" value=\"-2147483649\" datatype=\"integer\"/>")),
       "not an integer in the signed 32-bit range"},
      {"no-digits.xml", Document(Keyed("<parm name=\"x\" value=\"\" datatype=\"integer\"/>")),
       "the value '' is not an integer"},
      {"sign-only.xml", Document(Keyed("<parm name=\"x\" value=\"-\" datatype=\"boolean\"/>")),
       "the value '-' is not an integer"},
      {"boolean.xml", Document(Keyed("<parm name=\"x\" value=\"2\" datatype=\"boolean\"/>")), "not a boolean"},
      {"base64.xml", Document(Keyed("<parm name=\"x\" value=\"not base64\" datatype=\"binary\"/>")),
       "not base64"},
      {"base64-short.xml", Document(Keyed("<parm name=\"x\" value=\"AAE\" datatype=\"binary\"/>")), "not base64"},
      {"translation.xml",
       Document(Keyed("<parm name=\"x\" value=\"a\" datatype=\"string\" translation=\"registry\"/>")),
       "an unknown translation 'registry'"},
      {"root.xml", Document("<characteristic type=\"HKU\\Software\"><parm name=\"x\" value=\"1\" "
                            "datatype=\"integer\"/></characteristic>"),
       "the root 'HKU' is not HKLM, HKCU or HKCR"},
      {"root-name.xml", Document("<nocharacteristic type=\"HKEY_LOCAL_MACHINE\\Software\"/>"),
       "the root 'HKEY_LOCAL_MACHINE' is not HKLM, HKCU or HKCR"},
      {"whole-root.xml", Document("<nocharacteristic type=\"HKLM\"/>"), "a removal of a whole root"},
      {"empty-name.xml", Document("<characteristic type=\"HKLM\\Software\\\"/>"), "has an empty name"},
      {"backslash-name.xml", Document("<characteristic type=\"HKCU\\Software\\\\QA\"><parm name=\"a\" value=\"b\"/></characteristic>"),
       "names a key with a backslash in it"},
      // The registry's limits, as the install would meet them.
      {"key-name.xml", Document(KeyOf(1, 256)), "a key name longer than 255 characters"},
      {"key-line-break.xml", Document("<nocharacteristic type=\"HKCU\\Soft&#10;ware\"/>"),
       "a key name with a line break"},
      {"deep.xml", Document(KeyOf(513, 1)), "a key more than 512 keys deep"},
      {"value-name.xml", Document(Keyed("<noparm name=\"" + std::string(16384, 'v') + "\"/>")),
       "a value name longer than 16383 characters"},
      {"laughs.xml", laughs, "the document has a DOCTYPE, which is refused"},
      {"external.xml",
       "<?xml version=\"1.0\"?>\n<!DOCTYPE d [<!ENTITY e SYSTEM \"file:///etc/passwd\">]>\n"
       "<wap-provisioningdoc>&e;</wap-provisioningdoc>\n",
       "the document has a DOCTYPE, which is refused"},
      {"public.xml",
       "<?xml version=\"1.0\"?>\n<!DOCTYPE wap-provisioningdoc PUBLIC \"-//WAPFORUM//DTD PROV 1.0//EN\" "
       "\"http://www.wapforum.org/DTD/prov.dtd\">\n" + good.substr(good.find('\n') + 1),
       "the document has a DOCTYPE, which is refused"},
      {"defaults.xml", defaults, "the document has a DOCTYPE, which is refused"},
      {"undeclared.xml", Document(Keyed("<parm name=\"x\" value=\"&nbsp;\" datatype=\"string\"/>")),
       "not well-formed XML"},
      // libxml2 stops at a NUL after the root element and never reads on.
      {"nul.xml", good + std::string(1, '\0') + "<!-- more -->", "the document holds a NUL character"},
      {"nul-utf16.xml", utf16 + std::string(2, '\0'), "the document holds a NUL character"},
      {"unsupported.xml", "<?xml version=\"1.0\" encoding=\"no-such-encoding\"?><wap-provisioningdoc/>",
       "not well-formed XML"},
      {"root-element.xml", "<provisioningdoc/>", "the root element is <provisioningdoc>, not <wap-provisioningdoc>"},
      {"unknown-element.xml", Document(Keyed("<value name=\"x\"/>")), "an element <value>"},
      // A control character a message quotes is a blank in its one line.
      {"delete.xml", Document(Keyed("<parm name=\"x\" value=\"1\" datatype=\"int\x7f\"/>")),
       "an unknown datatype 'int '"},
      {"oversized.xml", good + "<!--" + std::string(1u << 20, 'x') + "-->", "larger than 1 MB"},
      {"no-setup.cab", "", "the cabinet holds no _setup.xml"},
      {"other-files.cab", "", "the cabinet holds other files besides _setup.xml"},
      {"oversized.cab", "", "larger than 1 MB"},
      // Small, but larger than 1 MB once unpacked: refused from what the
      // cabinet declares.
      {"oversized-compressed.cab", "", "_setup.xml is larger than 1 MB"},
      {"far-into-its-folder.cab", "", "the cabinet unpacks more than 1 MB to reach _setup.xml"},
      {"bad-document.cab", "", "_setup.xml: line 6: a characteristic of the provider 'FileOperation'"},
      {"damaged.cab", "", "the cabinet could not be read (a data block fails its checksum)"},
      {"fifo.cab", "", "not a regular file"},  // refused at once: a wait would never end
      {"loop.cab", "", "a link, which is not followed"},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.file);
    fs::path package = dir / c.file;
    const std::string name = c.file;
    if (name == "no-setup.cab") package = Cabinet(dir, name, {{"setup.xml", good}});
    else if (name == "other-files.cab") package = Cabinet(dir, name, {{"_setup.xml", good}, {"readme.txt", "hi"}});
    else if (name == "oversized.cab")
      package = Cabinet(dir, name, {{"_setup.xml", good + "<!--" + std::string(1u << 20, 'x') + "-->"}});
    else if (name == "oversized-compressed.cab")
      package = Cabinet(dir, name, {{"_setup.xml", good + "<!--" + std::string(2u << 20, 'x') + "-->"}}, true);
    else if (name == "far-into-its-folder.cab") {
      // The one file declared to start 1.5 MB into the folder's data.
      package = Cabinet(dir, name, {{"_setup.xml", good + "<!--" + std::string(2u << 20, 'x') + "-->"}}, true);
      std::string bytes = Bytes(package);
      const size_t file = static_cast<uint8_t>(bytes[16]) | static_cast<uint8_t>(bytes[17]) << 8;
      const uint32_t fields[] = {static_cast<uint32_t>(good.size()), 3u << 19};
      for (int i = 0; i < 8; ++i) bytes[file + i] = static_cast<char>(fields[i / 4] >> (8 * (i % 4)));
      WriteFile(package, bytes);
      ASSERT_EQ(Tool("cabextract -q -t '" + package.string() + "'").code, 0) << "a cabinet cabextract reads";
    }
    else if (name == "bad-document.cab")
      package = Cabinet(dir, name, {{"_setup.xml", OtherProvider()}});
    else if (name == "damaged.cab") {
      package = Cabinet(dir, name, {{"_setup.xml", good}}, true);
      std::string bytes = Bytes(package);
      bytes[bytes.size() - 3] ^= 0x20;  // in the compressed data
      WriteFile(package, bytes);
      ASSERT_NE(Tool("cabextract -q -t '" + package.string() + "'").code, 0) << "cabextract reads it";
    }
    else if (name == "fifo.cab") ASSERT_EQ(mkfifo(package.c_str(), 0644), 0);
    else if (name == "loop.cab") fs::create_symlink(name, package);
    else WriteFile(package, c.bytes);
    const auto before = Snapshot(image);

    Result shown = Quendar({"package", "show", package.string()});
    EXPECT_EQ(shown.code, 1);
    EXPECT_EQ(shown.out, "");
    EXPECT_EQ(Lines(shown.err).size(), 1u) << shown.err;
    EXPECT_EQ(shown.err.rfind(package.string() + ": ", 0), 0u) << shown.err;
    EXPECT_NE(shown.err.find(c.says), std::string::npos) << shown.err;
    EXPECT_EQ(std::find_if(shown.err.begin(), shown.err.end() - 1,
                           [](char ch) { return static_cast<unsigned char>(ch) < 0x20 || ch == 0x7f; }),
              shown.err.end() - 1)
        << "a control character in the line";

    Result installed = Quendar({"package", "install", package.string(), "--image", image.string()});
    EXPECT_EQ(installed.code, 1);
    EXPECT_EQ(installed.err, shown.err);
    EXPECT_EQ(installed.out, "Installation of " + name + " was unsuccessful.\n");
    EXPECT_EQ(Snapshot(image), before);
  }
}

// The document in another encoding, declared as `name`: UTF-16 (with a
// byte-order mark unless `bare`), or an 8-bit code page.
std::string Encoded(std::string document, const std::string& name, bool bare = false) {
  const std::string declared = "encoding=\"UTF-8\"";
  document.replace(document.find(declared), declared.size(), "encoding=\"" + name + "\"");
  if (name.rfind("UTF-16", 0) == 0) {
    const bool big = name == "UTF-16BE";
    std::string out = bare ? "" : big ? "\xfe\xff" : "\xff\xfe";
    for (char16_t c : host::ToUtf16(document)) {
      const char low = static_cast<char>(c & 0xff), high = static_cast<char>(c >> 8);
      out += big ? std::string{high, low} : std::string{low, high};
    }
    return out;
  }
  std::string out;  // é, the document's one character past ASCII
  for (char16_t c : host::ToUtf16(document)) out += static_cast<char>(c);
  return out;
}

// The cabinet's data checksums set to 0, which the format reads as "none".
void ClearChecksums(const fs::path& cab) {
  std::string bytes = Bytes(cab);
  auto u16 = [&](size_t at) { return static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8; };
  auto u32 = [&](size_t at) { return u16(at) | static_cast<uint32_t>(u16(at + 2)) << 16; };
  ASSERT_EQ(u16(30) & 4, 0) << "no reserved fields";
  const uint16_t folders = u16(26);
  for (uint16_t f = 0; f < folders; ++f) {
    size_t at = u32(36 + 8 * f);
    for (uint16_t block = 0; block < u16(36 + 8 * f + 4); ++block) {
      ASSERT_NE(u32(at), 0u) << "the maker wrote no checksum";
      bytes.replace(at, 4, std::string(4, '\0'));
      at += 8 + u16(at + 4);
    }
  }
  WriteFile(cab, bytes);
}

// Cabinets and documents as other tools make them: each cabinet maker's
// forms (stored, MSZIP, LZX; a data checksum of 0, which means none), the
// document in UTF-16 or a declared code page, read by its peer (cabextract,
// xmllint) and installed as the peer reads it. The cabinets Wine's cabarc
// made, and the LZX one, are committed with the recipe that remade them.
TEST(Package, WhatOtherToolsMakeInstalls) {
  const fs::path peers = fs::path(__FILE__).parent_path() / "peer_packages";
  const std::string document = Bytes(peers / "_setup.xml");
  const fs::path dir = Scratch("peers");
  struct Case {
    std::string file;
    fs::path package;
    std::string holds;  // the document as the package holds it
  };
  std::vector<Case> cases = {
      {"gcab.cab", Cabinet(dir, "gcab.cab", {{"_setup.xml", document}}), document},
      {"gcab-z.cab", Cabinet(dir, "gcab-z.cab", {{"_setup.xml", document}}, true), document},
      {"cabarc-mszip.cab", peers / "cabarc-mszip.cab", document},
      {"cabarc-none.cab", peers / "cabarc-none.cab", document},
      {"lzx.cab", peers / "lzx.cab", document},
      {"checksum-0.cab", Cabinet(dir, "checksum-0.cab", {{"_setup.xml", document}}, true), document},
      {"utf16le.xml", dir / "utf16le.xml", Encoded(document, "UTF-16")},
      {"utf16be.xml", dir / "utf16be.xml", Encoded(document, "UTF-16BE")},
      {"utf16-bare.xml", dir / "utf16-bare.xml", Encoded(document, "UTF-16", true)},
      {"latin1.xml", dir / "latin1.xml", Encoded(document, "ISO-8859-1")},
      {"cp1252.xml", dir / "cp1252.xml", Encoded(document, "windows-1252")},
  };
  cases.push_back({"utf16.cab", Cabinet(dir, "utf16.cab", {{"_setup.xml", Encoded(document, "UTF-16")}}, true),
                   Encoded(document, "UTF-16")});
  ClearChecksums(dir / "checksum-0.cab");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    if (c.package.extension() == ".xml") {
      WriteFile(c.package, c.holds);
      Result checked = Tool("xmllint --noout '" + c.package.string() + "'");
      EXPECT_EQ(checked.code, 0) << checked.out;
    } else {
      Result tested = Tool("cabextract -q -t '" + c.package.string() + "'");
      EXPECT_EQ(tested.code, 0) << tested.out;
      EXPECT_EQ(Tool("cabextract -q -p '" + c.package.string() + "'").out, c.holds);
    }
    Result shown = Quendar({"package", "show", c.package.string()});
    EXPECT_EQ(shown.code, 0) << shown.err;
    EXPECT_EQ(shown.out,
              "package for the today home screen\n"
              "set HKCU\\Software\\Microsoft\\Today\\Keys\\112 (default) = \"Caf\xc3\xa9\" string\n"
              "set HKCU\\Software\\Microsoft\\Today\\Keys\\112 Open = \"\\Windows\\peer.exe\" string\n");
    const fs::path image = NewImage(dir / "image", "today");
    Result installed = Quendar({"package", "install", c.package.string(), "--image", image.string()});
    EXPECT_EQ(installed.code, 0) << installed.err;
    EXPECT_EQ(installed.out, "Installation of " + c.file + " was successful.\n");
    EXPECT_NE(Quendar({"softkeys", "show", "--image", image.string()})
                  .out.find("left label: Caf\xc3\xa9\nleft target: \\Windows\\peer.exe\n"),
              std::string::npos);
  }
}

// The most memory a run of the executable held at once, in KiB; its output
// is dropped.
long PeakKilobytes(const std::vector<std::string>& args) {
  std::vector<std::string> words = {QUENDAR_EXE};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  struct rusage usage {};
  if (child < 0 || wait4(child, &status, 0, &usage) != child) return -1;
  return usage.ru_maxrss;
}

// A package far past the limit is refused from its size: neither the file
// nor what a cabinet unpacks to is held whole.
TEST(Package, AHugePackageIsRefusedWithoutBeingRead) {
  const fs::path dir = Scratch("huge");
  const fs::path small = dir / "small.xml";
  WriteFile(small, Document(""));
  const long floor = PeakKilobytes({"package", "show", small.string()});
  ASSERT_GT(floor, 0);
  const struct {
    const char* name;
    size_t megabytes;
  } cases[] = {{"eight.xml", 8}, {"hundred.cab", 100}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path package = dir / c.name;
    WriteFile(package, c.megabytes == 8 ? "<wap-provisioningdoc>" : "MSCF");
    fs::resize_file(package, c.megabytes << 20);  // sparse: nothing is written
    Result shown = Quendar({"package", "show", package.string()});
    EXPECT_EQ(shown.err, package.string() + ": the package is larger than 1 MB\n");
    EXPECT_LT(PeakKilobytes({"package", "show", package.string()}), floor + 4 * 1024) << "KiB held";
  }
}

// A cabinet made elsewhere may spell its one file in capitals, as the
// device's file names do not tell case apart.
TEST(Package, TheSetupFileIsFoundWhateverItsCase) {
  const fs::path dir = Scratch("case");
  const fs::path image = NewImage(dir / "image", "today");
  const fs::path package = Cabinet(dir, "upper.cab", {{"_SETUP.XML", Document("")}});
  Result installed = Quendar({"package", "install", package.string(), "--image", image.string()});
  EXPECT_EQ(installed.code, 0) << installed.err;
  EXPECT_EQ(installed.out, "Installation of upper.cab was successful.\n");
  EXPECT_NE(Quendar({"softkeys", "show", "--image", image.string()}).out.find("left label: Changed\n"),
            std::string::npos);
}

// A store that refuses the change says why, as a refused remap does, and
// changes nothing.
TEST(Package, FailedStoreChangesNothingAndSaysUnsuccessfulWithTheReason) {
  struct Case {
    const char* name;
    std::string parm;
    const char* registry;  // replaces the image's registry when set
    bool readOnly;
    const char* why;
  } cases[] = {
      {"read-only", "<parm name=\"x\" value=\"1\" datatype=\"integer\"/>", nullptr, true,
       "the file is read-only"},
      {"code page", "<parm name=\"x\" value=\"\xce\xa9\" datatype=\"string\"/>",
       "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Quendar]\r\n\"x\"=\"a\"\r\n", false,
       "a character the file's code page cannot hold"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path dir = Scratch("refused");
    const fs::path image = NewImage(dir / "image", "today");
    const fs::path package = dir / "remap.xml";
    WriteFile(package, Document(Keyed(c.parm)));
    if (c.registry != nullptr) WriteFile(image / "registry.reg", c.registry);
    if (c.readOnly) chmod((image / "registry.reg").c_str(), 0444);
    const std::string before = Bytes(image / "registry.reg");
    Result r = Quendar({"package", "install", package.string(), "--image", image.string()});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "Installation of remap.xml was unsuccessful.\n");
    EXPECT_EQ(r.err, package.string() + ": the registry refused the change (" + c.why + ")\n");
    EXPECT_EQ(Bytes(image / "registry.reg"), before);
  }
}

// An image that cannot be mounted is an unsuccessful install too, in the
// device's words, with the reason on stderr.
TEST(Package, IntoAMissingImageIsUnsuccessful) {
  const fs::path dir = Scratch("missing");
  const fs::path package = dir / "remap.xml";
  WriteFile(package, Document(Keyed("<parm name=\"x\" value=\"1\" datatype=\"integer\"/>")));
  Result r = Quendar({"package", "install", package.string(), "--image", (dir / "nowhere").string()});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, "Installation of remap.xml was unsuccessful.\n");
  EXPECT_EQ(r.err, "quendar: \"" + (dir / "nowhere").string() + "\": no such folder\n");
  EXPECT_FALSE(fs::exists(dir / "nowhere"));
}

// Under a file-size limit the package fails as on a full disk: one line, the
// package that was there kept, no temporary left, no death by the signal.
TEST(Package, FileSizeLimitIsAFailedWriteThatKeepsTheOldPackage) {
  for (const char* name : {"remap.cab", "remap.xml"}) {
    SCOPED_TRACE(name);
    const fs::path dir = Scratch("fsize");
    const fs::path image = NewImage(dir / "image", "today");
    const fs::path package = dir / name;
    WriteFile(package, "old");
    // A package far larger than the limit, which still leaves room for the error line.
    ASSERT_EQ(Quendar({"softkeys", "set", "left", "--label", std::string(4000, 'x'), "--target", "\\a.exe",
                       "--image", image.string()}).code, 0);
    struct rlimit old {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    struct rlimit limit = old;
    limit.rlim_cur = 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    Result r = Quendar({"softkeys", "package", "--output", package.string(), "--image", image.string()});
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &old), 0);
    EXPECT_EQ(r.code, 1) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, package.string() + ": cannot be written (File too large)\n");
    EXPECT_EQ(Bytes(package), "old");
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"image", name}));
  }
}

// XML holds neither most control characters nor lone surrogates, not even
// as references: a softkey holding one cannot be packaged, and nothing is
// written.
TEST(Package, ATextNoDocumentCanCarryIsRefused) {
  const struct {
    const char* name;
    const char* label;  // UTF-16LE bytes of the stored label, as .reg hex
  } cases[] = {
      {"a control character", "61,00,01,00,62,00,00,00"},
      {"a lone surrogate", "61,00,00,d8,00,00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path dir = Scratch("uncarried");
    const fs::path registry = dir / "today.reg";
    WriteReg(registry, std::string("Windows Registry Editor Version 5.00\n\n"
                                   "[HKEY_CURRENT_USER\\Software\\Microsoft\\Today\\Keys\\112]\n@=hex(1):") +
                           c.label + "\n\"Open\"=\"\\\\a.exe\"\n\n"
                           "[HKEY_CURRENT_USER\\Software\\Microsoft\\Today\\Keys\\113]\n@=\"R\"\n\"Open\"=\"\\\\r.exe\"\n");
    const fs::path package = dir / "remap.xml";
    Result r = Quendar({"softkeys", "package", "--output", package.string(), "--registry", registry.string()});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, registry.string() + ": HKCU\\Software\\Microsoft\\Today\\Keys\\112 (default): holds a character a "
                                          "provisioning document cannot carry\n");
    EXPECT_FALSE(fs::exists(package));
  }
}

// A package written over the registry it is made from, or over its lock,
// would replace the registry: refused, whatever name leads there.
TEST(Package, AnOutputThatIsTheRegistryOrItsLockIsRefused) {
  const fs::path dir = Scratch("itself");
  const fs::path image = NewImage(dir / "image", "today");
  const fs::path bare = dir / "dev.xml";  // a bare registry file may be named so
  fs::copy_file(image / "registry.reg", bare);
  const fs::path bareLink = dir / "bare-link.cab";
  fs::create_symlink("dev.xml", bareLink);
  const fs::path registryLink = dir / "registry.cab", lockLink = dir / "lock.xml";
  fs::create_symlink(image / "registry.reg", registryLink);
  fs::create_symlink(image / "registry.reg.lock", lockLink);
  // A change makes each lock.
  for (const std::vector<std::string>& where : {std::vector<std::string>{"--image", image.string()},
                                                 std::vector<std::string>{"--registry", bare.string()}}) {
    std::vector<std::string> set = {"softkeys", "set", "left", "--label", "L", "--target", "\\l.exe"};
    set.insert(set.end(), where.begin(), where.end());
    ASSERT_EQ(Quendar(set).code, 0);
  }
  const fs::path bareLock = dir / "dev.xml.lock.xml";
  fs::create_symlink("dev.xml.lock", bareLock);
  struct Case {
    fs::path output;
    std::vector<std::string> from;
    const char* says;
  } cases[] = {
      {bare, {"--registry", bare.string()}, "is the registry file the package is made from"},
      {bareLink, {"--registry", bare.string()}, "is the registry file the package is made from"},
      {bareLock, {"--registry", bare.string()}, "is the lock file of the registry the package is made from"},
      {bare, {"--registry", bareLink.string()}, "is the registry file the package is made from"},
      {registryLink, {"--image", image.string()}, "is the registry file the package is made from"},
      {lockLink, {"--image", image.string()}, "is the lock file of the registry the package is made from"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output.string() + " from " + c.from[1]);
    const auto before = Snapshot(dir);
    std::vector<std::string> args = {"softkeys", "package", "--output", c.output.string()};
    args.insert(args.end(), c.from.begin(), c.from.end());
    Result r = Quendar(args);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(Lines(r.err).size(), 1u) << r.err;
    EXPECT_NE(r.err.find(c.output.string() + ": " + c.says), std::string::npos) << r.err;
    EXPECT_EQ(Snapshot(dir), before);
    EXPECT_TRUE(fs::is_symlink(c.output) || c.output == bare);
  }
  // Another file beside them is written.
  EXPECT_EQ(Quendar({"softkeys", "package", "--output", (dir / "dev.cab").string(), "--registry", bare.string()}).code, 0);
}

// A softkeys package killed while it wrote leaves its temporary beside the
// output; the next package of that name takes it away, and nothing else.
TEST(Package, TheNextPackageRemovesWhatAKilledOneLeft) {
  const fs::path dir = Scratch("killed");
  const fs::path image = NewImage(dir / "image", "today");
  const std::vector<std::string> left = {".remap.cab.tmp-0123456789ab", ".remap.cab.tmp-zzzzzzzzzzzz"};
  const std::vector<std::string> kept = {".remap.cab.tmp-short", ".other.cab.tmp-0123456789ab", "remap.cab.tmp-0123456789ab"};
  for (const std::vector<std::string>* names : {&left, &kept})
    for (const std::string& name : *names) WriteFile(dir / name, "half a package");
  ASSERT_EQ(Quendar({"softkeys", "package", "--output", (dir / "remap.cab").string(), "--image", image.string()}).code, 0);
  for (const std::string& name : left) EXPECT_FALSE(fs::exists(dir / name)) << name;
  for (const std::string& name : kept) EXPECT_TRUE(fs::exists(dir / name)) << name;
}

TEST(Package, CommandLinesThatAreNotPackages) {
  const fs::path dir = Scratch("usage");
  struct Case {
    std::vector<std::string> args;
    const char* says;
  } cases[] = {
      {{"softkeys", "package", "--output", (dir / "remap.zip").string()}, "must end in .cab, .cpf or .xml"},
      {{"softkeys", "package"}, "needs --output FILE"},
      {{"softkeys", "package", "--output", "a.cab", "--registry", "x.reg", "--registry", "y.reg"}, "takes one registry FILE"},
      {{"package", "show"}, "needs a package FILE"},
      {{"package", "show", "a.cab", "--image", "x"}, "does not go with 'package show'"},
      {{"package", "install", "a.cab", "--reset"}, "does not go with 'package install'"},
  };
  for (const Case& c : cases) {
    Result r = Quendar(c.args);
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir / "remap.zip"));
  }
}

}  // namespace
}  // namespace cli_test
