// The host picker's data: reading the hosts file as outside input, the host-word rules against a
// table-driven machine, and the write-back.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "HostPickerModel.h"

using namespace hostpicker;

namespace {

// A machine described by tables: folder listings, applications the finder knows, files, and the
// icon each application's Info.plist names.
class FakeEnvironment : public Environment {
 public:
  // A folder with no entry here lists as empty, so a test describes an absent folder by leaving it
  // out. Keys are compared as plain text: "/a//b" and "/a/b" are two different entries.
  std::map<std::string, std::vector<std::string>> folders;
  std::map<std::string, std::string> applications;  // "<name>.app" -> path
  std::set<std::string> files;
  std::map<std::string, std::string> iconNames;  // app path -> CFBundleIconFile

  std::vector<std::string> ListFolder(const std::string& folder) override {
    const auto it = folders.find(folder);
    return it != folders.end() ? it->second : std::vector<std::string>{};
  }
  // An empty string stands for "not found".
  std::string FindApplication(const std::string& name) override {
    const auto it = applications.find(name);
    return it != applications.end() ? it->second : "";
  }
  // Plain set lookup with no resolving of "..": a path counts as a file only if a test inserted
  // exactly that spelling.
  bool IsFile(const std::string& path) override { return files.count(path) != 0; }
  // The result is a dictionary in every case; an application without an entry in iconNames just
  // lacks the CFBundleIconFile key.
  pl::Plist ApplicationInfo(const std::string& appPath) override {
    pl::Plist info = pl::Plist::Dict();
    const auto it = iconNames.find(appPath);
    if (it != iconNames.end()) info.Set("CFBundleIconFile", pl::Plist::String(it->second));
    return info;
  }
  // The tests fill `folders` under these same two literal paths, so a change here must be made
  // there too.
  std::string PreferencesFolder() override { return "/home/u/.config"; }
  std::string SupportFolder() override { return "/home/u/.local/share"; }
};

// No test adds this path to `files`, so the expected results rely on the default icon being
// returned without its existence being checked.
const char* kDefault = "/pane/Resources/defaulticon.png";

pl::Plist Hosts(std::initializer_list<std::pair<const char*, pl::Plist>> entries) {
  pl::Plist d = pl::Plist::Dict();
  for (const auto& e : entries) d.Set(e.first, e.second);
  return d;
}
pl::Plist S(const char* s) { return pl::Plist::String(s); }
pl::Plist I(int64_t v) { return pl::Plist::Integer(v); }

// Each test gets its own new folder. `path` is only a name inside it at first, so the hosts file
// starts out missing.
class TempFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the X's in place, so this must be a writable array and not a pointer to a
    // literal.
    char pattern[] = "/tmp/hostpicker-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
    path = dir + "/" + kHostsFileName;
  }
  // rm removes a symbolic link itself and not what it points at, so links planted by the tests
  // leave their targets alone.
  void TearDown() override { std::system(("rm -rf '" + dir + "'").c_str()); }
  // The temporary stream is destroyed at the end of the statement, which flushes and closes the
  // file before the next read. Opening follows a symbolic link, so a test must unlink a planted
  // link before writing to the same name.
  void Write(const std::string& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }
  // A file that can't be opened reads as an empty string.
  std::string Read(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::string dir, path;
};

}  // namespace

