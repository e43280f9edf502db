// The settings dialog: the lists' mappings and OK's category swap as pure functions with their
// vectors; the built dialog's initial entries, Reset, OK, Cancel and Escape against a preferences
// file of its own; Escape and Return on an open list pressed on the keyboard.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <wx/config.h>
#include <wx/fileconf.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include "ComboBox.h"
#include "DialogTestSupport.h"
#include "KitFocus.h"
#include "KitTestSupport.h"
#include "RoundEdgeNotebook.h"
#include "SettingsDialog.h"
#include "Slider.h"
#include "TextCtrl.h"

namespace {

using namespace vuroziz;

wxArrayInt Order(const char* digits) {
  wxArrayInt order;
  for (const char* d = digits; *d; ++d) order.Add(*d - '0');
  return order;
}

TEST(SettingsMapping, StoredValuesChooseEntriesAndEntriesWriteValues) {
  const std::pair<long, int> zoom[] = {{-1, 3}, {1, 1}, {0, 0}, {2, 0}, {99, 0}};
  for (const auto& c : zoom) EXPECT_EQ(c.second, ZoomEntryFromPreference(c.first)) << c.first;
  const std::pair<long, int> preview[] = {{4, 3}, {6, 3}, {7, 2}, {8, 2}, {-1, 5}, {1, 0}, {5, 0}, {0, 0}};
  for (const auto& c : preview) EXPECT_EQ(c.second, PreviewEntryFromPreference(c.first)) << c.first;
  const std::pair<long, int> appearance[] = {{1, 1}, {2, 2}, {-1, 4}, {0, 0}, {3, 0}};
  for (const auto& c : appearance) EXPECT_EQ(c.second, AppearanceEntryFromPreference(c.first)) << c.first;

  const long zoomOut[] = {0, 1, 0, -1};
  for (int e = 0; e < 4; ++e) EXPECT_EQ(zoomOut[e], ZoomPreferenceFromEntry(e)) << e;
  const long previewOut[] = {1, 1, 8, 4, 1, -1};
  for (int e = 0; e < 6; ++e) EXPECT_EQ(previewOut[e], PreviewPreferenceFromEntry(e)) << e;
  const long appearanceOut[] = {0, 1, 2, 0, -1};
  for (int e = 0; e < 5; ++e) EXPECT_EQ(appearanceOut[e], AppearancePreferenceFromEntry(e)) << e;
  // A stored 6 reads as side-by-side and 7 as split; OK writes the list's own codes back.
  EXPECT_EQ(4, PreviewPreferenceFromEntry(PreviewEntryFromPreference(6)));
  EXPECT_EQ(8, PreviewPreferenceFromEntry(PreviewEntryFromPreference(7)));
}

TEST(SettingsMapping, EachCategoryChoiceSwapsIntoItsPositionInTurn) {
  struct Case {
    const char* order;
    std::vector<int> chosen;
    const char* want;
  } cases[] = {
      {"0123456", {2, 1, 0, 3}, "2103456"},  // first list Landscape, third Traditional
      {"0123456", {2, 1, 2, 3}, "0123456"},  // only the first changed: the third takes Landscape back
      {"0123456", {0, 0, 2, 3}, "1023456"},  // the first two both Traditional
      {"3102456", {3, 1, 0, 2}, "3102456"},  // nothing changed
      {"0123456", {-1, -1, -1, -1}, "0123456"},  // no choice keeps each position
      {"", {}, ""},
      {"0123", {3, 2, 1, 0}, "3210"},
  };
  for (const Case& c : cases) {
    wxArrayInt order = Order(c.order);
    EXPECT_EQ(c.want, ApplyCategoryChoices(order, c.chosen)) << c.order;
    wxString digits;
    for (int v : order) digits << v;
    EXPECT_EQ(c.want, digits) << "the list is rewritten in place";
  }
}

TEST(SettingsMapping, CategoryNamesAreTranslated) {
  EXPECT_EQ("Traditional", CategoryName(0));
  EXPECT_EQ("Artistic", CategoryName(6));
  EXPECT_EQ("", CategoryName(7));
  EXPECT_EQ("", CategoryName(-1));
}

// The dialog over a preferences file of its own, made the toolkit's global configuration.
class Settings : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/tav-settings-XXXXXX";
    const int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    close(fd);
    path = name;
    Open();
  }
  void TearDown() override {
    delete wxConfigBase::Set(nullptr);
    std::remove(path.c_str());
  }
  void Open() { delete wxConfigBase::Set(new wxFileConfig("", "", path, "", wxCONFIG_USE_LOCAL_FILE)); }
  wxConfigBase& Prefs() { return *wxConfigBase::Get(false); }

  // Builds the dialog, runs act inside its modal loop, answers the modal result.
  int Run(wxArrayInt* order, bool layer, const std::function<void(SettingsDialog*)>& act) {
    auto* d = new SettingsDialog(nullptr, order, layer);
    const int result = dialogtest::RunModal(d, [&] { act(d); });
    d->Destroy();
    kittest::Pump();
    return result;
  }
  static void Press(SettingsDialog* d, int id) {
    wxCommandEvent click(wxEVT_COMMAND_BUTTON_CLICKED, id);
    click.SetEventObject(d);
    d->GetEventHandler()->ProcessEvent(click);
  }

  std::string path;
};

