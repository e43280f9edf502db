// The section configuration reader over small fixture trees: which files are found, which
// sections are kept, in what order, and what each filter and tab holds.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <wx/dir.h>
#include <wx/filename.h>

#include "Localizer/Localizer.h"
#include "SectionConfig.h"
#include "standin/automation/automation_host.h"

namespace daub {
namespace {

// A fresh folder tree: <root>/DaubKit is the palette folder, <root> the section root.
class Tree {
 public:
  // Each instance gets its own folder, so the cases of a table test cannot see each other's files.
  Tree() {
    char pattern[] = "/tmp/daub_sections_XXXXXX";
    root_ = ::mkdtemp(pattern);
    Mkdir("DaubKit");
  }
  ~Tree() { wxFileName::Rmdir(wxString::FromUTF8(root_), wxPATH_RMDIR_RECURSIVE); }
  void Mkdir(const std::string& rel) { wxFileName::Mkdir(wxString::FromUTF8(root_ + "/" + rel), 0755, wxPATH_MKDIR_FULL); }
  // Missing parent folders are made first; a name without a slash lands directly in the section
  // root.
  void Write(const std::string& rel, const std::string& text) {
    const size_t slash = rel.rfind('/');
    if (slash != std::string::npos) Mkdir(rel.substr(0, slash));
    std::ofstream(root_ + "/" + rel) << text;
  }
  // The target is stored as given, so "." means the folder that holds the link. ASSERT needs a
  // function returning void, and a failure here leaves only this function, not the calling test.
  void Link(const std::string& rel, const std::string& target) {
    ASSERT_EQ(0, ::symlink(target.c_str(), (root_ + "/" + rel).c_str()));
  }
  const std::string& root() const { return root_; }

 private:
  std::string root_;
};

// A section file: the parts given are put in the twirler; arch "yes" unless told otherwise.
std::string Section(const std::string& twirler, const std::string& arch = "<arch><m64>yes</m64></arch>",
                    const std::string& language = "en") {
  // The arch block stands outside the localization, so it holds for every language version.
  // Passing an empty string for it gives a file without any arch, which the reader drops.
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root>\n  <localization>\n    <language>" + language +
         "</language>\n    <twirler>\n" + twirler + "\n    </twirler>\n  </localization>\n  " + arch + "\n</root>\n";
}

// The filters share one id, so they get the same event id from the host unless extra brings a
// usable psid.
std::string Filter(const std::string& name, const std::string& extra = "") {
  return "<filter><id>lup3zurovivu</id><name>" + name +
         "</name><param name=\"SelectedFilter\"><string>lup3::" + name + "</string></param>" + extra + "</filter>";
}

class SectionConfigTest : public ::testing::Test {
 protected:
  // The reader turns string ids into event ids through this suite. It comes from the fixture's own
  // host, so the tests can ask that host for the ids they expect.
  SectionConfigTest() : host(&recorder) {
    const void* p = nullptr;
    host.Basic()->AcquireSuite(kActionControlSuiteName, 2, &p);
    state.controlSuite = static_cast<const ActionControlSuite*>(p);
  }
  void Read(const std::string& language = "en") {
    const wxString root = wxString::FromUTF8(tree.root());
    ReadSectionConfigs(root, root + "/DaubKit", language, state, &messages);
  }
  // "caption@key" per section in list order.
  std::string Captions() const {
    std::string s;
    // A section with caption Ten and position 10 appears as "Ten@10", which lets one comparison
    // check order, caption and sort key together.
    for (const auto& r : state.sections) s += (s.empty() ? "" : ",") + r->caption.ToStdString() + "@" + r->sortKey.ToStdString();
    return s;
  }