TEST(HostWordRules, ApplicationIconAndVisibilityPerName) {
  FakeEnvironment env;
  const std::string f = "/Apps/Host/Plug-ins";
  const std::string parent = f + "/../";
  env.folders[parent] = {"Adobe Photoshop CS4.app", "Adobe Photoshop CS5.app", "Readme.txt"};
  // `parent` already ends in a slash, so this key has two, and differs from the one-slash key for
  // the same application further down. The two carry different icons (custom.png and ps.png),
  // which shows whether the path was built from the folder listing or from the host's name.
  env.iconNames[parent + "/Adobe Photoshop CS5.app"] = "custom.png";
  env.files.insert(parent + "/Adobe Photoshop CS5.app/Resources/custom.png");
  // The icon name has no extension while the file on the next line does: "pse" has to be tried as
  // "pse.png".
  env.iconNames[parent + "Adobe Photoshop Elements.app"] = "pse";
  env.files.insert(parent + "Adobe Photoshop Elements.app/Resources/pse.png");
  env.iconNames[parent + "Adobe Photoshop CS5.app"] = "ps.png";
  env.files.insert(parent + "Adobe Photoshop CS5.app/Resources/ps.png");
  env.applications["Adobe Bridge CS4.app"] = "/Applications/Adobe Bridge CS4.app";
  env.iconNames["/Applications/Adobe Bridge CS4.app"] = "br.png";
  env.files.insert("/Applications/Adobe Bridge CS4.app/Resources/br.png");
  env.applications["Bridge CS3.app"] = "/Applications/Bridge CS3.app";  // names an icon that is missing
  env.iconNames["/Applications/Bridge CS3.app"] = "gone.png";
  env.applications["Adobe Lightroom 3.app"] = "/Applications/Adobe Lightroom 3.app";
  env.iconNames["/Applications/Adobe Lightroom 3.app"] = "lr.png";
  env.files.insert("/Applications/Adobe Lightroom 3.app/Resources/lr.png");
  // Per-user entries for both Lightroom versions. With the applications registered above and
  // below, they let the Lightroom cases be shown; Aperture gets no such entry until later in the
  // test.
  env.folders["/home/u/.config"] = {"com.adobe.Lightroom2.plist", "com.adobe.Lightroom3.plist"};
  env.applications["Aperture.app"] = "/Applications/Aperture.app";
  // An icon name that would leave the application's folder.
  env.applications["Adobe Lightroom 2.app"] = "/Applications/Adobe Lightroom 2.app";
  env.iconNames["/Applications/Adobe Lightroom 2.app"] = "../../etc/passwd";
  // The file is registered as present, so the default icon expected for Lightroom 2 can only come
  // from turning down the name, not from the missing-file fallback that Bridge CS3 covers.
  env.files.insert("/Applications/Adobe Lightroom 2.app/Resources/../../etc/passwd");

  // A trailing "*" hides a host, except where the application rule decides: "Lightroom 3*" is
  // shown because both its entry and its application are there. The environment stays the same
  // through the loop, so the cases don't depend on their order.
  const struct {
    const char* name;
    std::string icon;
    bool shown;
  } cases[] = {
      {"Photoshop CS5 Custom", parent + "/Adobe Photoshop CS5.app/Resources/custom.png", true},  // last .app wins
      {"Photoshop Elements 8", parent + "Adobe Photoshop Elements.app/Resources/pse.png", true},  // extension added
      {"Photoshop CS5", parent + "Adobe Photoshop CS5.app/Resources/ps.png", true},
      {"Photoshop CS3", kDefault, true},  // its application is not beside the folder
      {"Photoshop CS5*", kDefault, false},  // marked: not listed (and its name makes no application)
      {"Bridge CS4", "/Applications/Adobe Bridge CS4.app/Resources/br.png", true},
      {"Bridge CS3", kDefault, true},      // the named icon is not there
      {"Bridge CS6", kDefault, true},      // no application for other names
      {"Lightroom 3", "/Applications/Adobe Lightroom 3.app/Resources/lr.png", true},
      {"Lightroom 3*", "/Applications/Adobe Lightroom 3.app/Resources/lr.png", true},  // overrides the mark
      {"Lightroom 2", kDefault, true},     // its icon name would leave the application folder
      {"Aperture", kDefault, false},       // application but no support entry
      {"Some Editor", kDefault, true},     // none of the words: default icon
      {"Some Editor*", kDefault, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const IconChoice got = GetIconPath(f, c.name, env, kDefault);
    EXPECT_EQ(got.icon, c.icon);
    EXPECT_EQ(got.shown, c.shown);
  }

  // Lightroom 3 and Aperture need both the per-user entry and the application.
  env.folders["/home/u/.local/share"] = {"Aperture Library"};
  // "Aperture 3" is matched to "Aperture.app", which carries no number. The new support entry is
  // what turns the earlier hidden result into a shown one.
  EXPECT_TRUE(GetIconPath(f, "Aperture 3", env, kDefault).shown);
  env.applications.erase("Adobe Lightroom 3.app");
  EXPECT_FALSE(GetIconPath(f, "Lightroom 3", env, kDefault).shown);
  // Putting the application back leaves the missing per-user entry as the only reason for the next
  // result, so each half of the condition is tested alone.
  env.applications["Adobe Lightroom 3.app"] = "/Applications/Adobe Lightroom 3.app";
  env.folders["/home/u/.config"] = {};
  EXPECT_FALSE(GetIconPath(f, "Lightroom 3", env, kDefault).shown);
}

// Text is read up to the first character that can't belong to the number: "12a" gives 12 and " -3"
// gives -3. True counts as 1; text without digits, other types and missing keys give 0.
TEST(HostsFileValues, NumbersMayBeStoredAsText) {
  const pl::Plist d = Hosts({{"a", I(1234)}, {"b", S("12a")}, {"c", S("")}, {"d", S("x")},
                             {"e", pl::Plist::Bool(true)}, {"f", S(" -3")}, {"g", pl::Plist::Array()}});
  const struct {
    const char* key;
    int64_t value;
  } cases[] = {{"a", 1234}, {"b", 12}, {"c", 0}, {"d", 0}, {"e", 1}, {"f", -3}, {"g", 0}, {"missing", 0}};
  for (const auto& c : cases) EXPECT_EQ(NumberValue(d, c.key), c.value) << c.key;
  // The text value doesn't fit in 32 bits, so it must be clamped before any narrowing. The result
  // stays between 0 and kMaxHosts.
  EXPECT_EQ(HostCount(Hosts({{"Count", S("99999999999")}})), kMaxHosts);
  EXPECT_EQ(HostCount(Hosts({{"Count", I(-2)}})), 0);
}

TEST(CollectedHosts, NoEntryHostsAreLeftOutAndMarkedOnesKeptHidden) {
  FakeEnvironment env;
  // Host n takes two keys, its name at 2n-1 and its folder at 2n, so a Count of 4 covers keys 1 to
  // 8. Here the second host is dropped for its "no entry" folder and the fourth for lacking key 8.
  const pl::Plist file = Hosts({{"found", S("1")}, {"Count", S("4")},
                                {"1", S("Photoshop CS5")}, {"2", S("/a/Plug-ins")},
                                {"3", S("Photoshop CS4")}, {"4", S("no entry")},
                                {"5", S("Other*")}, {"6", S("/b")},
                                {"7", I(7)}});  // the fourth entry has no folder
  const std::vector<Host> hosts = CollectHosts(file, env, kDefault);
  const std::vector<Host> expected = {{"Photoshop CS5", "/a/Plug-ins", kDefault, true}, {"Other*", "/b", kDefault, false}};
  EXPECT_EQ(hosts, expected);
  // A count far beyond the entries present reads what is there and stops.
  EXPECT_EQ(CollectHosts(Hosts({{"Count", I(1000000000)}, {"1", S("X")}, {"2", S("/x")}}), env, kDefault).size(), 1u);
}

TEST(WriteBackDictionary, ReplacesTheEntriesAndKeepsTheRest) {
  // A Count of 2 means keys 1 to 4 belong to the old hosts. Writing one host refills 1 and 2 and
  // must remove 3 and 4, while key 5 lies outside the counted range and stays.
  const pl::Plist file = Hosts({{"found", I(1)}, {"Count", I(2)}, {"1", S("Photoshop CS5")}, {"2", S("/a")},
                                {"3", S("Photoshop CS4")}, {"4", S("no entry")}, {"5", S("beyond the count")},
                                {"z4_h_support", S("pal")}});
  const pl::Plist out = WithHosts(file, {{"Photoshop CS5", "/a", kDefault, true}});
  EXPECT_EQ(out.GetString("1"), "Photoshop CS5");
  EXPECT_EQ(out.GetString("2"), "/a");
  EXPECT_FALSE(out.Has("3"));
  EXPECT_FALSE(out.Has("4"));
  EXPECT_EQ(out.GetString("Count"), "1");
  EXPECT_EQ(out.GetString("5"), "beyond the count");
  EXPECT_EQ(out.GetInteger("found"), 1);
  EXPECT_EQ(out.GetString("z4_h_support"), "pal");
  // Hidden hosts are written too.
  const pl::Plist both = WithHosts(file, {{"A", "/a", kDefault, true}, {"B*", "/b", kDefault, false}});
  EXPECT_EQ(both.GetString("3"), "B*");
  EXPECT_EQ(both.GetString("4"), "/b");
  EXPECT_EQ(both.GetString("Count"), "2");
}

TEST_F(TempFolder, HostsFileIsReadAsOutsideInput) {
  pl::Plist out;
  EXPECT_EQ(ReadHostsFile(path, &out), ReadStatus::Missing);

  // The link's target is a valid hosts file, so Refused can only be due to the link.
  Write(dir + "/real.plist", "<plist><dict><key>Count</key><integer>1</integer></dict></plist>");
  ASSERT_EQ(symlink((dir + "/real.plist").c_str(), path.c_str()), 0);
  EXPECT_EQ(ReadHostsFile(path, &out), ReadStatus::Refused) << "a link is never followed";
  // Without this, the next Write would go through the link into real.plist, and the read would
  // still report Refused.
  unlink(path.c_str());

  Write(path, "<plist><dict><key>Count</key>");
  EXPECT_EQ(ReadHostsFile(path, &out), ReadStatus::Damaged);
  // Well-formed, but the root is an array: a wrong root type counts as Damaged, the same as text
  // that can't be parsed.
  Write(path, "<plist><array/></plist>");
  EXPECT_EQ(ReadHostsFile(path, &out), ReadStatus::Damaged);
  // One byte over the limit. Blank text would be Damaged if it were parsed, so Refused shows that
  // the size is judged first.
  Write(path, std::string(kMaxHostsFileBytes + 1, ' '));
  EXPECT_EQ(ReadHostsFile(path, &out), ReadStatus::Refused);
  ASSERT_EQ(mkdir((dir + "/d").c_str(), 0700), 0);
  EXPECT_EQ(ReadHostsFile(dir + "/d", &out), ReadStatus::Refused);

  Write(path, "<plist><dict><key>Count</key><string>1</string></dict></plist>");
  ASSERT_EQ(ReadHostsFile(path, &out), ReadStatus::Ok);
  EXPECT_EQ(HostCount(out), 1);
}

TEST_F(TempFolder, WhatIsPlantedUnderTheReadNamesEndsAtOnce) {
  // The hosts file and an application's Info.plist, each a FIFO (never waited on), a folder or a
  // link to a device.
  const std::string app = dir + "/Some.app";
  ASSERT_EQ(mkdir(app.c_str(), 0700), 0);
  // Unlike FakeEnvironment, this one reads the real disk, so the planted Info.plist is actually
  // met.
  SystemEnvironment machine;
  for (const char* kind : {"fifo", "folder", "device"}) {
    SCOPED_TRACE(kind);
    for (const std::string& p : {path, app + "/Info.plist"}) {
      // Clears what the previous kind left behind; mkfifo, mkdir and symlink all fail if the name
      // is taken.
      std::system(("rm -rf '" + p + "'").c_str());
      if (std::string(kind) == "fifo") ASSERT_EQ(mkfifo(p.c_str(), 0600), 0);
      else if (std::string(kind) == "folder") ASSERT_EQ(mkdir(p.c_str(), 0700), 0);
      else ASSERT_EQ(symlink("/dev/zero", p.c_str()), 0);
    }
    pl::Plist out;
    // A blocking open of a FIFO with no writer, or reading /dev/zero to its end, would never
    // return, so a regression here shows as a hanging test and not as a failed check.
    EXPECT_EQ(ReadHostsFile(path, &out), ReadStatus::Refused);
    // ApplicationInfo has no status to return; an unreadable Info.plist comes back as an empty
    // dictionary.
    EXPECT_EQ(machine.ApplicationInfo(app).Size(), 0u);
  }
}

// Every content and every kind of file tried under the hosts file's name: each is read or turned
// down at once, with the reason. Any local user can plant one at the default name in /tmp.
TEST_F(TempFolder, EveryHostileHostsFileIsTurnedDownWithAReason) {
  // The arrays are never closed, so the text is also incomplete. What matters is that 5000 levels
  // end in Damaged and don't exhaust the stack of a recursive parser.
  std::string deep = "<plist>";
  for (int i = 0; i < 5000; ++i) deep += "<array>";
  // e0 is ten characters and each later entity repeats the one before it ten times, so e9 would
  // expand to 10 * 10^9 = 10^10 characters. The text itself stays under a kilobyte, so the size
  // limit can't be what stops it.
  std::string entities = "<!DOCTYPE plist [<!ENTITY e0 \"xxxxxxxxxx\">";
  for (int i = 1; i < 10; ++i) {
    entities += "<!ENTITY e" + std::to_string(i) + " \"";
    for (int k = 0; k < 10; ++k) entities += "&e" + std::to_string(i - 1) + ";";
    entities += "\">";
  }
  entities += "]><plist><dict><key>x</key><string>&e9;</string></dict></plist>";
  const std::string good = "<plist><dict><key>Count</key><integer>1</integer></dict></plist>";
  const struct {
    const char* what;
    std::string file;  // "fifo", "folder", "link:<target>", "other:<bytes>" (another user's), else the bytes
    // Damaged is for contents that were read but make no hosts dictionary; Refused is for a file
    // turned down for its kind, owner or size. The oversized case is a valid plist padded with
    // spaces, so only its length counts against it.
    ReadStatus want;
  } kCases[] = {
      {"empty", "", ReadStatus::Damaged},
      {"garbage", std::string("\x89\x01\xff\xfe garbage \x00\x7f", 16), ReadStatus::Damaged},
      {"a binary property list", std::string("bplist00\xd1\x01\x02\x51\x61\x51\x62\x08", 16), ReadStatus::Damaged},
      {"5000 nested arrays", deep, ReadStatus::Damaged},
      {"entities that expand ten billion times", entities, ReadStatus::Damaged},
      {"a root that is no dictionary", "<plist><array/></plist>", ReadStatus::Damaged},
      {"cut short", "<plist><dict><key>Count</key>", ReadStatus::Damaged},
      {"over 1 MiB", "<plist><dict/></plist>" + std::string(kMaxHostsFileBytes, ' '), ReadStatus::Refused},
      {"a link to a good file", "link:" + dir + "/good.plist", ReadStatus::Refused},
      {"a link to a device", "link:/dev/zero", ReadStatus::Refused},
      {"a FIFO", "fifo", ReadStatus::Refused},
      {"a folder", "folder", ReadStatus::Refused},
      {"another user's good file", "other:" + good, ReadStatus::Refused},
      {"a good file", good, ReadStatus::Ok},
  };
  // Must exist before the loop, so that the link case points at a file that would be accepted
  // under its own name.
  Write(dir + "/good.plist", good);
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    // Needed before each case: Write would follow a link left by the case before, or block on
    // opening a leftover FIFO.
    std::system(("rm -rf '" + path + "'").c_str());
    if (c.file == "fifo") {
      ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    } else if (c.file == "folder") {
      ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
    } else if (c.file.rfind("link:", 0) == 0) {
      ASSERT_EQ(symlink(c.file.substr(5).c_str(), path.c_str()), 0);
    } else if (c.file.rfind("other:", 0) == 0) {
      // Only the superuser can give a file away; another user's file cannot be made otherwise.
      if (geteuid() != 0) continue;
      Write(path, c.file.substr(6));
      // The test runs as the superuser here and could read the file whatever its mode, so the
      // refusal must come from comparing the owner.
      ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
    } else {
      Write(path, c.file);
    }
    pl::Plist out;
    std::string why;
    EXPECT_EQ(ReadHostsFile(path, &out, &why), c.want) << why;
    // Only failures must give a reason; nothing is required of `why` after Ok.
    if (c.want != ReadStatus::Ok) {
      EXPECT_FALSE(why.empty());
    }
  }
}

