/*
 * Exercises pl::Plist, an ordered tree of dictionaries, arrays, strings, integers and booleans, in
 * both directions between memory and XML. Values go out through ToXml and WriteFile and come back
 * through ReadFile and Parse. Other tests feed in input that must be refused, and then the target
 * value or the existing file has to stay as it was. Tests that write files work in a folder of
 * their own, whose listing also shows whether a write left a temporary file behind.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "pl/plist.h"

namespace fs = std::filesystem;

namespace {

class TempDir {
 public:
  TempDir() {
    char tmpl[] = "/tmp/pl-plist-XXXXXX";
    // mkdtemp fills in the template in place, so on success tmpl holds the real folder name; on
    // failure the path stays empty.
    path_ = mkdtemp(tmpl) ? tmpl : "";
  }
  // remove_all deletes a symbolic link itself and does not follow it, so a link to a device in the
  // folder is harmless to clean up.
  ~TempDir() { fs::remove_all(path_); }
  const std::string& path() const { return path_; }
  // Sorted because directory_iterator promises no order; tests can then compare the result with a
  // fixed list.
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(path_)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  std::string path_;
};

// Reads in binary mode so that comparisons before and after a refused write are byte for byte.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Builds a dictionary out of awkward values: both int64 limits, an empty key with an empty string,
// keys that look like numbers or need escaping, and empty containers nested in an array.
pl::Plist Sample() {
  pl::Plist hosts;
  hosts.Set("found", pl::Plist::Integer(1));
  hosts.Set("Count", pl::Plist::Integer(2));
  hosts.Set("1", pl::Plist::String("Host A"));
  hosts.Set("2", pl::Plist::String("no entry"));
  // XML line-end rules turn a raw CR LF into a single LF, so the \r survives the round trip only
  // if it is written as a character reference. The blanks at both ends must not be trimmed either.
  hosts.Set("escapes", pl::Plist::String(" <a & b> \"q\" 'x'\r\n\ttab \xC3\xA9\xE2\x82\xAC\xF0\x9F\x93\xB7 "));
  hosts.Set("", pl::Plist::String(""));
  hosts.Set("min", pl::Plist::Integer(INT64_MIN));
  hosts.Set("max", pl::Plist::Integer(INT64_MAX));
  hosts.Set("yes", pl::Plist::Bool(true));
  hosts.Set("no", pl::Plist::Bool(false));
  pl::Plist list = pl::Plist::Array();
  list.Append(pl::Plist::String("x"));
  list.Append(pl::Plist::Array());
  list.Append(pl::Plist::Dict());
  pl::Plist inner;
  inner.Set("k & <k>", pl::Plist::Integer(-7));
  list.Append(inner);
  hosts.Set("list", list);
  return hosts;
}

TEST(Plist, RoundTripThroughAFileKeepsValuesTypesAndKeyOrder) {
  TempDir dir;
  const std::string path = dir.path() + "/hosts.plist";
  const pl::Plist original = Sample();
  std::string error;
  ASSERT_TRUE(original.WriteFile(path, &error)) << error;
  // Starts as an integer so that a successful read has to replace the type as well as the value.
  pl::Plist back = pl::Plist::Integer(99);
  ASSERT_TRUE(pl::Plist::ReadFile(path, &back, &error)) << error;
  EXPECT_EQ(back, original);
  EXPECT_EQ(back.Keys(), original.Keys());
  EXPECT_EQ(back.GetString("escapes"), original.GetString("escapes"));
  EXPECT_EQ(back.GetInteger("min"), INT64_MIN);
  // Index 3 is the inner dictionary, after the string, the empty array and the empty dictionary.
  EXPECT_EQ(back.Find("list")->At(3).GetInteger("k & <k>"), -7);
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"hosts.plist"});
}

TEST(Plist, ReadsABundleInfoFile) {
  const std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<!DOCTYPE plist PUBLIC \"-//Example//DTD PLIST 1.0//EN\" \"plist.dtd\">\n"
      "<plist version=\"1.0\">\n<dict>\n"
      "  <key>BundleIdentifier</key><string>com.tavsoftware.lup3zurovivu</string>\n"
      "  <key>BundleExecutable</key><string>lup3zurovivu.so</string>\n"
      "  <key>PluginKind</key><string>filter</string>\n"
      "  <key>EventID</key><integer> +42 </integer>\n"
      "  <key>PluginKind</key><string>automation</string>\n"
      "  <key>Empty</key><string/>\n"
      "</dict>\n</plist>\n";
  pl::Plist p;
  std::string error;
  ASSERT_TRUE(pl::Plist::Parse(xml, &p, &error)) << error;
  EXPECT_EQ(p.Keys(), (std::vector<std::string>{"BundleIdentifier", "BundleExecutable",
                                                "PluginKind", "EventID", "Empty"}));
  EXPECT_EQ(p.GetString("BundleIdentifier"), "com.tavsoftware.lup3zurovivu");
  EXPECT_EQ(p.GetString("PluginKind"), "automation");  // a repeated key: last value, first place
  // The element's text is " +42 ", so blanks around the number and a leading plus sign are
  // accepted.
  EXPECT_EQ(p.GetInteger("EventID"), 42);
  // An element written as <string/> is a present, empty string, not a missing value.
  EXPECT_TRUE(p.Find("Empty")->IsString());
  // typed reads with fallbacks
  EXPECT_EQ(p.GetInteger("BundleIdentifier", -1), -1);
  // A fallback is returned both for a missing key and, as with BundleIdentifier read as an
  // integer, for a value of another type.
  EXPECT_EQ(p.GetString("missing", "none"), "none");
  EXPECT_TRUE(p.GetBool("missing", true));
}

TEST(Plist, RefusesMalformedDocumentsAndLeavesTheTargetAlone) {
  std::string deep = "<plist>";
  // Counting with <= opens kMaxDepth + 1 arrays, one more than allowed. The loops near the end of
  // the test use < and open exactly kMaxDepth, so the two documents pin the limit from both sides.
  for (int i = 0; i <= pl::Plist::kMaxDepth; ++i) deep += "<array>";
  for (int i = 0; i <= pl::Plist::kMaxDepth; ++i) deep += "</array>";
  deep += "</plist>";
  const std::string cases[] = {
      "",
      "<plist>",                                              // not well-formed
      "<dict><key>a</key><string>b</string></dict>",          // no plist root
      "<plist></plist>",                                      // no value
      "<plist><string>a</string><string>b</string></plist>",  // two values
      "<plist><real>1.5</real></plist>",                      // unsupported type
      "<plist><data>AAAA</data></plist>",
      "<plist><integer>12x</integer></plist>",
      "<plist><integer></integer></plist>",
      "<plist><integer>9223372036854775808</integer></plist>",
      "<plist><integer>-9223372036854775809</integer></plist>",
      "<plist><dict><key>a</key></dict></plist>",              // key without value
      "<plist><dict><string>v</string></dict></plist>",        // value without key
      "<plist><dict><key>a</key><key>b</key><true/></dict></plist>",
      "<plist><array><key>a</key></array></plist>",            // key outside a dict
      "<plist>text<dict/></plist>",                            // stray text
      "<plist><true>yes</true></plist>",
      "<plist><string>a<b/></string></plist>",                 // element inside a value
      "<plist><plist><dict/></plist></plist>",
      deep,
  };
  for (const std::string& xml : cases) {
    // Filled beforehand, so a parse that stored a partial result before failing would be noticed.
    pl::Plist target = pl::Plist::String("untouched");
    std::string error;
    EXPECT_FALSE(pl::Plist::Parse(xml, &target, &error)) << xml.substr(0, 80);
    EXPECT_FALSE(error.empty()) << xml.substr(0, 80);
    EXPECT_EQ(target, pl::Plist::String("untouched"));
  }
  // The deepest nesting allowed still reads.
  std::string ok = "<plist>";
  for (int i = 0; i < pl::Plist::kMaxDepth; ++i) ok += "<array>";
  for (int i = 0; i < pl::Plist::kMaxDepth; ++i) ok += "</array>";
  ok += "</plist>";
  pl::Plist p;
  EXPECT_TRUE(pl::Plist::Parse(ok, &p));
  EXPECT_TRUE(p.IsArray());
}

TEST(Plist, AtomicWriteReplacesWholeFileKeepsModeAndFailsCleanly) {
  TempDir dir;
  const std::string path = dir.path() + "/prefs.plist";
  pl::Plist first;
  first.Set("a", pl::Plist::Integer(1));
  ASSERT_TRUE(first.WriteFile(path));
  // This mode must still be on the file after the successful replace at the end of the test.
  ASSERT_EQ(chmod(path.c_str(), 0600), 0);
  const std::string before = ReadAll(path);

  // A string XML cannot carry: refused before anything is written.
  pl::Plist bad;
  // The length of 5 takes in "bell" and the control character 7, which XML 1.0 cannot represent
  // even as a character reference.
  bad.Set("a", pl::Plist::String(std::string("bell\x07", 5)));
  std::string error;
  EXPECT_FALSE(bad.WriteFile(path, &error));
  EXPECT_FALSE(error.empty());
  // The byte C3 opens a two-byte UTF-8 sequence, and "(" is not a valid second byte.
  bad.Set("a", pl::Plist::String("\xC3("));  // invalid UTF-8
  EXPECT_FALSE(bad.WriteFile(path));
  EXPECT_EQ(ReadAll(path), before);

  // A document its reader would refuse, over ReadFile's cap or a smaller one given: refused too.
  pl::Plist large;
  // The string alone is as long as the cap, so the tags around it are what push the document over.
  large.Set("a", pl::Plist::String(std::string(size_t(pl::Plist::kMaxFileBytes), 'x')));
  EXPECT_FALSE(large.WriteFile(path, &error));
  EXPECT_NE(error.find("over 16777216 bytes"), std::string::npos) << error;
  std::string xml;
  ASSERT_TRUE(first.ToXml(&xml));
  // The third argument replaces the default cap. One byte less than the document's size is
  // refused, and the exact size is accepted below.
  EXPECT_FALSE(first.WriteFile(path, &error, int64_t(xml.size()) - 1));
  EXPECT_EQ(ReadAll(path), before);
  ASSERT_TRUE(first.WriteFile(path, &error, int64_t(xml.size())));  // exactly the cap is read
  EXPECT_EQ(ReadAll(path), before);

  // The target is a folder: the rename fails and no temporary file stays behind.
  const std::string folder = dir.path() + "/folder";
  fs::create_directory(folder);
  // Gives the folder some content, so the check after the failed write can show that it was left
  // alone.
  fs::create_directory(folder + "/keep");
  EXPECT_FALSE(first.WriteFile(folder, &error));
  EXPECT_TRUE(fs::is_directory(folder + "/keep"));
  // A missing parent folder makes the write fail; the listing below shows that it is not created.
  EXPECT_FALSE(first.WriteFile(dir.path() + "/missing/x.plist"));
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"folder", "prefs.plist"}));

  // A successful replace: new content, old permissions.
  pl::Plist second = Sample();
  ASSERT_TRUE(second.WriteFile(path, &error)) << error;
  pl::Plist back;
  ASSERT_TRUE(pl::Plist::ReadFile(path, &back));
  EXPECT_EQ(back, second);
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"folder", "prefs.plist"}));
}

TEST(Plist, WritesTheExpectedForm) {
  pl::Plist p;
  p.Set("Count", pl::Plist::Integer(2));
  p.Set("found", pl::Plist::Bool(true));
  pl::Plist names = pl::Plist::Array();
  names.Append(pl::Plist::String("a"));
  p.Set("names", names);
  std::string xml;
  // Keys appear in the order they were set. The top value is not indented inside <plist>, and each
  // level below it adds one tab, so the array's string has two.
  ASSERT_TRUE(p.ToXml(&xml));
  EXPECT_EQ(xml,
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<plist version=\"1.0\">\n"
            "<dict>\n"
            "\t<key>Count</key>\n"
            "\t<integer>2</integer>\n"
            "\t<key>found</key>\n"
            "\t<true/>\n"
            "\t<key>names</key>\n"
            "\t<array>\n"
            "\t\t<string>a</string>\n"
            "\t</array>\n"
            "</dict>\n"
            "</plist>\n");
}

TEST(Plist, ReadFileTakesOnlyRegularFilesOfBoundedSize) {
  TempDir dir;
  const std::string fifo = dir.path() + "/fifo.plist", folder = dir.path() + "/folder.plist",
                    big = dir.path() + "/big.plist", link = dir.path() + "/link.plist";
  // No process writes to this FIFO, so an ordinary blocking open for reading would hang the test.
  ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
  ASSERT_EQ(0, mkdir(folder.c_str(), 0700));
  // One byte over the cap. The blanks are not a valid document either, so the expected "too large"
  // shows that size is what it was refused for.
  std::ofstream(big) << std::string(size_t(pl::Plist::kMaxFileBytes) + 1, ' ');
  // /dev/zero never ends, so reading until end of file would not return. The link has to be judged
  // by what it points to.
  fs::create_symlink("/dev/zero", link);
  const struct {
    const char* what;
    std::string path;
    const char* error;
  } kCases[] = {{"a FIFO, never waited on", fifo, "not a regular file"},
                {"a folder", folder, "not a regular file"},
                {"a link to a device", link, "not a regular file"},
                {"a file over the limit", big, "too large"}};
  for (const auto& c : kCases) {
    pl::Plist p;
    std::string error;
    EXPECT_FALSE(pl::Plist::ReadFile(c.path, &p, &error)) << c.what;
    EXPECT_NE(error.find(c.error), std::string::npos) << c.what << ": " << error;
  }
}

TEST(Plist, ManyKeysAreReadAndFoundInLinearTime) {
  // 300,000 keys: a search of every earlier key at each one would take minutes.
  constexpr int kKeys = 300000;
  std::string xml = "<plist><dict>";
  for (int i = 0; i < kKeys; ++i) xml += "<key>k" + std::to_string(i) + "</key><integer>" + std::to_string(i) + "</integer>";
  xml += "<key>k7</key><integer>-7</integer></dict></plist>";  // a repeated key keeps its place
  pl::Plist p;
  ASSERT_TRUE(pl::Plist::Parse(xml, &p));
  // The repeated k7 replaced the earlier value and added no entry, so the size is still kKeys.
  ASSERT_EQ(size_t(kKeys), p.Size());
  EXPECT_EQ(-7, p.GetInteger("k7"));
  EXPECT_EQ("k7", p.Keys()[7]);
  EXPECT_EQ(kKeys - 1, p.GetInteger("k" + std::to_string(kKeys - 1)));
  // Erasing keeps every other key where it was.
  ASSERT_TRUE(p.Erase("k1"));
  EXPECT_FALSE(p.Has("k1"));
  // With k1 gone, k2 moves from index 2 to index 1. Lookups by name must follow that shift right
  // to the last key.
  EXPECT_EQ("k2", p.Keys()[1]);
  EXPECT_EQ(2, p.GetInteger("k2"));
  EXPECT_EQ(kKeys - 1, p.GetInteger("k" + std::to_string(kKeys - 1)));
  p.Set("k1", pl::Plist::Integer(1));
  // An erased key that is set again goes to the end and does not return to its old place.
  EXPECT_EQ("k1", p.Keys().back());
}

TEST(Plist, ReadFileReportsAMissingFile) {
  pl::Plist p;
  std::string error;
  EXPECT_FALSE(pl::Plist::ReadFile("/nonexistent/pl/Info.plist", &p, &error));
  // The message must name the path, so a caller can report which file was missing.
  EXPECT_NE(error.find("/nonexistent/pl/Info.plist"), std::string::npos);
}

}  // namespace
