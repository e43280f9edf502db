// The host picker page under a display: what it shows and where, the table's keys and mouse, and
// the write-back when the page is left.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/panel.h>

#include "HostPickerPane.h"
#include "pl/bundle.h"

namespace {

// Drives the real HostPickerPane in a toolkit window and checks its rows, labels, selection and
// the hosts file it leaves behind. The fixture makes a temporary folder, hands it to the pane
// through a PaneHost, and replaces the computer's applications with an Environment of the test's
// own. A pane test first writes a hosts file, then enters the pane, then reads the pane's widgets
// and table answers directly. Keys and clicks are handed to the table's event handler, and waiting
// is counted in ticks rather than slept. A last test needs no window and compares the bundles'
// strings files, and main starts and stops the toolkit around the whole run.
void Pump() {
  // Handling one event can queue others, so the rounds repeat until idle processing asks for no
  // more. The limit of 20 keeps a handler that always asks for more idle time from hanging the
  // test.
  for (int i = 0; i < 20; ++i) {
    wxTheApp->ProcessPendingEvents();
    while (wxTheApp->Pending()) wxTheApp->Dispatch();
    if (!wxTheApp->ProcessIdle()) break;
  }
}

// The system language, as the desktop sets it: LANG alone.
void UseLanguage(const char* lang) {
  // Each of these three takes precedence over LANG when a message language is chosen, so one left
  // over from the caller's shell would override the language under test.
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANGUAGE"}) unsetenv(name);
  setenv("LANG", lang, 1);
}

// The machine of these tests: nothing is installed.
class NoMachine : public hostpicker::Environment {
 public:
  // With each answer empty or leading nowhere, what a test sees does not depend on the
  // applications installed on the computer that runs it.
  std::vector<std::string> ListFolder(const std::string&) override { return {}; }
  std::string FindApplication(const std::string&) override { return ""; }
  bool IsFile(const std::string&) override { return false; }
  pl::Plist ApplicationInfo(const std::string&) override { return pl::Plist::Dict(); }
  std::string PreferencesFolder() override { return "/nowhere"; }
  std::string SupportFolder() override { return "/nowhere"; }
};

// Fixture that gives each test a fresh folder, pane and window. The pane is built but not entered,
// so a test can lay out its hosts file before calling DidEnterPane.
class PaneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/hostpicker-pane-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
    // The host keeps a bare pointer to dir's characters and the pane is given the host's address,
    // so dir must not be assigned again while the pane lives.
    host = {pl::kPaneHostVersion, dir.c_str(), &PaneTest::Tick, this};
    // MakeMachine is virtual and is called here rather than in a constructor, where a derived
    // fixture's override would not yet be reached.
    pane = std::make_unique<HostPickerPane>(&host, HOSTPICKER_RESOURCES, MakeMachine());
    frame = new wxFrame(nullptr, wxID_ANY, "host picker", wxPoint(700, 40), wxSize(440, 360));
    page = new wxPanel(frame, wxID_ANY, wxPoint(0, 0), wxSize(HostPickerPane::kPageWidth, HostPickerPane::kPageHeight));
    pane->CreateContent(page);
    frame->Show();
    Pump();
  }
  void TearDown() override {
    // Destroy only schedules a top-level window for deletion in idle time. Pump carries that out,
    // so the frame and the page inside it are gone before the pane is freed.
    frame->Destroy();
    Pump();
    pane.reset();
    std::system(("rm -rf '" + dir + "'").c_str());
  }
  virtual std::unique_ptr<hostpicker::Environment> MakeMachine() { return std::make_unique<NoMachine>(); }
  // A plain callback cannot carry an object, so the fixture comes back as self. It adds up the
  // ticks and returns at once, which lets a wait of many seconds pass without delay.
  static void Tick(void* self, uint32_t n) { static_cast<PaneTest*>(self)->ticks += static_cast<int>(n); }
  void WriteHosts(const std::string& entries) {
    // The temporary stream is closed at the end of this statement, so the file is complete on disk
    // before the caller goes on. An earlier hosts file is replaced whole.
    std::ofstream(dir + "/TAV_LUP3_Hosts.plist")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" << entries << "</dict></plist>\n";
  }
  // The event goes straight to the table's handler and is finished on return, so neither keyboard
  // focus nor a Pump is needed before checking the result.
  void Key(int code) {
    wxKeyEvent e(wxEVT_KEY_DOWN);
    e.m_keyCode = code;
    e.SetEventObject(pane->idTableView);
    pane->idTableView->GetEventHandler()->ProcessEvent(e);
  }
  void ClickAt(int y) {
    wxMouseEvent e(wxEVT_LEFT_DOWN);
    e.SetPosition(wxPoint(60, y));
    e.SetEventObject(pane->idTableView);
    pane->idTableView->GetEventHandler()->ProcessEvent(e);
  }
  std::string dir;
  pl::PaneHost host{};
  int ticks = 0;
  std::unique_ptr<HostPickerPane> pane;
  // Not deleted here: the toolkit owns the frame, and the frame owns the page.
  wxFrame* frame = nullptr;
  wxPanel* page = nullptr;
};