TEST(WriteBackDictionary, ManyOldEntriesGoInOnePass) {
  // 200,000 numbered keys and others: erasing them one at a time would take minutes.
  pl::Plist file = pl::Plist::Dict();
  for (int i = 1; i <= 200000; ++i) file.Set(std::to_string(i), pl::Plist::String("x"));
  file.Set("Count", pl::Plist::String("50000"));
  // Larger than the signed 64-bit maximum, 9223372036854775807. Converting this key to a number
  // must not overflow into the range being erased.
  file.Set("9999999999999999999", pl::Plist::String("beyond 64 bits"));
  file.Set("other", pl::Plist::String("kept"));
  const pl::Plist out = WithHosts(file, {{"A", "/a", "", true}});
  // Keys 1..100000 are the old entries' and go; the keys beyond them and the others stay.
  EXPECT_EQ(out.GetString("1"), "A");
  EXPECT_EQ(out.GetString("2"), "/a");
  EXPECT_FALSE(out.Has("3"));
  EXPECT_FALSE(out.Has("100000"));
  EXPECT_EQ(out.GetString("100001"), "x");
  EXPECT_EQ(out.GetString("200000"), "x");
  EXPECT_EQ(out.GetString("9999999999999999999"), "beyond 64 bits");
  EXPECT_EQ(out.GetString("other"), "kept");
  EXPECT_EQ(out.GetString("Count"), "1");
  // 100,000 numbered keys above the old range, the oversized key and "other" make 100,002; "1",
  // "2" and "Count" bring it to 100,005.
  EXPECT_EQ(out.Size(), 100005u);
}