// Tab in the settings goes through the kit and stops only where the keyboard shows: its lists, check
// boxes, buttons and tabs stay out.
TEST_F(Settings, TabStopsOnlyWhereTheKeyboardShows) {
  wxArrayInt order = Order("3102456");
  auto* d = new SettingsDialog(nullptr, &order, true);
  EXPECT_TRUE(kitfocus::OwnsKeyboard(d));
  for (wxWindow* stop : kitfocus::Stops(d))
    EXPECT_TRUE(dynamic_cast<Slider*>(stop) || dynamic_cast<TextCtrl*>(stop))
        << "Tab stops on " << stop->GetName() << " (" << wxString(stop->GetClassInfo()->GetClassName())
        << "), which shows nothing";
  d->Destroy();
  kittest::Pump();
}

TEST_F(Settings, StoredDefaultsChooseTheInitialEntries) {
  Prefs().Write("ZoomDefault", 1L);
  Prefs().Write("PreviewModeDefault", 6L);
  Prefs().Write("AppearanceDefault", 2L);
  Prefs().Write("Layer", 0L);
  wxArrayInt order = Order("3102456");
  auto* d = new SettingsDialog(nullptr, &order, true);
  EXPECT_EQ(1, d->GetZoomChoice()->GetSelection());
  EXPECT_EQ(3, d->GetPreviewChoice()->GetSelection());
  EXPECT_EQ("Side-by-side preview", d->GetPreviewChoice()->wxItemContainerImmutable::GetStringSelection());
  EXPECT_EQ(2, d->GetAppearanceChoice()->GetSelection());
  EXPECT_EQ(0, d->GetLayerChoice()->GetSelection());
  ASSERT_EQ(4, d->GetCategoryChoiceCount());
  EXPECT_EQ("Portrait", d->GetCategoryChoice(0)->wxItemContainerImmutable::GetStringSelection());
  EXPECT_EQ("Stylizing", d->GetCategoryChoice(1)->wxItemContainerImmutable::GetStringSelection());
  EXPECT_EQ("Traditional", d->GetCategoryChoice(2)->wxItemContainerImmutable::GetStringSelection());
  EXPECT_EQ("Landscape", d->GetCategoryChoice(3)->wxItemContainerImmutable::GetStringSelection());
  EXPECT_EQ(7u, d->GetCategoryChoice(0)->GetCount());
  EXPECT_GE(d->GetSize().x, 500);
  EXPECT_GE(d->GetSize().y, 550);
  d->Destroy();

  // Nothing stored: the last-setting entries and the separate layer.
  Prefs().DeleteAll();
  Prefs().Write("PreviewModeDefault", 7L);
  d = new SettingsDialog(nullptr, &order, true);
  EXPECT_EQ(3, d->GetZoomChoice()->GetSelection());
  EXPECT_EQ("Split preview", d->GetPreviewChoice()->wxItemContainerImmutable::GetStringSelection());
  EXPECT_EQ(4, d->GetAppearanceChoice()->GetSelection());
  EXPECT_EQ(1, d->GetLayerChoice()->GetSelection());
  d->Destroy();
  kittest::Pump();
}