// Entry n has its name under key 2n-1 and its folder under key 2n. Count is 4, but the second
// entry's folder is "no entry", so the table is expected to show three rows.
const char* kThreeHosts =
    "<key>found</key><string>1</string><key>Count</key><string>4</string>"
    "<key>1</key><string>Photoshop CS5</string><key>2</key><string>/a/Plug-ins</string>"
    "<key>3</key><string>Photoshop CS4</string><key>4</key><string>no entry</string>"
    "<key>5</key><string>Custom 1</string><key>6</key><string>/c/Plug-ins</string>"
    "<key>7</key><string>Some Editor</string><key>8</key><string>/e/Plug-ins</string>";

TEST_F(PaneTest, ListsTheInstalledHostsWithTextsAndPositions) {
  WriteHosts(kThreeHosts);
  pane->DidEnterPane(pl::PaneDirection::Forward);
  Pump();
  EXPECT_EQ(ticks, 1) << "the file was finished at the first look";
  ASSERT_EQ(pane->numberOfRowsInTableView(), 3);
  wxString name;
  wxBitmap icon;
  const char* names[] = {"Photoshop CS5", "Custom 1", "Some Editor"};
  for (int row = 0; row < 3; ++row) {
    ASSERT_TRUE(pane->objectValue("Col_ID2", row, nullptr, &name));
    EXPECT_EQ(name, names[row]);
    // A cell is asked for either its picture or its text, with null for the one not wanted.
    ASSERT_TRUE(pane->objectValue("Col_ID1", row, &icon, nullptr));
    EXPECT_TRUE(icon.IsOk()) << "the default icon";
  }
  EXPECT_FALSE(pane->objectValue("Col_ID3", 0, &icon, &name));
  EXPECT_EQ(pane->toolTipForRow(1), "/c/Plug-ins");

  EXPECT_TRUE(pane->Info_Text->IsShown());
  EXPECT_TRUE(pane->idScrollView->IsShown());
  // The casts give the list one element type, as the controls are of different classes.
  for (wxWindow* hidden : {static_cast<wxWindow*>(pane->Error_Text), static_cast<wxWindow*>(pane->AutoSupport_Text),
                           static_cast<wxWindow*>(pane->Duplicate_Host), static_cast<wxWindow*>(pane->Button_OK),
                           static_cast<wxWindow*>(pane->Add_Custom_Path),
                           static_cast<wxWindow*>(pane->Remove_Custom_Path)}) {
    EXPECT_FALSE(hidden->IsShown());
  }
  EXPECT_EQ(pane->Info_Text->GetLabel(), "The filters will be installed for these applications:");
  EXPECT_EQ(pane->Error_Text->GetLabel(), "No supported host application was found on this computer.");
  EXPECT_EQ(pane->Button_OK->GetLabel(), "OK");
  // Origins given from the page's bottom-left corner: top = 330 - y - height.
  const auto top = [](wxWindow* w, int y) { return HostPickerPane::kPageHeight - y - w->GetSize().y; };
  // For a control 30 pixels high with its origin at 100, top gives 330 - 100 - 30 = 200. The real
  // height is used because it depends on the font.
  EXPECT_EQ(pane->idScrollView->GetPosition(), wxPoint(10, top(pane->idScrollView, 40)));
  EXPECT_EQ(pane->Info_Text->GetPosition(), wxPoint(10, top(pane->Info_Text, 305)));
  EXPECT_EQ(pane->Error_Text->GetPosition(), wxPoint(10, top(pane->Error_Text, 285)));
  EXPECT_EQ(pane->Duplicate_Host->GetPosition(), wxPoint(10, top(pane->Duplicate_Host, 250)));
  EXPECT_EQ(pane->Button_OK->GetPosition(), wxPoint(180, top(pane->Button_OK, 100)));
  EXPECT_EQ(pane->Info_Text->GetSize(), pane->Info_Text->GetBestSize()) << "sized to fit";
}

