// Quick-save slot files and operations in a private home: where the files live and how they are
// seeded, their keys, the slot count, the naming loop, the default row's "Reset", a slot that
// reproduces a filter's image through a run, and damaged or hostile files.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include <wx/dcmemory.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/sstream.h>

#include "DialogMessages.h"
#include "DynamicParametersHostIPM.h"
#include "FoldPanel.h"
#include "IPMFilterRegistry.h"
#include "KitTestSupport.h"
#include "PhotoRender.h"
#include "QuickSaveSlotPanel.h"
#include "QuickSaveSlots.h"

namespace {

std::string ReadFile(const wxString& path) {
  std::ifstream in(path.utf8_string(), std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFile(const wxString& path, const std::string& bytes) {
  std::ofstream(path.utf8_string(), std::ios::binary) << bytes;
}

// A private home and plug-in folder, the slot row, a store and the dialog's side of the slots.
class Slots : public kittest::KitTest {
 protected:
  void SetUp() override {
    kittest::KitTest::SetUp();
    char pattern[] = "/tmp/tav-qss-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(pattern));
    root = pattern;
    setenv("HOME", (root + "/home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root + "/home/.config").c_str(), 1);
    setenv("XDG_DATA_HOME", (root + "/home/.local/share").c_str(), 1);
    plugins = wxString::FromUTF8(root + "/plugins");
    wxFileName::Mkdir(plugins + "/config", wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    dataFolder = quicksave::DefaultDataFolder();

    slotPanel = new QuickSaveSlotPanel(panel(), wxID_ANY, 4, true, wxDefaultPosition, wxDefaultSize, 0,
                                       "QuickSaveSlotPanel", true, "Default", "Available", "Set");
    dialogmsg::SetBoxFunction([this](wxWindow*, const wxString& title, const wxString& message, int style) {
      boxes.push_back(title + "|" + message + "|" + wxString::Format("%d", style));
      return dialogmsg::kOK;
    });
    MakeSlots();
  }
  void TearDown() override {
    dialogmsg::SetBoxFunction(nullptr);
    slots.reset();
    registry.reset();
    std::system(("chmod -R u+w '" + root + "' 2>/dev/null; rm -rf '" + root + "'").c_str());
    kittest::KitTest::TearDown();
  }

  void MakeSlots() {
    QuickSaveSlots::Context c;
    c.parent = panel();
    c.panel = slotPanel;
    c.store = &store;
    c.registry = registry.get();
    c.dataFolder = dataFolder;
    c.pluginFolder = plugins;
    c.selectedFilter = [this] { return filterId; };
    c.refreshPreviews = [this] { ++refreshes; };
    slots = std::make_unique<QuickSaveSlots>(c);
    slots->SetAskText([this](wxWindow*, const wxString& title, const wxString&, wxString& text) {
      prefills.push_back(text);
      EXPECT_EQ("Quick Save Slot", title);
      if (prompts.empty()) return int(dialogmsg::kCancel);
      const auto answer = prompts.front();
      prompts.erase(prompts.begin());
      text = answer.second;
      return answer.first;
    });
  }

  std::unique_ptr<wxFileConfig> Reopen(const wxString& file) {
    return std::make_unique<wxFileConfig>("", "", file, "", wxCONFIG_USE_LOCAL_FILE);
  }
  wxString UserFile(const char* shortName) const { return dataFolder + "/" + shortName + ".qss"; }

  std::string root;
  wxString plugins, dataFolder;
  wxString filterId = "lup3::Vignette";
  DynamicParametersHostIPM store;
  std::unique_ptr<IPMFilterRegistry> registry;
  QuickSaveSlotPanel* slotPanel = nullptr;
  std::unique_ptr<QuickSaveSlots> slots;
  std::vector<std::pair<int, wxString>> prompts;  // each prompt's result and text
  std::vector<wxString> prefills;
  std::vector<wxString> boxes;
  int refreshes = 0;
};

TEST(SlotNaming, ShortNameAndSlotCount) {
  EXPECT_EQ("Vignette", quicksave::ShortName("lup3::Vignette"));
  EXPECT_EQ("Plain", quicksave::ShortName("Plain"));
  EXPECT_EQ("", quicksave::ShortName("lup3::"));
  const std::pair<long, int> counts[] = {{0, 1}, {-3, 1}, {1, 1}, {7, 7}, {100, 100}, {101, 100}, {250, 100}};
  for (const auto& c : counts) EXPECT_EQ(c.second, quicksave::ClampSlotCount(c.first)) << c.first;
  wxStringInputStream empty{wxString()};
  wxFileConfig prefs(empty);
  EXPECT_EQ(4, quicksave::ReadSlotCount(&prefs));
  EXPECT_EQ(4, quicksave::ReadSlotCount(nullptr));
  prefs.Write("QuickSaveSlotCount", 250L);
  EXPECT_EQ(100, quicksave::ReadSlotCount(&prefs));
  prefs.Write("QuickSaveSlotCount", -2L);
  EXPECT_EQ(1, quicksave::ReadSlotCount(&prefs));
}

TEST_F(Slots, ControlColumnGetsTheRowWithItsCountTextsAndSectionState) {
  EXPECT_EQ(275, quicksave::FilterPanelMinWidth("ja"));
  EXPECT_EQ(275, quicksave::FilterPanelMinWidth("fr"));
  EXPECT_EQ(275, quicksave::FilterPanelMinWidth("it"));
  EXPECT_EQ(225, quicksave::FilterPanelMinWidth("en"));
  EXPECT_EQ(225, quicksave::FilterPanelMinWidth("de"));

  wxStringInputStream empty{wxString()};
  wxFileConfig prefs(empty);
  prefs.Write("QuickSaveSlotCount", 250L);
  auto* column = new FoldPanel(panel(), 0, false);
  QuickSaveSlotPanel* row = quicksave::CreateSlotRow(panel(), &prefs);
  EXPECT_EQ(100, row->GetSlotCount());
  EXPECT_EQ("QuickSaveSlotPanel", row->GetName());
  EXPECT_NE(slotPanel->GetId(), row->GetId());
  EXPECT_FALSE(row->IsValidName("Default", 1));
  EXPECT_FALSE(row->IsValidName("Available", 1));
  quicksave::AddSlotSection(column, row, &prefs);
  EXPECT_FALSE(column->IsSectionExpanded(row)) << "ShowQSS missing: closed";

  prefs.Write("ShowQSS", 1L);
  prefs.DeleteEntry("QuickSaveSlotCount");
  QuickSaveSlotPanel* second = quicksave::CreateSlotRow(panel(), &prefs);
  EXPECT_EQ(4, second->GetSlotCount());
  EXPECT_EQ(wxSize(200, 75), second->GetBestSize());
  quicksave::AddSlotSection(column, second, &prefs);
  EXPECT_TRUE(column->IsSectionExpanded(second));
}

TEST_F(Slots, FileLivesInTheDataFolderAndIsSeededOnceFromTheConfigFolder) {
  EXPECT_EQ(wxString::FromUTF8(root + "/home/.local/share/Tav Software/LUP3"), dataFolder);
  WriteFile(plugins + "/config/Vignette.qss", "__SLOTNAME1=Shipped\n");
  slots->LoadSlotNames();
  EXPECT_EQ("__SLOTNAME1=Shipped\n", ReadFile(UserFile("Vignette")));
  EXPECT_EQ("Shipped", slotPanel->GetSlotName(1));
  EXPECT_EQ("", slotPanel->GetSlotName(2));
  EXPECT_EQ(-1, slotPanel->GetCurrentSlot());

  // The user's file is never overwritten by the seed.
  WriteFile(UserFile("Vignette"), "__SLOTNAME1=Mine\n");
  WriteFile(plugins + "/config/Vignette.qss", "__SLOTNAME1=Newer\n");
  slots->LoadSlotNames();
  EXPECT_EQ("Mine", slotPanel->GetSlotName(1));

  // Without a seed the file starts empty; the first store creates it.
  filterId = "lup3::Foliage";
  slots->LoadSlotNames();
  EXPECT_EQ("", slotPanel->GetSlotName(1));
}

TEST_F(Slots, StoringWritesTheNameAndEveryParameterOfTheFilterUnderTheSlotsKeys) {
  store.SetInt("lup3::Vignette.popup", 2, false);
  store.SetDouble("lup3::Vignette.radius", 0.25, false);
  store.SetInt("lup3::Vignette.SliderBaseEffect", 80, false);
  store.SetInt("lup3::Vignette.ControlPointCount", 1, false);
  store.SetInt("lup3::Foliage.slider1val", 5, false);
  prompts = {{dialogmsg::kOK, "Soft"}};
  slots->SaveSlot(2);
  EXPECT_EQ("Soft", slotPanel->GetSlotName(2));
  EXPECT_EQ(2, slotPanel->GetCurrentSlot());
  ASSERT_EQ(1u, prefills.size());
  EXPECT_EQ("", prefills[0]);

  const std::string text = ReadFile(UserFile("Vignette"));
  EXPECT_NE(std::string::npos, text.find("__SLOTNAME2=Soft\n")) << text;
  EXPECT_NE(std::string::npos, text.find("lup3\\:\\:Vignette\\[2\\].lup3\\:\\:Vignette.popup=2\n")) << text;
  std::unique_ptr<wxFileConfig> file = Reopen(UserFile("Vignette"));
  EXPECT_EQ("0.25", file->Read("lup3::Vignette[2].lup3::Vignette.radius", ""));
  EXPECT_FALSE(file->HasEntry("lup3::Vignette[2].lup3::Vignette.SliderBaseEffect"));
  EXPECT_FALSE(file->HasEntry("lup3::Vignette[2].lup3::Vignette.ControlPointCount"));
  EXPECT_FALSE(file->HasEntry("lup3::Vignette[2].lup3::Foliage.slider1val"));
  EXPECT_EQ(3u, file->GetNumberOfEntries());

  // A later load of the names shows it; using it puts the values back and refreshes.
  slotPanel->SetSlotName(2, "");
  slots->LoadSlotNames();
  EXPECT_EQ("Soft", slotPanel->GetSlotName(2));
  store.SetInt("lup3::Vignette.popup", 0, false);
  store.SetDouble("lup3::Vignette.radius", 0.9, false);
  slots->UseSlot(2);
  EXPECT_EQ(2, store.GetIntValue("lup3::Vignette.popup"));
  EXPECT_DOUBLE_EQ(0.25, store.GetDoubleValue("lup3::Vignette.radius"));
  EXPECT_EQ(1, refreshes);
}

TEST_F(Slots, RefusedNamesAreReportedAndThePromptReturnsWithTheSlotsName) {
  slotPanel->SetSlotName(1, "Soft");
  slotPanel->SetSlotName(2, "Warm");
  prompts = {{dialogmsg::kOK, "Default"}, {dialogmsg::kOK, "Available"}, {dialogmsg::kOK, "Soft"},
             {dialogmsg::kOK, "Warm"}};
  slots->SaveSlot(2);
  ASSERT_EQ(4u, prefills.size());
  for (const wxString& p : prefills) EXPECT_EQ("Warm", p);
  ASSERT_EQ(3u, boxes.size());
  EXPECT_EQ("Error|'Default' is not a valid name.|0", boxes[0]);
  EXPECT_EQ("Error|'Available' is not a valid name.|0", boxes[1]);
  EXPECT_EQ("Error|'Soft' is not a valid name.|0", boxes[2]);
  EXPECT_EQ("Warm", slotPanel->GetSlotName(2)) << "its own name is accepted";
  EXPECT_TRUE(wxFileExists(UserFile("Vignette")));

  // A name with format characters is shown as typed.
  prompts = {{dialogmsg::kOK, "Soft %s %d"}, {dialogmsg::kCancel, ""}};
  slotPanel->SetSlotName(3, "Soft %s %d");
  slots->SaveSlot(1);
  EXPECT_EQ("Error|'Soft %s %d' is not a valid name.|0", boxes.back());
}

TEST_F(Slots, EmptyNameIsRefusedWhileAnotherSlotIsEmptyAndOtherwiseStoresNothing) {
  slotPanel->SetSlotName(1, "One");
  prompts = {{dialogmsg::kOK, ""}, {dialogmsg::kCancel, ""}};
  slots->SaveSlot(1);
  ASSERT_EQ(1u, boxes.size());
  EXPECT_EQ("Error|'' is not a valid name.|0", boxes[0]);
  EXPECT_EQ("One", slotPanel->GetSlotName(1));

  for (int n = 2; n <= 4; ++n) slotPanel->SetSlotName(n, wxString::Format("S%d", n));
  prompts = {{dialogmsg::kOK, ""}};
  slots->SaveSlot(1);
  EXPECT_EQ(1u, boxes.size());
  EXPECT_EQ("One", slotPanel->GetSlotName(1));
  EXPECT_FALSE(wxFileExists(UserFile("Vignette"))) << "nothing stored, no file made";
}

TEST_F(Slots, OnlyOkIsConsentCancelAndEscapeLeaveEverything) {
  slotPanel->SetCurrentSlot(3);
  for (int refusal : {int(dialogmsg::kCancel), int(dialogmsg::kNo), -1}) {
    prompts = {{refusal, "Typed"}};
    slots->SaveSlot(1);
    EXPECT_EQ(3, slotPanel->GetCurrentSlot()) << refusal;
    EXPECT_EQ("", slotPanel->GetSlotName(1)) << refusal;
  }
  EXPECT_FALSE(wxFileExists(UserFile("Vignette")));
  // The kit's text box answers Yes for its OK button.
  prompts = {{dialogmsg::kYes, "Typed"}};
  slots->SaveSlot(1);
  EXPECT_EQ("Typed", slotPanel->GetSlotName(1));
}

TEST_F(Slots, RequestsAreRoutedByTheirExactText) {
  prompts = {{dialogmsg::kOK, "A"}};
  wxCommandEvent set(wxEVT_COMMAND_ENTER, slotPanel->GetId());
  set.SetString("QSS_SetCustomSlot");
  set.SetInt(1);
  EXPECT_TRUE(slots->HandleRequest(set));
  EXPECT_EQ("A", slotPanel->GetSlotName(1));
  wxCommandEvent use(wxEVT_COMMAND_ENTER, slotPanel->GetId());
  use.SetString("QSS_UseCustomSlot");
  use.SetInt(1);
  EXPECT_TRUE(slots->HandleRequest(use));
  EXPECT_EQ(1, refreshes);
  wxCommandEvent other(wxEVT_COMMAND_ENTER, slotPanel->GetId());
  other.SetString("qss_usecustomslot");
  EXPECT_FALSE(slots->HandleRequest(other));
  EXPECT_EQ(1, refreshes);
}

// The filter's settings through a slot: a run with the stored slot's settings gives the image the
// settings gave when they were stored; the default row gives the defaults back without a file.
TEST_F(Slots, SlotReproducesTheFiltersImageThroughARunAndTheDefaultRowResets) {
  const tavSize size{48, 32};
  const tavRect rect{0, 0, 48, 32};
  registry = std::make_unique<IPMFilterRegistry>(nullptr, &store, &size, &rect, 3);
  ASSERT_EQ(0, registry->Load("", true));
  filterId = "lup3::Foliage";
  MakeSlots();
  _ipmEntryInstance* entry = registry->GetFilterInstance(filterId);
  ASSERT_TRUE(entry);

  pointtest::Planes src(48, 32, 1);
  for (int k = 0; k < 3; ++k)
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 48; ++x) src.Set(k, x, y, uint32_t((x * 5 + y * 3 + k * 60) % 256));
  auto render = [&] {
    auto dst = std::make_unique<pointtest::Planes>(48, 32, 1);
    pointtest::Render(entry, src, *dst, 16);
    return dst;
  };

  slots->UseSlot(0);  // the defaults
  EXPECT_FALSE(wxDirExists(dataFolder)) << "the default row opens no file";
  const long defaultAmount = store.GetIntValue("lup3::Foliage.slider1val");
  auto defaults = render();

  store.SetInt("lup3::Foliage.slider1val", defaultAmount == 100 ? 20 : 100, false);
  auto stored = render();
  ASSERT_GT(pointtest::MaxLevelDifference(*defaults, *stored), 0) << "the setting shows in the image";
  prompts = {{dialogmsg::kOK, "Lush"}};
  slots->SaveSlot(3);

  slots->UseSlot(0);
  EXPECT_EQ(defaultAmount, store.GetIntValue("lup3::Foliage.slider1val"));
  EXPECT_EQ(0, pointtest::MaxLevelDifference(*defaults, *render()));

  // A new dialog: the names are read again and the slot gives the stored image back.
  slotPanel->SetSlotName(3, "");
  slots->LoadSlotNames();
  EXPECT_EQ("Lush", slotPanel->GetSlotName(3));
  slots->UseSlot(3);
  EXPECT_EQ(0, pointtest::MaxLevelDifference(*stored, *render()));
  EXPECT_EQ(3, refreshes);
}

TEST_F(Slots, DamagedOrHandEditedFileLoadsWhatItCan) {
  wxFileName::Mkdir(dataFolder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
  std::string bytes =
      "garbage line without equals\n"
      "[unterminated group\n"
      "__SLOTNAME1=Good\n"
      "__SLOTNAME2=$HOME and ${HOME}\n"
      "=no key\n"
      "  =indented no key\n"
      "\\ =escaped blank key\n"
      "[]\n"
      "/=root slash\n"
      "a/=empty last\n"
      "[/]\n"
      "x=1\n"
      "lup3\\:\\:Vignette\\[1\\].lup3\\:\\:Vignette.popup=abc\n"
      "lup3\\:\\:Vignette\\[1\\].lup3\\:\\:Vignette.radius=0.5\n"
      "lup3\\:\\:Vignette\\[1\\].lup3\\:\\:Vignette.Center=(1,\n"
      "lup3\\:\\:Vignette\\[1\\].lup3\\:\\:Vignette.ControlPoint[0].pos=(1,1)\n";
  bytes += "\xff\xfe\x80 binary\n";  // not UTF-8: read as the toolkit's 8-bit fallback
  bytes += "__SLOTNAME3=" + std::string(200000, 'x') + "\n";
  bytes += "[Group]\n__SLOTNAME4=InAGroup\n";
  WriteFile(UserFile("Vignette"), bytes);
  store.SetInt("lup3::Vignette.popup", 7, false);
  store.SetDouble("lup3::Vignette.radius", 0.1, false);
  store.SetPoint("lup3::Vignette.Center", wxPoint(3, 4), false);

  slots->LoadSlotNames();
  EXPECT_EQ("Good", slotPanel->GetSlotName(1));
  EXPECT_EQ("$HOME and ${HOME}", slotPanel->GetSlotName(2)) << "names are not expanded";
  EXPECT_EQ(200000u, slotPanel->GetSlotName(3).length());
  EXPECT_EQ("", slotPanel->GetSlotName(4)) << "only the file's root entries are slot names";
  // The row still paints a name of any length.
  {
    wxBitmap canvas(200, 75, 24);
    wxMemoryDC dc(canvas);
    slotPanel->SetSize(200, 75);
    slotPanel->PaintTo(dc);
  }

  slots->UseSlot(1);
  EXPECT_DOUBLE_EQ(0.5, store.GetDoubleValue("lup3::Vignette.radius"));
  EXPECT_EQ(7, store.GetIntValue("lup3::Vignette.popup")) << "a text that is no number changes nothing";
  EXPECT_EQ(wxPoint(3, 4), store.GetPointValue("lup3::Vignette.Center"));
  EXPECT_EQ(nullptr, store.GetParam("lup3::Vignette.ControlPoint[0].pos"));
  EXPECT_EQ(1, refreshes);
  // Reading changed nothing in the file.
  EXPECT_EQ(bytes, ReadFile(UserFile("Vignette")));

  // Storing another slot keeps everything that could be read.
  prompts = {{dialogmsg::kOK, "New"}};
  slots->SaveSlot(4);
  std::unique_ptr<wxFileConfig> file = Reopen(UserFile("Vignette"));
  EXPECT_EQ("Good", file->Read("__SLOTNAME1", ""));
  EXPECT_EQ(200000u, file->Read("__SLOTNAME3", "").length());
  EXPECT_EQ("New", file->Read("__SLOTNAME4", ""));
  EXPECT_EQ("0.5", file->Read("lup3::Vignette[1].lup3::Vignette.radius", ""));
  EXPECT_EQ("0.5", file->Read("lup3::Vignette[4].lup3::Vignette.radius", ""));
  file.reset();

  // A file that is no text (a NUL byte, or bytes its UTF-8 mark denies) is not read and is never
  // replaced: the row shows no names, and storing reports that nothing was written.
  for (const std::string& notText : {std::string("__SLOTNAME1=Good\n\0\n", 19), std::string("\xef\xbb\xbf__SLOTNAME1=\xff\n")}) {
    WriteFile(UserFile("Vignette"), notText);
    slots->LoadSlotNames();
    EXPECT_EQ("", slotPanel->GetSlotName(1));
    boxes.clear();
    prompts = {{dialogmsg::kOK, "Other"}};
    slots->SaveSlot(2);
    EXPECT_EQ(1u, boxes.size());
    EXPECT_EQ(notText, ReadFile(UserFile("Vignette")));
  }
}

// A slot file can hold any number: what it sets for a slider is held to the slider's range on the
// filter's panel (Vignette: slider1val 0..200, slider2val..slider4val 0..100), a list's index
// (popup, one of four items) is kept as stored, a number that is no setting (NaN, infinity, a size
// beyond any int) leaves the value, and values inside their ranges read exactly as written.
TEST_F(Slots, HostileSlotValuesEndInTheirPanelRanges) {
  const tavSize size{48, 32};
  const tavRect rect{0, 0, 48, 32};
  registry = std::make_unique<IPMFilterRegistry>(nullptr, &store, &size, &rect, 3);
  ASSERT_EQ(0, registry->Load("", true));
  MakeSlots();
  const struct {
    const char* name;
    const char* text;
    long expected;
  } kInts[] = {
      {"popup", "-2147483648", -2147483648L}, {"slider1val", "2147483647", 200}, {"slider2val", "-1", 0},
      {"slider3val", "4294967397", 100},  // beyond 32 bits: the nearest 32-bit number, then held
      {"slider4val", "37", 37},
  };
  // Slot 2: beyond 32 bits a number stands for the nearest 32-bit one, not for its low 32 bits,
  // which could fall anywhere (4294967397 would give 101, inside slider1val's range; -4294967295
  // would give 1, an item of popup); beyond 64 bits it is no number and the value stays.
  const std::remove_reference_t<decltype(kInts[0])> kWide[] = {
      {"slider1val", "4294967397", 200},
      {"popup", "-4294967295", -2147483648L},
      {"slider2val", "9223372036854775807", 100},
      {"slider4val", "9223372036854775808", 37},
  };
  std::string bytes = "__SLOTNAME1=Hostile\n__SLOTNAME2=Wide\n";
  for (const auto& c : kInts) bytes += std::string("lup3\\:\\:Vignette\\[1\\].lup3\\:\\:Vignette.") + c.name + "=" + c.text + "\n";
  for (const auto& c : kWide) bytes += std::string("lup3\\:\\:Vignette\\[2\\].lup3\\:\\:Vignette.") + c.name + "=" + c.text + "\n";
  bytes += "lup3\\:\\:Vignette\\[1\\].lup3\\:\\:Vignette.radius=nan\n";
  bytes += "lup3\\:\\:Vignette\\[1\\].lup3\\:\\:Vignette.feather=-inf\n";
  bytes += "lup3\\:\\:Vignette\\[1\\].lup3\\:\\:Vignette.positionPicker=(1e308,5)\n";
  wxFileName::Mkdir(dataFolder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
  WriteFile(UserFile("Vignette"), bytes);
  for (const auto& c : kInts) store.SetInt(wxString("lup3::Vignette.") + c.name, 1, false);
  store.SetDouble("lup3::Vignette.radius", 0.25, false);
  store.SetDouble("lup3::Vignette.feather", 0.5, false);
  store.SetPoint("lup3::Vignette.positionPicker", wxPoint(3, 4), false);

  slots->UseSlot(1);
  for (const auto& c : kInts) EXPECT_EQ(c.expected, store.GetIntValue(wxString("lup3::Vignette.") + c.name)) << c.name;
  EXPECT_DOUBLE_EQ(0.25, store.GetDoubleValue("lup3::Vignette.radius"));
  EXPECT_DOUBLE_EQ(0.5, store.GetDoubleValue("lup3::Vignette.feather"));
  EXPECT_EQ(wxPoint(3, 4), store.GetPointValue("lup3::Vignette.positionPicker"));
  slots->UseSlot(2);
  for (const auto& c : kWide) EXPECT_EQ(c.expected, store.GetIntValue(wxString("lup3::Vignette.") + c.name)) << c.name;
  EXPECT_EQ(bytes, ReadFile(UserFile("Vignette"))) << "reading changes nothing in the file";
}

TEST_F(Slots, NoFileIsMadeOrWrittenOutsideTheSlotFolder) {
  const wxString outside = wxString::FromUTF8(root) + "/outside.qss";
  for (const char* id : {"lup3::../../../outside", "lup3::..", "lup3::", "a/b", "lup3::sub/../../x"}) {
    EXPECT_EQ(nullptr, quicksave::OpenSlotFile(id, dataFolder, plugins)) << id;
    filterId = id;
    prompts = {{dialogmsg::kOK, "Evil"}};
    slots->SaveSlot(1);
    slotPanel->SetSlotName(1, "");
  }
  EXPECT_FALSE(wxFileExists(outside));
  EXPECT_FALSE(wxFileExists(plugins + "/x.qss"));

  // A link at the slot file's place is not followed by the seed copy, and storing neither makes
  // the file it names nor replaces it: the link stays, and the store is reported as not written.
  WriteFile(plugins + "/config/Vignette.qss", "__SLOTNAME1=Seed\n");
  wxFileName::Mkdir(dataFolder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
  ASSERT_EQ(0, symlink((root + "/target.qss").c_str(), UserFile("Vignette").utf8_string().c_str()));
  filterId = "lup3::Vignette";
  store.SetInt("lup3::Vignette.popup", 1, false);
  prompts = {{dialogmsg::kOK, "Linked"}};
  slots->SaveSlot(1);
  EXPECT_FALSE(wxFileExists(wxString::FromUTF8(root + "/target.qss")));
  struct stat st{};
  ASSERT_EQ(0, lstat(UserFile("Vignette").utf8_string().c_str(), &st));
  EXPECT_TRUE(S_ISLNK(st.st_mode));
}

TEST_F(Slots, StoreThatCannotBeWrittenIsReportedAndTheRowKeepsItsOldName) {
  if (geteuid() == 0) {
    // Permissions do not stop root: a file in place of the folder does.
    wxFileName::Mkdir(wxFileName(dataFolder).GetPath(), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    WriteFile(dataFolder, "not a folder");
  } else {
    wxFileName::Mkdir(dataFolder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    chmod(dataFolder.utf8_string().c_str(), 0500);
  }
  slotPanel->SetSlotName(1, "Before");
  prompts = {{dialogmsg::kOK, "After"}};
  slots->SaveSlot(1);
  EXPECT_EQ("Before", slotPanel->GetSlotName(1));
  ASSERT_EQ(1u, boxes.size());
  EXPECT_TRUE(boxes[0].StartsWith("Error|The quick save slot could not be written")) << boxes[0];
  // Loading and using without a file: every name empty, nothing applied, the previews refreshed.
  slots->LoadSlotNames();
  EXPECT_EQ("", slotPanel->GetSlotName(1));
  slots->UseSlot(1);
  EXPECT_EQ(1, refreshes);
}

}  // namespace