TEST_F(Settings, OkWritesTheListsCodesNotTheValuesRead) {
  Prefs().Write("PreviewModeDefault", 6L);
  Prefs().Write("ZoomDefault", 5L);
  wxArrayInt order = Order("0123456");
  const int result = Run(&order, true, [](SettingsDialog* d) {
    d->GetCategoryChoice(0)->SetSelection(2);  // Landscape
    d->GetCategoryChoice(2)->SetSelection(0);  // Traditional
    Press(d, wxID_OK);
  });
  EXPECT_EQ(5100, result);
  EXPECT_EQ(4, Prefs().ReadLong("PreviewModeDefault", 0));
  EXPECT_EQ(0, Prefs().ReadLong("ZoomDefault", 9));
  EXPECT_EQ(-1, Prefs().ReadLong("AppearanceDefault", 9));
  EXPECT_EQ(1, Prefs().ReadLong("Layer", 9));
  EXPECT_EQ("2103456", Prefs().Read("CategoryTabs", ""));
  EXPECT_EQ(2, order[0]);
  EXPECT_FALSE(Prefs().HasEntry("ShowWarningDelCP")) << "the warnings only after Reset";
  // Flushed: a fresh reader of the file sees it.
  wxFileConfig again("", "", path, "", wxCONFIG_USE_LOCAL_FILE);
  EXPECT_EQ("2103456", again.Read("CategoryTabs", ""));
}

TEST_F(Settings, ResetThenOkSwitchesTheWarningsOnAndTheDefaultsToLastUsed) {
  Prefs().Write("ZoomDefault", 1L);
  Prefs().Write("ShowWarningDelCP", false);
  Prefs().Write("Layer", 0L);
  wxArrayInt order = Order("0123456");
  EXPECT_EQ(5100, Run(&order, true, [](SettingsDialog* d) {
              Press(d, SettingsDialog::kResetId);
              EXPECT_TRUE(d->IsResettingWarnings());
              Press(d, wxID_OK);
            }));
  EXPECT_EQ(-1, Prefs().ReadLong("ZoomDefault", 0));
  EXPECT_EQ(-1, Prefs().ReadLong("PreviewModeDefault", 0));
  EXPECT_EQ(-1, Prefs().ReadLong("AppearanceDefault", 0));
  EXPECT_EQ(1, Prefs().ReadLong("Layer", 0));
  for (const char* key : {"showWarningSmartObject", "ShowWarningDelCP", "ShowWarningResetCP",
                          "ShowWarningCloseModified", "ShowWarningCloseModifiedResult"})
    EXPECT_TRUE(Prefs().ReadBool(key, false)) << key;
  EXPECT_EQ("0123456", Prefs().Read("CategoryTabs", "")) << "Reset leaves the categories";
}

TEST_F(Settings, ResetThenCancelOrEscapeWritesNothing) {
  Prefs().Write("ZoomDefault", 1L);
  Prefs().Flush();
  const std::string before = [&] {
    wxFileConfig f("", "", path, "", wxCONFIG_USE_LOCAL_FILE);
    return f.Read("ZoomDefault", "").utf8_string();
  }();
  wxArrayInt order = Order("0123456");
  EXPECT_EQ(5101, Run(&order, true, [](SettingsDialog* d) {
              Press(d, SettingsDialog::kResetId);
              Press(d, wxID_CANCEL);
            }));
  EXPECT_EQ(5101, Run(&order, true, [](SettingsDialog* d) {
              Press(d, SettingsDialog::kResetId);
              wxKeyEvent key(wxEVT_CHAR_HOOK);
              key.m_keyCode = WXK_ESCAPE;
              key.SetEventObject(d);
              d->GetEventHandler()->ProcessEvent(key);
            }));
  EXPECT_EQ(1, Prefs().ReadLong("ZoomDefault", 0));
  EXPECT_FALSE(Prefs().HasEntry("CategoryTabs"));
  EXPECT_FALSE(Prefs().HasEntry("ShowWarningDelCP"));
  EXPECT_EQ("1", before);
  // The next opening shows the stored values again.
  auto* d = new SettingsDialog(nullptr, &order, true);
  EXPECT_EQ(1, d->GetZoomChoice()->GetSelection());
  d->Destroy();
  kittest::Pump();
}