TEST_F(PaneTest, ArrowsClampAndOnlyCustomRowsStaySelected) {
  WriteHosts(kThreeHosts);
  pane->DidEnterPane(pl::PaneDirection::Forward);
  TAVTableView* table = pane->idTableView;
  const struct {
    int key;
    int selected;  // after the key; -1 for none
    bool removeEnabled;
  } steps[] = {
      {WXK_DOWN, -1, false},  // row 0, "Photoshop CS5": deselected again
      {WXK_DOWN, -1, false},  // from no selection, row 0 again
      {WXK_UP, -1, false},    // above the first row: the first row
  };
  for (const auto& s : steps) {
    Key(s.key);
    EXPECT_EQ(table->GetSelection(), s.selected);
    EXPECT_EQ(pane->Remove_Custom_Path->IsEnabled(), s.removeEnabled);
  }
  // Selecting from code leaves row 0 selected although it is no Custom row. The next Down
  // therefore moves on to row 1; from no selection it would land on row 0.
  table->SetSelection(0);
  Key(WXK_DOWN);  // row 1, "Custom 1"
  EXPECT_EQ(table->GetSelection(), 1);
  EXPECT_TRUE(pane->Remove_Custom_Path->IsEnabled());
  // "Some Editor" is not a Custom row, so reaching it clears the selection and disables Remove
  // again.
  Key(WXK_DOWN);  // row 2, the last
  EXPECT_EQ(table->GetSelection(), wxNOT_FOUND);
  EXPECT_FALSE(pane->Remove_Custom_Path->IsEnabled());
  table->SetSelection(2);
  Key(WXK_DOWN);  // below the last row: the last row again
  EXPECT_EQ(table->GetSelection(), wxNOT_FOUND);

  // The mouse: a Custom row enables Remove, a click below the rows deselects and disables it.
  ClickAt(TAVTableView::kRowHeight + 5);
  EXPECT_EQ(table->GetSelection(), 1);
  EXPECT_TRUE(pane->Remove_Custom_Path->IsEnabled());
  // Three rows end at three times kRowHeight, so this point lies 20 pixels below the last one.
  ClickAt(TAVTableView::kRowHeight * 3 + 20);
  EXPECT_EQ(table->GetSelection(), wxNOT_FOUND);
  EXPECT_FALSE(pane->Remove_Custom_Path->IsEnabled());
}

TEST_F(PaneTest, NoHostsShowsTheErrorText) {
  for (const char* file : {"<key>found</key><integer>1</integer><key>Count</key><integer>0</integer>", ""}) {
    SCOPED_TRACE(file);
    // The same pane is entered twice, so the count of the first pass must not run into the second.
    ticks = 0;
    if (*file) {
      WriteHosts(file);
    } else {
      // The first pass left its file in the folder, and it has to go for the pane to find none.
      unlink((dir + "/TAV_LUP3_Hosts.plist").c_str());
    }
    pane->DidEnterPane(pl::PaneDirection::Forward);
    // 900 ticks for 15 seconds is 60 ticks a second.
    EXPECT_EQ(ticks, *file ? 1 : 900) << "a file that never comes is waited for 15 seconds";
    EXPECT_EQ(pane->numberOfRowsInTableView(), 0);
    EXPECT_TRUE(pane->Error_Text->IsShown());
    EXPECT_FALSE(pane->Info_Text->IsShown());
    EXPECT_FALSE(pane->idScrollView->IsShown());
  }
}