TEST_F(TempFolder, WriteBackLeavesADamagedFileAloneAndCreatesAMissingOne) {
  const std::string damaged = "<plist><dict><key>Count</key>";
  Write(path, damaged);
  // The existing file has to be read before it is replaced, since its other keys are carried over.
  // When that read fails, nothing is written and the bytes stay as they were.
  EXPECT_EQ(WriteBack(path, {{"A", "/a", kDefault, true}}), WriteStatus::NotWritten);
  EXPECT_EQ(Read(path), damaged);

  unlink(path.c_str());
  ASSERT_EQ(WriteBack(path, {{"A", "/a", kDefault, true}}), WriteStatus::Written);
  pl::Plist out;
  // Reading back through ReadHostsFile checks that a newly created file passes the reader's own
  // rules on kind, owner and size.
  ASSERT_EQ(ReadHostsFile(path, &out), ReadStatus::Ok);
  EXPECT_EQ(out.GetString("1"), "A");
  EXPECT_EQ(out.GetString("Count"), "1");

  // A link planted in place of the file is refused, and what it points at is never written.
  unlink(path.c_str());
  Write(dir + "/target", "keep");
  ASSERT_EQ(symlink((dir + "/target").c_str(), path.c_str()), 0);
  EXPECT_EQ(WriteBack(path, {}), WriteStatus::NotWritten);
  EXPECT_EQ(Read(dir + "/target"), "keep");
}

// Rows run from 0 to count - 1, so row 7 of 3 becomes 2 and -1 becomes 0. An empty table gives 0
// and not -1, so a caller can't take the result as proof that the row exists.
TEST(TableRows, ArrowTargetsAreClamped) {
  const struct {
    int row, count, expected;
  } cases[] = {{-1, 3, 0}, {0, 3, 0}, {2, 3, 2}, {3, 3, 2}, {7, 3, 2}, {1, 0, 0}};
  for (const auto& c : cases) EXPECT_EQ(ClampRow(c.row, c.count), c.expected) << c.row << "/" << c.count;
}