TEST_F(Settings, WithoutLayerTheListIsDisabledAndLayerNeverWritten) {
  Prefs().Write("Layer", 1L);
  wxArrayInt order = Order("0123456");
  EXPECT_EQ(5100, Run(&order, false, [](SettingsDialog* d) {
              EXPECT_FALSE(d->GetLayerChoice()->IsEnabled());
              EXPECT_EQ(0, d->GetLayerChoice()->GetSelection());
              Press(d, SettingsDialog::kResetId);
              Press(d, wxID_OK);
            }));
  Prefs().DeleteEntry("Layer");
  EXPECT_EQ(5100, Run(&order, false, [](SettingsDialog* d) { Press(d, wxID_OK); }));
  EXPECT_FALSE(Prefs().HasEntry("Layer"));
}

TEST_F(Settings, EmptyOrderHasNoCategoryPageAndWritesAnEmptyText) {
  wxArrayInt order;
  EXPECT_EQ(5100, Run(&order, true, [](SettingsDialog* d) {
              EXPECT_EQ(0, d->GetCategoryChoiceCount());
              EXPECT_EQ(nullptr, d->GetCategoryChoice(0));
              Press(d, wxID_OK);
            }));
  EXPECT_TRUE(Prefs().HasEntry("CategoryTabs"));
  EXPECT_EQ("", Prefs().Read("CategoryTabs", "x"));
}

TEST_F(Settings, DamagedOrderStaysAPermutationOfItsNumbers) {
  wxArrayInt order = Order("0929");  // numbers outside 0 to 6 and a repeat
  EXPECT_EQ(5100, Run(&order, true, [](SettingsDialog* d) {
              ASSERT_EQ(4, d->GetCategoryChoiceCount());
              EXPECT_EQ(wxNOT_FOUND, d->GetCategoryChoice(1)->GetSelection());
              d->GetCategoryChoice(0)->SetSelection(1);  // entry 1 is category 2
              d->GetCategoryChoice(2)->SetSelection(0);  // category 0
              Press(d, wxID_OK);
            }));
  EXPECT_EQ("2909", Prefs().Read("CategoryTabs", ""));
}

// Pumps until done holds; the bound only keeps a broken run from hanging.
bool WaitFor(const std::function<bool()>& done) {
  for (int i = 0; i < 3000 && !done(); ++i) {
    kittest::Pump();
    wxMilliSleep(10);
  }
  return done();
}

template <class T>
T* FindBelow(wxWindow* root) {
  for (wxWindow* child : root->GetChildren()) {
    if (auto* found = dynamic_cast<T*>(child)) return found;
    if (T* found = FindBelow<T>(child)) return found;
  }
  return nullptr;
}

// The lists wear the light face of the settings pages, and a list is as wide as its widest entry
// whichever entry it shows, so the category lists (identical entries) line up.
TEST_F(Settings, ListsWearTheLightFaceAndAreAsWideAsTheirWidestEntry) {
  wxArrayInt order = Order("3102456");
  auto* d = new SettingsDialog(nullptr, &order, true);
  ASSERT_EQ(4, d->GetCategoryChoiceCount());
  std::vector<ComboBox*> lists = {d->GetZoomChoice(), d->GetPreviewChoice(), d->GetAppearanceChoice(),
                                  d->GetLayerChoice()};
  for (int i = 0; i < 4; ++i) lists.push_back(d->GetCategoryChoice(i));
  for (ComboBox* list : lists) {
    ASSERT_NE(nullptr, list);
    SCOPED_TRACE(list->wxItemContainerImmutable::GetStringSelection().utf8_string());
    EXPECT_EQ(1, list->GetLook());
    EXPECT_EQ(wxColour(233, 233, 233), list->GetLookColour(0));
    // Widest entry + normal right cap + 18, as GetWidestItemWidth measures it.
    EXPECT_EQ(list->GetWidestItemWidth(), list->GetBestSize().x);
    const int before = list->GetBestSize().x;
    list->SetSelection(int(list->GetCount()) - 1);
    list->InvalidateBestSize();
    EXPECT_EQ(before, list->GetBestSize().x);
  }
  const int width = d->GetCategoryChoice(0)->GetSize().x;
  for (int i = 1; i < 4; ++i) EXPECT_EQ(width, d->GetCategoryChoice(i)->GetSize().x) << "category list " << i;
  d->Destroy();
  kittest::Pump();
}