TEST_F(PaneTest, LeavingWritesTheListBackAndABackwardEntryKeepsTheTable) {
  WriteHosts(kThreeHosts);
  pane->DidEnterPane(pl::PaneDirection::Forward);
  // The file now says there are no hosts. A backward entry that read it again would empty the
  // table, so the three rows expected below show that it does not.
  WriteHosts("<key>found</key><integer>1</integer><key>Count</key><integer>0</integer><key>extra</key><string>x</string>");
  pane->DidEnterPane(pl::PaneDirection::Backward);
  EXPECT_EQ(pane->numberOfRowsInTableView(), 3);
  ASSERT_TRUE(pane->ShouldExitPane(pl::PaneDirection::Backward));
  pl::Plist out;
  ASSERT_TRUE(pl::Plist::ReadFile(dir + "/TAV_LUP3_Hosts.plist", &out));
  // The skipped entry is gone and the rest are renumbered without a gap: row r goes to keys 2r+1
  // and 2r+2, so row 1's name is under 3 and row 2's folder under 6. The key "extra" came only
  // with the second file, so the write-back must keep what else it finds there.
  EXPECT_EQ(out.GetString("Count"), "3");
  EXPECT_EQ(out.GetString("3"), "Custom 1");
  EXPECT_EQ(out.GetString("6"), "/e/Plug-ins");
  EXPECT_EQ(out.GetString("extra"), "x");
}

// A machine whose applications' Info.plist files name the icons that the test lays out; every
// named icon counts as a file, whatever it is.
class IconMachine : public NoMachine {
 public:
  std::vector<std::string> ListFolder(const std::string&) override { return {"Photoshop Z.app"}; }
  bool IsFile(const std::string&) override { return true; }
  pl::Plist ApplicationInfo(const std::string& app) override {
    pl::Plist info = pl::Plist::Dict();
    // The test's folder path has no "/a/" of its own, so only the application laid out under a
    // gets the huge picture and the one under b gets the FIFO.
    info.Set("CFBundleIconFile", pl::Plist::String(app.find("/a/") != std::string::npos ? "huge.png" : "fifo.png"));
    return info;
  }
};

class IconPaneTest : public PaneTest {
 protected:
  std::unique_ptr<hostpicker::Environment> MakeMachine() override { return std::make_unique<IconMachine>(); }
};