  standin::Recorder recorder;
  standin::AutomationHost host;
  Tree tree;
  PaletteHostState state;
  std::vector<std::string> messages;
};

TEST_F(SectionConfigTest, SectionsAreKeptAndSortedAsTheFilesSay) {
  struct Case {
    const char* what;
    std::function<void(Tree&)> files;
    const char* language;
    const char* expected;
  } cases[] = {
      {"positions sort, whatever the listing order",
       [](Tree& t) {
         t.Write("a/one.config", Section("<caption>Twenty</caption><sectionPosition>20</sectionPosition>"));
         t.Write("b/two.config", Section("<caption>Ten</caption><sectionPosition>10</sectionPosition>"));
       },
       "en", "Ten@10,Twenty@20"},
      {"no position sorts as zzz, after Zeta and zz",
       [](Tree& t) {
         // A missing position becomes the key "zzz". Upper case sorts before lower case, and "zz"
         // before the longer "zzz", which gives Zeta, zz, zzz.
         t.Write("a.config", Section("<caption>None</caption>"));
         t.Write("b.config", Section("<caption>Z</caption><sectionPosition>Zeta</sectionPosition>"));
         t.Write("c.config", Section("<caption>zz</caption><sectionPosition>zz</sectionPosition>"));
       },
       "en", "Z@Zeta,zz@zz,None@zzz"},
      {"the preferred language's version, else the first, and the last of two",
       [](Tree& t) {
         // Two versions match en and the later one wins. The fourth would win as well, but it
         // begins with a comment where the language element is expected and is passed over. The
         // upper-case YES counts as true.
         t.Write("a.config",
                 "<r><localization><language>de</language><twirler><caption>De</caption></twirler></localization>"
                 "<localization><language>en</language><twirler><caption>En1</caption></twirler></localization>"
                 "<localization><language>en</language><twirler><caption>En2</caption></twirler></localization>"
                 "<localization><!-- a comment first --><language>en</language><twirler><caption>Skipped</caption>"
                 "</twirler></localization><arch><m64>YES</m64></arch></r>");
       },
       "en", "En2@zzz"},
      {"without the preferred language the first version",
       [](Tree& t) {
         // No version is in fr, so the first one is taken, although en is there too. The value
         // "ok" is also accepted as true.
         t.Write("a.config",
                 "<r><localization><language>de</language><twirler><caption>De</caption></twirler></localization>"
                 "<localization><language>en</language><twirler><caption>En</caption></twirler></localization>"
                 "<arch><m64>ok</m64></arch></r>");
       },
       "fr", "De@zzz"},
      {"the last arch decides, and only a true m64 keeps a section",
       [](Tree& t) {
         t.Write("yes.config", Section("<caption>Yes</caption><sectionPosition>1</sectionPosition>", "<arch><m64>YES</m64></arch>"));
         t.Write("no.config", Section("<caption>No</caption>", "<arch><m64>no</m64></arch>"));
         t.Write("none.config", Section("<caption>None</caption>", ""));
         // A second arch block replaces the result of the first, so this section is dropped.
         // Within one block it is the other way round: in the next file a true m64 is not undone
         // by the "no" after it.
         t.Write("late.config", Section("<caption>Late</caption>", "<arch><m64>yes</m64></arch><arch><m64>no</m64></arch>"));
         t.Write("sticky.config", Section("<caption>Sticky</caption><sectionPosition>2</sectionPosition>", "<arch><m64>1</m64><m64>no</m64></arch>"));
       },
       "en", "Yes@1,Sticky@2"},
      {"a missing folder drops only a file of the palette's own folder",
       [](Tree& t) {
         // The folder name is looked up under the section root, which is why "DaubKit" is found
         // for the third file although that file lies inside DaubKit itself.
         t.Write("DaubKit/own.config", Section("<caption>Own</caption><folder>missing</folder>"));
         t.Write("other/elsewhere.config", Section("<caption>Elsewhere</caption><sectionPosition>1</sectionPosition><folder>missing</folder>"));
         t.Write("DaubKit/present.config", Section("<caption>Present</caption><sectionPosition>2</sectionPosition><folder>DaubKit</folder>"));
       },
       "en", "Elsewhere@1,Present@2"},
      {"hidden folders are searched; .Config and links to folders are not",
       [](Tree& t) {
         t.Write(".hidden/deep/a.config", Section("<caption>Hidden</caption>"));
         t.Write("b.Config", Section("<caption>Capital</caption>"));
         // Following this link would lead back to the root again and again and list the hidden
         // file repeatedly; following the next one would bring in whatever lies in /tmp.
         t.Link("loop", ".");
         t.Link("out", "/tmp");
       },
       "en", "Hidden@zzz"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Tree t;
    c.files(t);
    PaletteHostState s;
    // The state is fresh for each case, so sections do not pile up from case to case; only the
    // suite is borrowed from the fixture.
    s.controlSuite = state.controlSuite;
    std::vector<std::string> m;
    const wxString root = wxString::FromUTF8(t.root());
    ReadSectionConfigs(root, root + "/DaubKit", c.language, s, &m);
    std::string got;
    for (const auto& r : s.sections) got += (got.empty() ? "" : ",") + r->caption.ToStdString() + "@" + r->sortKey.ToStdString();
    EXPECT_EQ(c.expected, got);
    // The separate count and the list of filter counts have to keep pace with the sections, also
    // when files were dropped.
    EXPECT_EQ(int32_t(s.sections.size()), s.sectionCount);
    EXPECT_EQ(s.sections.size(), s.sectionFilterCounts.size());
  }
}

TEST_F(SectionConfigTest, EqualKeysKeepTheListingOrder) {
  tree.Write("x/a.config", Section("<caption>A</caption><sectionPosition>5</sectionPosition>"));
  tree.Write("x/b.config", Section("<caption>B</caption><sectionPosition>5</sectionPosition>"));
  tree.Write("x/c.config", Section("<caption>C</caption><sectionPosition>5</sectionPosition>"));
  std::string listed;
  // A folder listing comes in no promised order, so the expectation is built from the listing
  // itself. Each file's upper-cased name is its caption; a sort that did not keep equal keys in
  // place could break the match.
  for (const wxString& f : FindSectionFiles(wxString::FromUTF8(tree.root())))
    listed += (listed.empty() ? "" : ",") + wxFileName(f).GetName().Upper().ToStdString() + "@5";
  Read();
  EXPECT_EQ(listed, Captions());
}

TEST_F(SectionConfigTest, FiltersTabsAndParametersAreReadAsWritten) {
  // In the first tab the second tabcaption ends the reading of filters, so AfterSecondCaption is
  // lost and no tab is added. A filter directly under the twirler is ignored, as are filters that
  // lack an id or a name. Four remain: Vignette, Glow, Fog and Plain.
  tree.Write("lup3/LUP3Vavirozu.config",
             Section("<caption>Lumen</caption><layerPrefix>LU </layerPrefix><sysidstring>com.tav.lup3</sysidstring>"
                     "<filter><id>under.twirler</id><name>Ignored</name></filter>"
                     "<tab><tabcaption>Effects</tabcaption>" +
                     Filter("Vignette", "<psid>1234</psid>") + Filter("Glow", "<psid>0</psid>") +
                     Filter("Fog", "<psid>12a</psid>") +
                     "<tabcaption>Second</tabcaption>" + Filter("AfterSecondCaption") + "</tab>"
                     "<tab><filter><name>NoId</name></filter><filter><id>x</id></filter>"
                     "<filter><id>plain</id><name>Plain</name><param name=\"SelectedFilter\"/><param/></filter></tab>"
                     "<tab/>"));
  Read();
  ASSERT_EQ(1, state.sectionCount);
  const SectionRecord& r = *state.sections[0];
  EXPECT_EQ("LU ", r.layerPrefix);  // untrimmed
  EXPECT_EQ("com.tav.lup3", r.productId);
  // A tab without a leading caption gets an empty one.
  EXPECT_EQ((std::vector<wxString>{"Effects", "", ""}), r.tabCaptions);
  // The filters of all tabs lie in one flat list, and these counts divide it: the first tab has
  // indexes 0 to 2, the second index 3, and the third is empty. Their sum has to equal the
  // section's filter count.
  EXPECT_EQ((std::vector<int32_t>{3, 1, 0}), r.tabFilterCounts);
  EXPECT_EQ(4, state.sectionFilterCounts[0]);
  ASSERT_EQ(4u, r.filters.size());
  const int32_t hostId = int32_t(host.StringID("lup3zurovivu"));
  // A psid other than 0 takes precedence over the string id. Zero and unreadable text both mean
  // that there is none, and then the host's id for the string is used.
  EXPECT_EQ(1234, r.filters[0]->eventId);
  EXPECT_EQ(hostId, r.filters[1]->eventId);  // psid 0
  EXPECT_EQ(hostId, r.filters[2]->eventId);  // psid "12a" is no number
  EXPECT_EQ("Vignette", r.filters[0]->name);
  EXPECT_EQ("lup3zurovivu", r.filters[0]->stringId);
  EXPECT_EQ((std::vector<wxString>{"str:SelectedFilter=lup3::Vignette"}), r.filters[0]->params);
  EXPECT_EQ("Plain", r.filters[3]->name);
  // A parameter without a value keeps its bare name, with neither "str:" nor "=", and one without
  // a name becomes an empty entry. Neither is dropped.
  EXPECT_EQ((std::vector<wxString>{"SelectedFilter", ""}), r.filters[3]->params);
  EXPECT_EQ(int32_t(host.StringID("plain")), r.filters[3]->eventId);
}

TEST_F(SectionConfigTest, TabCaptionsAreTranslated) {
  // The localizer has to exist before Read, because captions are translated while the file is
  // being read and stored as finished text.
  Localizer::CreateWithTag("en", "us", "us", true);
  Localizer::LoadText(std::string("<localization><key name=\"T\"><language regioncode=\"en:us\">Stylize</language>"
                                  "</key></localization>"),
                      "@Test");
  tree.Write("a.config", Section("<tab><tabcaption>@Test.T</tabcaption></tab><tab><tabcaption>Plain</tabcaption></tab>"));
  Read();
  // Destroyed before the ASSERT, which could leave the test early and hand the localizer on to the
  // next one.
  Localizer::Destroy();
  ASSERT_EQ(1, state.sectionCount);
  EXPECT_EQ((std::vector<wxString>{"Stylize", "Plain"}), state.sections[0]->tabCaptions);
}

TEST_F(SectionConfigTest, DamagedFilesAreSkippedWithAMessage) {
  tree.Write("broken.config", "<root><localization>");
  // Well-formed but without a twirler. Such a file is refused just like the broken one, and
  // neither keeps the good file from being read.
  tree.Write("notwirler.config", "<root><localization><language>en</language></localization></root>");
  tree.Write("good.config", Section("<caption>Good</caption>"));
  Read();
  EXPECT_EQ("Good@zzz", Captions());
  ASSERT_EQ(2u, messages.size());
  for (const std::string& m : messages) EXPECT_NE(std::string::npos, m.find(": skipped")) << m;
}

// Tabs of the given filter counts, each filter named by its running number.
std::string Tabs(const std::vector<int>& counts) {
  std::string out;
  // The number runs on across tabs, so the last filter of a section is named by the total less
  // one: 1024 filters end with F1023.
  int n = 0;
  for (int c : counts) {
    out += "<tab><tabcaption>T</tabcaption>";
    for (int k = 0; k < c; ++k) out += "<filter><id>f</id><name>F" + std::to_string(n++) + "</name></filter>";
    out += "</tab>";
  }
  return out;
}

// Whatever lies under a section file's name ends at once: refused with a message that says why,
// or read with everything it declares within the caps (1024 filters and 256 tabs a section).
TEST_F(SectionConfigTest, HostileSectionFilesAreReadWithinTheCapsOrSkippedWithTheReason) {
  std::string nested;
  // The elements are not closed either, but the expected reason is the depth, so the limit has to
  // take effect before the end of the text is reached.
  for (int i = 0; i < 65; ++i) nested += "<a>";
  std::string entities = "<!DOCTYPE r [<!ENTITY e0 \"xxxxxxxxxx\">";
  // Each entity repeats the one before ten times. Starting from the ten characters of e0, e9 would
  // expand to 10^10 characters, although the file itself stays small.
  for (int i = 1; i < 10; ++i) {
    entities += "<!ENTITY e" + std::to_string(i) + " \"";
    for (int k = 0; k < 10; ++k) entities += "&e" + std::to_string(i - 1) + ";";
    entities += "\">";
  }
  entities += "]><r>&e9;</r>";
  // Where both caps are exceeded, the one reached first gives the reason. With 16 filters a tab,
  // 1024 filters are reached after 64 tabs, well before the 257th tab; with one filter a tab, the
  // tab cap comes first.
  const struct {
    const char* what;
    std::string file;  // "fifo", "link:<target>", else the bytes
    const char* reason;  // nullptr: read
    size_t filters, tabs;
  } kCases[] = {
      {"a FIFO", "fifo", "is not a regular file of at most 4 MiB", 0, 0},
      {"a link to a device", "link:/dev/zero", "is not a regular file of at most 4 MiB", 0, 0},
      {"over 4 MiB", Section("<!--" + std::string(4 << 20, 'x') + "-->"), "is not a regular file of at most 4 MiB", 0, 0},
      {"cut short", "<root><localization>", "is not well-formed XML (", 0, 0},
      {"nested 65 deep", nested, "is not well-formed XML (elements nested too deeply)", 0, 0},
      {"entities that expand ten billion times", entities, "is not well-formed XML (", 0, 0},
      {"1024 filters on one tab", Section(Tabs({1024})), nullptr, 1024, 1},
      {"1025 filters on one tab", Section(Tabs({1025})), "declares more than 1024 filters", 0, 0},
      {"8000 filters on 500 tabs", Section(Tabs(std::vector<int>(500, 16))), "declares more than 1024 filters", 0, 0},
      {"256 empty tabs", Section(Tabs(std::vector<int>(256, 0))), nullptr, 0, 256},
      {"257 empty tabs", Section(Tabs(std::vector<int>(257, 0))), "declares more than 256 tabs", 0, 0},
      {"5000 tabs of one filter", Section(Tabs(std::vector<int>(5000, 1))), "declares more than 256 tabs", 0, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    Tree t;
    const std::string path = t.root() + "/a.config";
    // Opening a FIFO for reading normally blocks until a writer appears, and none does here, so
    // the reader has to find out the file type without waiting for data.
    if (c.file == "fifo") ASSERT_EQ(0, ::mkfifo(path.c_str(), 0600));
    else if (c.file.rfind("link:", 0) == 0) t.Link("a.config", c.file.substr(5));
    else t.Write("a.config", c.file);
    std::string why;
    const std::unique_ptr<SectionRecord> r =
        ReadSectionFile(wxString::FromUTF8(path), false, wxString::FromUTF8(t.root()), "en", nullptr, &why);
    if (!c.reason) {
      ASSERT_NE(nullptr, r) << why;
      EXPECT_EQ(c.filters, r->filters.size());
      EXPECT_EQ(c.tabs, r->tabCaptions.size());
      if (c.filters > 0) {
        // The last name shows that the filters were read to the end, which the count alone would
        // not.
        EXPECT_EQ("F1023", r->filters.back()->name);
      }
    } else {
      EXPECT_EQ(nullptr, r);
      // The reason has to open the message. Those that end in "(" leave the parser's own wording
      // after it unchecked.
      EXPECT_EQ(0u, why.find(c.reason)) << why;
    }
  }
}

// The palette takes at most 128 sections and 4096 filters in all; each file read after a cap is
// reached is skipped with a message, and the sections before it are kept.
TEST_F(SectionConfigTest, SectionsBeyondThePalettesCapsAreSkippedWithAMessage) {
  // A section is taken whole or not at all: after four of 1000 filters there is room for 96 more,
  // so the fifth is skipped entirely. Four of 1024 make exactly 4096 and still fit.
  const struct {
    const char* what;
    int files;
    int filtersEach;
    size_t kept;
    const char* reason;
  } kCases[] = {
      {"130 sections", 130, 1, 128, "is beyond the 128 sections the palette holds: skipped"},
      {"five sections of 1000 filters", 5, 1000, 4, "has more filters than the palette has room for (4096 in all): skipped"},
      {"four sections of 1024 filters", 4, 1024, 4, nullptr},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    Tree t;
    for (int f = 0; f < c.files; ++f) t.Write("s" + std::to_string(f) + ".config", Section(Tabs({c.filtersEach})));
    PaletteHostState s;
    std::vector<std::string> m;
    const wxString root = wxString::FromUTF8(t.root());
    ReadSectionConfigs(root, root + "/DaubKit", "en", s, &m);
    EXPECT_EQ(c.kept, s.sections.size());
    size_t filters = 0;
    for (const int32_t n : s.sectionFilterCounts) filters += size_t(n);
    EXPECT_EQ(c.kept * size_t(c.filtersEach), filters);
    // One message is expected for each skipped file. In the row without a reason nothing is
    // skipped, so the list is empty and the loop below does not use the null pointer.
    ASSERT_EQ(size_t(c.files) - c.kept, m.size());
    for (const std::string& message : m) EXPECT_NE(std::string::npos, message.find(c.reason)) << message;
  }
}

// Leading blanks are accepted, but anything after the digits gives 0, as do an empty text,
// hexadecimal and a number too large for a long. Callers therefore cannot tell a written 0 from an
// unusable text.
TEST(SectionPsid, DecimalTextsWithinALongAreCutTo32Bits) {
  EXPECT_EQ(1234, ParsePsid("1234"));
  EXPECT_EQ(1234, ParsePsid("  1234"));
  EXPECT_EQ(-7, ParsePsid("-7"));
  EXPECT_EQ(0, ParsePsid("1234 "));
  EXPECT_EQ(0, ParsePsid("12a"));
  EXPECT_EQ(0, ParsePsid(""));
  EXPECT_EQ(0, ParsePsid("0x10"));
  EXPECT_EQ(0, ParsePsid("99999999999999999999999"));
  // The value fits a 64-bit long, so it is not refused as too large; keeping the low 32 bits of
  // 2^32 + 1 leaves 1.
  EXPECT_EQ(int32_t(0x00000001), ParsePsid("4294967297"));  // 2^32 + 1
}

}  // namespace
}  // namespace daub