// Every list of both pages, opened with the pointer; the keyboard moves the highlight one row, then
// Escape closes the list and keeps its committed item, or Return commits the highlighted row. The
// window stays open throughout and its OK writes what the lists show then.
TEST_F(Settings, EscapeOrReturnOnAnOpenListActsOnTheListOnlyAfterTheHighlightMoved) {
  Prefs().Write("ZoomDefault", 1L);
  Prefs().Write("Layer", 0L);
  wxArrayInt order = Order("0123456");
  std::vector<std::string> wrong;
  int zoom = -1, layer = -1, category = -1;
  const int result = Run(&order, true, [&](SettingsDialog* d) {
    d->Raise();
    ASSERT_TRUE(WaitFor([d] { return d->IsShownOnScreen(); }));
    auto* book = FindBelow<RoundEdgeNotebookPanel>(d);
    ASSERT_NE(nullptr, book);
    const struct {
      int page;
      ComboBox* list;
      const char* name;
    } lists[] = {{0, d->GetZoomChoice(), "zoom"},          {0, d->GetPreviewChoice(), "preview"},
                 {0, d->GetAppearanceChoice(), "appearance"}, {0, d->GetLayerChoice(), "layer"},
                 {1, d->GetCategoryChoice(0), "category 1"},  {1, d->GetCategoryChoice(3), "category 4"}};
    const struct {
      int key;
      const char* name;
    } keys[] = {{WXK_ESCAPE, "Escape"}, {WXK_RETURN, "Return"}, {WXK_ESCAPE, "Escape again"}};
    wxUIActionSimulator sim;
    int clicks = 0;
    for (const auto& l : lists) {
      book->SetSelection(l.page);
      ASSERT_TRUE(WaitFor([&] { return l.list->IsShownOnScreen(); })) << l.name;
      for (const auto& k : keys) {
        const std::string what = std::string(l.name) + " " + k.name;
        const int committed = l.list->GetSelection();
        // The pointer comes from outside the list, and each click lands apart from the last, so that
        // no two make a double click.
        if (!kittest::MovePointer(d->ClientToScreen(wxPoint(5, 5)))) {
          wrong.push_back(what + ": the pointer did not come off the list");
          continue;
        }
        const wxSize face = l.list->GetClientSize();
        const wxPoint at((++clicks % 2) ? face.x / 4 : face.x * 3 / 4, face.y / 2);
        if (!kittest::SimulateClick(l.list, at, [&] { return l.list->IsPopupShown(); }) &&
            !WaitFor([&] { return l.list->IsPopupShown(); })) {
          wrong.push_back(what + ": the list did not open");
          continue;
        }
        const int before = l.list->HighlightedRow();
        sim.Char(committed + 1 < int(l.list->GetCount()) ? WXK_DOWN : WXK_UP);
        if (!WaitFor([&] { return l.list->HighlightedRow() != before; })) wrong.push_back(what + ": no highlight move");
        const int highlighted = l.list->HighlightedRow();
        sim.Char(k.key);
        if (!WaitFor([&] { return !l.list->IsPopupShown() || !d->IsModal(); }))
          wrong.push_back(what + ": the list stayed open");
        kittest::Pump();
        if (!d->IsModal()) {
          wrong.push_back(what + ": the window closed");
          return;
        }
        const int expected = k.key == WXK_ESCAPE ? committed : highlighted;
        if (l.list->GetSelection() != expected)
          wrong.push_back(what + ": shows " + std::to_string(l.list->GetSelection()) + ", not " +
                          std::to_string(expected));
        if (k.key == WXK_RETURN && highlighted == committed) wrong.push_back(what + ": the row picked was the committed one");
      }
    }
    zoom = d->GetZoomChoice()->GetSelection();
    layer = d->GetLayerChoice()->GetSelection();
    category = d->GetCategoryChoice(0)->GetSelection();
    Press(d, wxID_OK);
  });
  EXPECT_TRUE(wrong.empty()) << ::testing::PrintToString(wrong);
  EXPECT_EQ(5100, result);
  // The rows Return picked, written by OK: the changes outlived every Escape.
  // Zoom: from "Fit" over the separator to "Last used". Of the category lists, the fourth moved from
  // entry 3 to 4; the first one's pick is swapped back by the second list, which still shows its own.
  EXPECT_EQ(3, zoom);
  EXPECT_EQ(1, layer);
  EXPECT_EQ(1, category);
  EXPECT_EQ(-1, Prefs().ReadLong("ZoomDefault", 99));
  EXPECT_EQ(1, Prefs().ReadLong("Layer", 99));
  EXPECT_EQ("0124356", Prefs().Read("CategoryTabs", ""));
}