TEST_F(IconPaneTest, AnIconDeclaringAHugePictureOrAFifoLeavesTheRowWithoutOne) {
  // A 41-byte file whose header declares 20000 x 20000 pixels (1.6 GB decoded), and a FIFO.
  for (const char* app : {"/a/Photoshop Z.app/Resources", "/b/Photoshop Z.app/Resources"})
    ASSERT_EQ(std::system(("mkdir -p '" + dir + app + "' '" + dir + "/a/Plug-ins' '" + dir + "/b/Plug-ins'").c_str()), 0);
  const unsigned char header[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                                  0, 0, 0x4e, 0x20, 0, 0, 0x4e, 0x20, 8, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  // The file itself is tiny, so a limit on file size would not catch it; the declared dimensions
  // have to be judged before decoding.
  std::ofstream(dir + "/a/Photoshop Z.app/Resources/huge.png", std::ios::binary)
      .write(reinterpret_cast<const char*>(header), sizeof header);
  // Opening a FIFO for reading blocks until a writer comes, and none ever does here, so a pane
  // that simply opened its icon would hang in DidEnterPane.
  ASSERT_EQ(mkfifo((dir + "/b/Photoshop Z.app/Resources/fifo.png").c_str(), 0600), 0);
  WriteHosts("<key>found</key><string>1</string><key>Count</key><string>2</string>"
             "<key>1</key><string>Custom 1</string><key>2</key><string>" + dir + "/a/Plug-ins</string>"
             "<key>3</key><string>Custom 2</string><key>4</key><string>" + dir + "/b/Plug-ins</string>");
  pane->DidEnterPane(pl::PaneDirection::Forward);
  Pump();
  ASSERT_EQ(pane->numberOfRowsInTableView(), 2);
  for (int row = 0; row < 2; ++row) {
    wxBitmap icon;
    // The row still answers for its icon column, but with an empty bitmap: the default icon does
    // not stand in here.
    ASSERT_TRUE(pane->objectValue("Col_ID1", row, &icon, nullptr));
    EXPECT_FALSE(icon.IsOk()) << row;
  }
}


// The page's texts and title come in the system language, as a bundle picks its localised
// strings; a language the product does not carry, or none, gives English.
TEST_F(PaneTest, TextsComeInTheSystemLanguage) {
  WriteHosts(kThreeHosts);
  const struct {
    const char* lang;
    const char* title;
    const char* info;
    const char* error;
    const char* ok;
  } cases[] = {
      {"de_DE.UTF-8", "Host-Anwendungen", "Die Filter werden für diese Anwendungen installiert:",
       "Auf diesem Computer wurde keine unterstützte Host-Anwendung gefunden.", "OK"},
      {"ko_KR.UTF-8", "호스트 응용 프로그램", "다음 응용 프로그램에 필터가 설치됩니다:",
       "이 컴퓨터에서 지원되는 호스트 응용 프로그램을 찾을 수 없습니다.", "확인"},
      {"fr_CA.UTF-8", "Applications hôtes", "Les filtres seront installés pour ces applications :",
       "Aucune application hôte prise en charge n'a été trouvée sur cet ordinateur.", "OK"},
      {"ja_JP.UTF-8", "ホストアプリケーション", "フィルターは次のアプリケーションにインストールされます:",
       "このコンピューターには対応するホストアプリケーションが見つかりませんでした。", "OK"},
      {"pt_BR.UTF-8", "Host Applications", "The filters will be installed for these applications:",
       "No supported host application was found on this computer.", "OK"},
      {"C.UTF-8", "Host Applications", "The filters will be installed for these applications:",
       "No supported host application was found on this computer.", "OK"},
  };
  for (const auto& c : cases) {
    // Set before the pane is built. The fixture's own pane was made in SetUp under the earlier
    // language, so each case needs a new one.
    UseLanguage(c.lang);
    HostPickerPane localised(&host, HOSTPICKER_RESOURCES, MakeMachine());
    auto* other = new wxPanel(frame, wxID_ANY, wxPoint(0, 0), wxSize(HostPickerPane::kPageWidth, HostPickerPane::kPageHeight));
    localised.CreateContent(other);
    localised.DidEnterPane(pl::PaneDirection::Forward);
    EXPECT_EQ(wxString::FromUTF8(localised.Title()), wxString::FromUTF8(c.title)) << c.lang;
    EXPECT_EQ(localised.Button_OK->GetLabel(), wxString::FromUTF8(c.ok)) << c.lang;
    // A sentence too long for the page is broken into lines (at a blank, or between characters
    // without blanks), all of it inside the page.
    for (const auto& [text, expected] : {std::make_pair(localised.Info_Text, c.info), std::make_pair(localised.Error_Text, c.error)}) {
      const wxString label = text->GetLabel();
      // Either way of undoing the breaks may match. "diese\nAnwendungen" needs the blank put back,
      // while a Japanese sentence broken between two characters needs the break simply removed.
      wxString blanks = label, joined = label;
      blanks.Replace("\n", " ");
      joined.Replace("\n", "");
      EXPECT_TRUE(blanks == wxString::FromUTF8(expected) || joined == wxString::FromUTF8(expected))
          << c.lang << ": " << label.utf8_string();
      EXPECT_EQ(text->GetSize(), text->GetBestSize()) << c.lang << ": sized to fit";
      // The texts start 10 pixels from the left edge, and the same margin is kept on the right.
      EXPECT_LE(text->GetRect().GetRight(), HostPickerPane::kPageWidth - 10) << c.lang << ": " << label.utf8_string();
      // An origin of 305 on a page 330 high leaves 25 pixels above the label's lower edge, so a
      // label that gains lines could run off the top.
      EXPECT_GE(text->GetRect().GetTop(), 0) << c.lang << ": " << label.utf8_string();
    }
    // A child window is deleted at once, so the controls are gone before localised goes out of
    // scope at the end of this pass.
    other->Destroy();
    Pump();
  }
  // The environment belongs to the whole process, so later tests would otherwise see the last
  // case's language.
  UseLanguage("en_US.UTF-8");
}

std::map<std::string, std::string> StringsOf(const std::string& file) {
  // A file that cannot be opened raises no error here; the parser is simply given empty text.
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return pl::ParseLocalizableStrings(text.str());
}

// Each key of the page and of the runner's buttons has a text of its own in each of the
// product's seven languages; the sentences are translated, not copied.
TEST(PaneTexts, EveryKeyHasATextInEveryLanguage) {
  const struct {
    const char* resources;
    std::set<std::string> keys;
    std::set<std::string> translated;  // keys whose text differs from the English in every language
  } bundles[] = {
      {HOSTPICKER_RESOURCES,
       {"MHPtitle", "MHPtext1", "MHPtext2", "MHPtext3", "MHPtext4", "MHPtext5", "MHPtext6", "MHPtext7"},
       {"MHPtitle", "MHPtext1", "MHPtext2", "MHPtext3", "MHPtext4", "MHPtext5", "MHPtext7"}},
      {TAVINSTALLER_RESOURCES, {"Go Back", "Continue"}, {"Go Back", "Continue"}},
  };
  for (const auto& b : bundles) {
    const auto english = StringsOf(std::string(b.resources) + "/en.lproj/Localizable.strings");
    for (const char* language : {"en", "de", "es", "fr", "it", "ja", "ko"}) {
      const std::string file = std::string(b.resources) + "/" + language + ".lproj/Localizable.strings";
      const auto strings = StringsOf(file);
      std::set<std::string> keys;
      for (const auto& [key, text] : strings) {
        keys.insert(key);
        EXPECT_FALSE(text.empty()) << file << " " << key;
        // A key listed in keys but not in translated, such as MHPtext6, may read the same as the
        // English.
        if (std::string(language) != "en" && b.translated.count(key)) {
          // A const map has no operator[], hence the lookup by count and at.
          EXPECT_NE(text, english.count(key) ? english.at(key) : "") << file << " " << key;
        }
      }
      // Comparing whole sets catches a stray key as well as a missing one.
      EXPECT_EQ(keys, b.keys) << file;
      // The file a person with that language gets is this one.
      EXPECT_EQ(pl::LocalizedResourcePath(b.resources, "Localizable.strings", {language}), file);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Set before wxEntryStart, which would otherwise look for an application class registered by a
  // macro. wxEntryCleanup deletes this object.
  wxApp::SetInstance(new wxApp);
  if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) return 2;
  // The page's texts follow the system language: these tests read the English ones unless they
  // choose another.
  UseLanguage("en_US.UTF-8");
  // Assertions fail the test and messages go to its output: nothing waits for a person.
  wxSetAssertHandler([](const wxString& file, int line, const wxString& func, const wxString& cond,
                        const wxString& msg) {
    // This failure is not fatal, so the test runs on and can report more.
    ADD_FAILURE() << "toolkit assertion " << cond.utf8_str() << " in " << func.utf8_str() << " ("
                  << file.utf8_str() << ":" << line << "): " << msg.utf8_str();
  });
  // SetActiveTarget hands back the previous target, which then belongs to the caller.
  delete wxLog::SetActiveTarget(new wxLogStderr);
  // wxImage starts out knowing only BMP. Without the PNG handler the huge icon could be refused
  // for its format instead of its declared size.
  wxInitAllImageHandlers();
  // The result is kept so that the toolkit can be shut down before the process returns it.
  const int rc = RUN_ALL_TESTS();
  wxTheApp->OnExit();
  wxEntryCleanup();
  return rc;
}
