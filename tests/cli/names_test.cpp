// A name on the command line means the file of that name: host paths are the
// bytes given, also where they are no UTF-8, and registry files may follow
// the command as a shell's pattern gives them.
#include <gtest/gtest.h>

#include "run_support.h"

namespace cli_test {
namespace {

// The registry of a new Today image, copied to `file`.
fs::path TodayRegistry(const fs::path& dir, const std::string& file) {
  const fs::path image = NewImage(dir / ("image-" + file), "today");
  fs::copy_file(image / "registry.reg", dir / file, fs::copy_options::overwrite_existing);
  return dir / file;
}

const std::vector<std::string> kSet = {"softkeys", "set", "left", "--label", "Go", "--target", "\\go.exe"};

std::vector<std::string> With(std::vector<std::string> args, const std::vector<std::string>& more) {
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

// A byte that is no UTF-8 in a name, and the name with U+FFFD in its place,
// which a conversion through UTF-16 would make of it.
const std::string kByte = "\xfe";
const std::string kReplaced = "\xef\xbf\xbd";

TEST(Names, ANameThatIsNotUtf8IsTheFileNamed) {
  const fs::path dir = Scratch("bytes");
  const fs::path named = TodayRegistry(dir, "r" + kByte + ".reg");
  const fs::path neighbour = TodayRegistry(dir, "r" + kReplaced + ".reg");
  const std::string before = Bytes(named), neighbours = Bytes(neighbour);

  const Result set = Quendar(With(kSet, {"--registry", named.string()}));
  EXPECT_EQ(set.code, 0) << set.err;
  // The name in a line: the byte as its lone surrogate, escaped.
  const std::string shown = (dir / "r\\udcfe.reg").string();
  EXPECT_EQ(Lines(set.out).front(), shown + ": Left softkey has been remapped successfully.");
  EXPECT_NE(Bytes(named), before);
  EXPECT_EQ(Bytes(neighbour), neighbours);

  const Result json = Quendar({"softkeys", "show", "--json", named.string()});
  ASSERT_EQ(json.code, 0) << json.err;
  EXPECT_NE(json.out.find("{\"file\": \"" + shown + "\""), std::string::npos) << json.out;

  // An image, and a package's output, of such a name.
  const fs::path image = NewImage(dir / ("im" + kByte), "today");
  const fs::path imageNeighbour = NewImage(dir / ("im" + kReplaced), "today");
  const std::string imageBefore = Bytes(imageNeighbour / "registry.reg");
  EXPECT_EQ(Quendar(With(kSet, {"--image", image.string()})).code, 0);
  EXPECT_EQ(Bytes(imageNeighbour / "registry.reg"), imageBefore);
  EXPECT_NE(Bytes(image / "registry.reg"), imageBefore);

  const fs::path output = dir / ("p" + kByte + ".xml");
  const Result package = Quendar({"softkeys", "package", "--output", output.string(), "--image", image.string()});
  EXPECT_EQ(package.code, 0) << package.err;
  EXPECT_TRUE(fs::exists(output));
  EXPECT_FALSE(fs::exists(dir / ("p" + kReplaced + ".xml")));
}

TEST(Names, ATextThatIsNotUtf8IsABadCommandLine) {
  const fs::path file = TodayRegistry(Scratch("texts"), "t.reg");
  const std::string before = Bytes(file);
  for (const char* option : {"--label", "--target"}) {
    SCOPED_TRACE(option);
    std::vector<std::string> args = {"softkeys", "set", "left", "--label", "Go", "--target", "\\go.exe", file.string()};
    args[std::string(option) == "--label" ? 4 : 6] = "G" + kByte;
    const Result r = Quendar(args);
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(Lines(r.err).size(), 1u) << r.err;
    EXPECT_EQ(r.err, std::string("quendar: option ") + option +
                         " wants UTF-8 text, not 'G\\udcfe' (try 'quendar --help')\n");
  }
  EXPECT_EQ(Bytes(file), before);
}

TEST(Names, FilesAsPlainArgumentsAreABatchInTheOrderGiven) {
  const fs::path dir = Scratch("plain");
  std::vector<std::string> files;
  for (const char* name : {"dev001.reg", "dev002.reg", "dev003.reg"}) files.push_back(TodayRegistry(dir, name).string());
  // Plain and --registry files mixed, as a script may give them.
  const Result set = Quendar(With(kSet, {files[0], "--registry", files[1], files[2], "--jobs", "2"}));
  EXPECT_EQ(set.code, 0) << set.err;
  std::string expected;
  for (const std::string& f : files)
    expected += f + ": Left softkey has been remapped successfully.\n" + f +
                ": A soft reset of the device activates the changes.\n";
  EXPECT_EQ(set.out, expected);

  const Result shown = Quendar({"softkeys", "show", "--json", files[0], files[1], files[2]});
  EXPECT_EQ(shown.code, 0) << shown.err;
  const std::vector<std::string> objects = Lines(shown.out);
  ASSERT_EQ(objects.size(), 3u) << shown.out;
  for (size_t i = 0; i < 3; ++i) {
    Json json;
    ASSERT_TRUE(ParseJson(objects[i], json)) << objects[i];
    EXPECT_EQ(json["file"].text, std::u16string(files[i].begin(), files[i].end()));
    EXPECT_EQ(json["left"]["label"].text, u"Go");
  }

  const Result reset = Quendar({"softkeys", "reset", files[2], files[0]});
  EXPECT_EQ(reset.code, 0) << reset.err;
  EXPECT_EQ(Lines(reset.out).front(), files[2] + ": Softkeys have been reset successfully.");

  // A missing one among them says so in a line of its own and fails alone.
  const Result missing = Quendar({"softkeys", "show", files[1], (dir / "missing.reg").string()});
  EXPECT_EQ(missing.code, 1);
  EXPECT_EQ(missing.err, (dir / "missing.reg").string() + ": no such file\n");
  EXPECT_EQ(Lines(missing.out).size(), 5u) << missing.out;
}

}  // namespace
}  // namespace cli_test