// A list of the window that was clicked keeps the keyboard after it closed: the window has no rule of
// its own for the arrows, so Down or Up opens the list again.
TEST_F(Settings, ArrowsOpenAListAgainAfterAClickAndEscape) {
  wxArrayInt order = Order("0123456");
  std::vector<std::string> wrong;
  const int result = Run(&order, true, [&](SettingsDialog* d) {
    d->Raise();
    ASSERT_TRUE(WaitFor([d] { return d->IsShownOnScreen(); }));
    auto* book = FindBelow<RoundEdgeNotebookPanel>(d);
    ASSERT_NE(nullptr, book);
    const struct {
      int page;
      ComboBox* list;
      const char* name;
      int arrow;
    } lists[] = {{0, d->GetZoomChoice(), "zoom", WXK_DOWN}, {1, d->GetCategoryChoice(0), "category 1", WXK_UP}};
    wxUIActionSimulator sim;
    int clicks = 0;
    for (const auto& l : lists) {
      book->SetSelection(l.page);
      ASSERT_TRUE(WaitFor([&] { return l.list->IsShownOnScreen(); })) << l.name;
      const int committed = l.list->GetSelection();
      const wxSize face = l.list->GetClientSize();
      const wxPoint at((++clicks % 2) ? face.x / 4 : face.x * 3 / 4, face.y / 2);
      l.list->AcceptNextClick();  // the press may come sooner after the last close than a person's
      if (!kittest::SimulateClick(l.list, at, [&] { return l.list->IsPopupShown(); })) {
        wrong.push_back(std::string(l.name) + ": the list did not open");
        continue;
      }
      sim.Char(WXK_ESCAPE);
      if (!WaitFor([&] { return !l.list->IsPopupShown(); })) wrong.push_back(std::string(l.name) + ": Escape");
      sim.Char(l.arrow);
      if (!WaitFor([&] { return l.list->IsPopupShown() || !d->IsModal(); }) || !d->IsModal())
        wrong.push_back(std::string(l.name) + ": the arrow opened nothing");
      sim.Char(WXK_ESCAPE);
      WaitFor([&] { return !l.list->IsPopupShown() || !d->IsModal(); });
      if (!d->IsModal()) {
        wrong.push_back(std::string(l.name) + ": the window closed");
        return;
      }
      if (l.list->GetSelection() != committed) wrong.push_back(std::string(l.name) + ": the committed item changed");
    }
    Press(d, wxID_CANCEL);
  });
  EXPECT_TRUE(wrong.empty()) << ::testing::PrintToString(wrong);
  EXPECT_EQ(wxID_CANCEL, result);
}

}  // namespace
