// The preview control panel against a configuration file in a temporary folder, a recording
// preview and a recording parent: what it reads and saves, what reaches the preview, and which
// events the parent gets.
#include <gtest/gtest.h>

#include <wx/config.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/fileconf.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/imagpng.h>
#include <wx/stattext.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BuiltInLocalization.h"
#include "CheckBox.h"
#include "ComboBox.h"
#include "KitPaintable.h"
#include "KitTestSupport.h"
#include "Localizer/Localizer.h"
#include "PreviewControlPanel.h"
#include "RadioButtonBar.h"
#include "ToolBarButton.h"

namespace {

using kittest::Seen;

class RecordingPreview : public PreviewPanelTarget {
 public:
  void SetViewLayout(int layout) override { calls.push_back("layout " + std::to_string(layout)); }
  void SetTool(int tool) override { calls.push_back("tool " + std::to_string(tool)); }
  void SetAppearance(int appearance, bool force) override {
    calls.push_back("appearance " + std::to_string(appearance) + (force ? " force" : ""));
  }
  void SetDisplayMode(int mode) override { calls.push_back("display " + std::to_string(mode)); }
  std::vector<std::string> calls;
};

// The settings file lives in a folder of its own for each test.
class PanelTest : public kittest::KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    // Problems go to the test's output, never into a message box that waits for a person.
    delete wxLog::SetActiveTarget(new wxLogStderr());
    Localizer::Create("en", "us", true);
    for (const char* table : {"VUROziz", "CommonCtrl"}) {
      std::string_view text = tav::BuiltInLocalizationText(table);
      Localizer::LoadText(text.data(), text.size(), std::string("@") + table);
    }
    char pattern[] = "/tmp/tav-panel-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(pattern));
    folder = pattern;
    path = folder + "/settings.prefs";
    Reopen();
  }
  void TearDown() override {
    delete wxConfigBase::Set(nullptr);
    Localizer::Destroy();
    if (wxFileExists(path)) wxRemoveFile(path);
    wxRmdir(folder);
    KitTest::TearDown();
  }
  // A fresh configuration object over the same file, as at the next start.
  void Reopen() {
    if (wxConfigBase* old = wxConfigBase::Set(nullptr)) {
      old->Flush();
      delete old;
    }
    wxConfigBase::Set(new wxFileConfig("tavtest", "", path, "", wxCONFIG_USE_LOCAL_FILE));
  }
  void Store(const std::map<std::string, long>& keys) {
    for (auto& [key, value] : keys) wxConfigBase::Get()->Write("/" + key, value);
    Reopen();
  }
  long Stored(const char* key) {
    Reopen();
    long value = -12345;
    wxConfigBase::Get()->Read(wxString("/") + key, &value);
    return value;
  }
  // The dialog's panel: view set 1, toggle, effect list, channel list, Preview check box, second
  // toggle pictures, no print impression.
  PreviewControlPanel* MakeDialogPanel(int colourModel = 0) {
    return Make(colourModel, 1, true, 1, true, true, true, false);
  }
  PreviewControlPanel* Make(int colourModel, int viewSet, bool toggle, int listKind, bool channelList,
                            bool previewCheckBox, bool altToggle, bool printImpression) {
    auto* p = new PreviewControlPanel(panel(), 1000, wxDefaultPosition, wxSize(900, -1), colourModel, viewSet,
                                      toggle, listKind, channelList, previewCheckBox, altToggle, printImpression);
    Show();
    return p;
  }
  void ClickButton(wxWindow* button) {
    wxCommandEvent click(wxEVT_COMMAND_BUTTON_CLICKED, button->GetId());
    click.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(click);
  }
  // What the toolkit's list sends when the user picks an entry.
  void PickChannel(PreviewControlPanel* p, int entry) {
    p->GetChannelList()->SetSelection(entry);
    wxCommandEvent pick(wxEVT_COMMAND_COMBOBOX_SELECTED, PreviewControlPanel::kChannelListId);
    pick.SetInt(entry);
    pick.SetEventObject(p->GetChannelList());
    p->GetChannelList()->GetEventHandler()->ProcessEvent(pick);
  }
  std::vector<bool> PressedTools(PreviewControlPanel* p) {
    std::vector<bool> pressed;
    for (int i = 0; i < 3; ++i)
      pressed.push_back(p->GetToolButton(i)->IsToggled() && p->GetToolButton(i)->IsHighlighted());
    return pressed;
  }

  std::string folder, path;
};

const std::initializer_list<wxEventType> kPanelEvents = {wxEVT_COMMAND_ENTER, wxEVT_COMMAND_RADIOBOX_SELECTED,
                                                         wxEVT_COMMAND_COMBOBOX_SELECTED,
                                                         wxEVT_COMMAND_CHECKBOX_CLICKED, wxEVT_COMMAND_BUTTON_CLICKED};

std::string Describe(const std::vector<Seen>& events) {
  std::string text;
  for (const Seen& e : events) {
    const char* kind = e.type == wxEVT_COMMAND_ENTER                 ? "tool"
                       : e.type == wxEVT_COMMAND_RADIOBOX_SELECTED   ? "toggle"
                       : e.type == wxEVT_COMMAND_COMBOBOX_SELECTED   ? "channel"
                       : e.type == wxEVT_COMMAND_CHECKBOX_CLICKED    ? "check"
                                                                     : "button";
    text += (text.empty() ? "" : ", ") + std::string(kind) + " " + std::to_string(e.integer) + "@" +
            std::to_string(e.id);
  }
  return text;
}

TEST_F(PanelTest, AFreshInstallationStartsFittedFilteredMediumGreyWithTheArrowAndTheBrowserShown) {
  kittest::Recorder parent(panel(), kPanelEvents);
  PreviewControlPanel* p = MakeDialogPanel();
  EXPECT_EQ(1, p->GetZoom());
  int num = -1, denom = -1;
  p->GetScale(&num, &denom);
  EXPECT_EQ(0, num);
  EXPECT_EQ(0, denom);
  p->GetScale(nullptr, nullptr);  // null pointers are skipped
  EXPECT_EQ(1, p->GetPreviewMode());
  EXPECT_EQ(0, p->GetViewBar()->GetSelection());
  EXPECT_TRUE(p->GetPreviewCheckBox()->IsChecked());
  EXPECT_TRUE(p->GetPreviewCheckBox()->IsEnabled());
  EXPECT_EQ(1, p->GetAppearance());
  EXPECT_EQ(0, p->GetTool());
  EXPECT_EQ((std::vector<bool>{true, false, false}), PressedTools(p));
  EXPECT_EQ(1, p->GetFilterbrowserToggle()->GetSelection());
  EXPECT_EQ(nullptr, p->GetPrintImpressionCheckBox());
  // The toggle's choice and the tool reach the parent under the panel's id, nothing else.
  EXPECT_EQ("toggle 1@1000, tool 0@1000", Describe(parent.events));
  for (const Seen& e : parent.events) EXPECT_EQ(p, e.object);
}

struct ZoomCase {
  std::map<std::string, long> stored;
  int zoom, num, denom;
};

TEST_F(PanelTest, ZoomComesFromTheFixedDefaultOrTheLastUsedScale) {
  const ZoomCase cases[] = {
      {{{"ZoomDefault", 0}, {"Zoom", 1}, {"ScaleNum", 3}, {"ScaleDenom", 4}}, 0, 1, 1},  // 100 %
      {{{"ZoomDefault", 1}, {"Zoom", 0}, {"ScaleNum", 3}, {"ScaleDenom", 4}}, 1, 0, 0},  // fit
      {{{"ZoomDefault", 7}, {"Zoom", 0}, {"ScaleNum", 3}, {"ScaleDenom", 4}}, 1, 0, 0},  // any other: fit
      {{{"ZoomDefault", -1}, {"Zoom", 0}, {"ScaleNum", 3}, {"ScaleDenom", 4}}, 0, 3, 4},  // last used
      {{{"Zoom", 0}, {"ScaleNum", 5}}, 0, 5, 1},
      {{{"Zoom", 2}, {"ScaleNum", 5}, {"ScaleDenom", 2}}, 1, 0, 0},
      // A stored scale that is no positive fraction reads as 1:1.
      {{{"Zoom", 0}, {"ScaleNum", 3}, {"ScaleDenom", 0}}, 0, 1, 1},
      {{{"Zoom", 0}, {"ScaleNum", -2}, {"ScaleDenom", 1}}, 0, 1, 1},
  };
  for (const ZoomCase& c : cases) {
    wxConfigBase::Get()->DeleteAll();
    Reopen();
    Store(c.stored);
    PreviewControlPanel* p = MakeDialogPanel();
    int num = -1, denom = -1;
    p->GetScale(&num, &denom);
    EXPECT_EQ(c.zoom, p->GetZoom()) << c.stored.size();
    EXPECT_EQ(c.num, num) << c.zoom << " " << c.num << "/" << c.denom;
    EXPECT_EQ(c.denom, denom) << c.zoom << " " << c.num << "/" << c.denom;
    p->Destroy();
  }
}

struct LayoutCase {
  int viewSet;
  std::map<std::string, long> stored;
  int layout, segment;
  bool checkBoxEnabled;
};

TEST_F(PanelTest, StoredLayoutsOutsideTheViewSetReadAsTheFilteredView) {
  const LayoutCase cases[] = {
      {1, {}, 1, 0, true},
      {1, {{"PreviewMode", 5}}, 1, 0, true},
      {1, {{"PreviewMode", 0}}, 1, 0, true},
      {1, {{"PreviewMode", 9}}, 1, 0, true},
      {1, {{"PreviewMode", 2}}, 2, 2, false},
      {1, {{"PreviewMode", 3}}, 3, 2, false},
      {1, {{"PreviewMode", 4}}, 4, 2, false},
      {1, {{"PreviewMode", 6}}, 6, 1, false},
      {1, {{"PreviewMode", 7}}, 7, 1, false},
      {1, {{"PreviewModeDefault", 8}, {"PreviewMode", 4}}, 8, 1, false},  // the fixed default wins
      {1, {{"PreviewModeDefault", 5}, {"PreviewMode", 4}}, 1, 0, true},
      {2, {{"PreviewMode", 4}}, 1, 0, true},
      {2, {{"PreviewMode", 6}}, 6, 2, false},
      {2, {{"PreviewMode", 7}}, 7, 1, false},
      {2, {{"PreviewMode", 8}}, 8, 0, false},
  };
  for (const LayoutCase& c : cases) {
    wxConfigBase::Get()->DeleteAll();
    Reopen();
    Store(c.stored);
    PreviewControlPanel* p = Make(0, c.viewSet, true, 1, true, true, false, false);
    SCOPED_TRACE(testing::Message() << "view set " << c.viewSet << " layout " << c.layout);
    EXPECT_EQ(c.layout, p->GetPreviewMode());
    EXPECT_EQ(c.segment, p->GetViewBar()->GetSelection());
    EXPECT_EQ(c.checkBoxEnabled, p->GetPreviewCheckBox()->IsEnabled());
    EXPECT_EQ(c.viewSet == 1, p->GetFilterbrowserToggle() != nullptr);  // only view set 1 has the toggle
    p->Destroy();
  }
}

TEST_F(PanelTest, ViewBarAndPreviewCheckBoxKeepLayoutAndCheckBoxInStep) {
  PreviewControlPanel* p = MakeDialogPanel();
  RecordingPreview preview;
  p->SetPreview(&preview);
  RadioButtonBar* bar = p->GetViewBar();
  CheckBox* box = p->GetPreviewCheckBox();

  bar->SelectAndNotify(1);  // Normal -> SplitView
  EXPECT_EQ(8, p->GetPreviewMode());
  EXPECT_FALSE(box->IsEnabled());
  bar->SelectAndNotify(2);  // SplitView -> SepView
  EXPECT_EQ(4, p->GetPreviewMode());
  EXPECT_FALSE(box->IsEnabled());
  bar->SelectAndNotify(0);  // SepView -> Normal
  EXPECT_EQ(1, p->GetPreviewMode());
  EXPECT_TRUE(box->IsEnabled());

  box->Toggle();  // unchecked in layout 1: the unfiltered image
  EXPECT_EQ(0, p->GetPreviewMode());
  EXPECT_FALSE(p->IsPreviewOn());
  box->Toggle();
  EXPECT_EQ(1, p->GetPreviewMode());
  box->Toggle();
  bar->SelectAndNotify(2);  // a two-image layout keeps the box's state, disabled
  EXPECT_EQ(4, p->GetPreviewMode());
  EXPECT_FALSE(box->IsEnabled());
  EXPECT_FALSE(box->IsChecked());
  bar->SelectAndNotify(0);  // back to Normal: unfiltered, as the box says
  EXPECT_EQ(0, p->GetPreviewMode());
  EXPECT_EQ((std::vector<std::string>{"layout 8", "layout 4", "layout 1", "layout 0", "layout 1", "layout 0",
                                      "layout 4", "layout 0"}),
            preview.calls);

  // The other view set: SplitVert 7, SplitHoriz 6.
  PreviewControlPanel* q = Make(0, 2, false, 0, true, true, false, false);
  RecordingPreview other;
  q->SetPreview(&other);
  q->GetViewBar()->SelectAndNotify(1);
  q->GetViewBar()->SelectAndNotify(2);
  q->GetViewBar()->SelectAndNotify(0);
  EXPECT_EQ((std::vector<std::string>{"layout 7", "layout 6", "layout 1"}), other.calls);
}

TEST_F(PanelTest, ToolButtonsDriveThePreviewAndReleasingThemKeepsTheTool) {
  kittest::Recorder parent(panel(), kPanelEvents);
  PreviewControlPanel* p = MakeDialogPanel();
  RecordingPreview preview;
  p->SetPreview(&preview);
  p->ApplyTool();
  parent.events.clear();
  ClickButton(p->GetToolButton(1));
  EXPECT_EQ((std::vector<bool>{false, true, false}), PressedTools(p));
  ClickButton(p->GetToolButton(2));
  ClickButton(p->GetToolButton(0));
  p->SetTool(2);
  p->SetTool(-1);  // the dialog runs a tool of its own
  EXPECT_EQ((std::vector<bool>{false, false, false}), PressedTools(p));
  EXPECT_EQ(2, p->GetTool());
  p->ApplyTool();
  EXPECT_EQ((std::vector<bool>{false, false, true}), PressedTools(p));
  // Arrow 2, loupe 3, hand 1 on the preview; -1 leaves its tool alone.
  EXPECT_EQ((std::vector<std::string>{"tool 2", "tool 3", "tool 1", "tool 2", "tool 1", "tool 1"}), preview.calls);
  // Every call reaches the parent, the button clicks themselves do not.
  EXPECT_EQ("tool 1@1000, tool 2@1000, tool 0@1000, tool 2@1000, tool -1@1000, tool 2@1000", Describe(parent.events));
}

TEST_F(PanelTest, TheBackgroundButtonCyclesThreeGreysOnlyWithAPreview) {
  PreviewControlPanel* p = MakeDialogPanel();
  ClickButton(p->GetBackgroundButton());
  EXPECT_EQ(1, p->GetAppearance());  // no preview yet: nothing changes
  RecordingPreview preview;
  p->SetPreview(&preview);
  for (int i = 0; i < 3; ++i) ClickButton(p->GetBackgroundButton());
  EXPECT_EQ(1, p->GetAppearance());
  EXPECT_EQ((std::vector<std::string>{"appearance 2", "appearance 0", "appearance 1"}), preview.calls);
}

TEST_F(PanelTest, ChannelEntriesGiveTheirDisplayModesAndAreRelayed) {
  kittest::Recorder parent(panel(), kPanelEvents);
  PreviewControlPanel* p = MakeDialogPanel();
  RecordingPreview preview;
  p->SetPreview(&preview);
  parent.events.clear();
  PickChannel(p, 3);  // Effect Mask
  PickChannel(p, 2);  // Effect Overlay
  PickChannel(p, 0);  // the whole image
  EXPECT_EQ((std::vector<std::string>{"display 15", "display 18", "display 0"}), preview.calls);
  EXPECT_EQ("channel 3@1000, channel 2@1000, channel 0@1000", Describe(parent.events));
  EXPECT_EQ("Effect Mask", p->GetChannelList()->GetString(3));
  EXPECT_EQ("", p->GetChannelList()->GetString(1));  // a separator
}

TEST_F(PanelTest, ChannelListsOfEachColourModel) {
  struct ListCase {
    int kind, model;
    std::vector<int> modes;  // -1 for a separator
    int effect;
  };
  const ListCase cases[] = {
      {1, 2, {0, -1, 18, 15}, 2},
      {0, 0, {0, -1, 1, 2, 3, -1, 11, 14, -1, 15, 16}, 9},
      {0, 7, {0, -1, 1, 2, 3, -1, 11, 14, -1, 15, 16}, 9},
      {0, 3, {0, -1, 8, 9, 10, -1, 11, 14, -1, 15, 16}, 9},
      {0, 1, {0, -1, 4, 5, 6, 7, -1, 11, 14, -1, 15, 16}, 10},
      {0, 2, {0, -1, 11, -1, 15}, 4},
  };
  for (const ListCase& c : cases) {
    int first = -1, effect = -1;
    std::vector<PreviewControlPanel::ChannelEntry> list =
        PreviewControlPanel::ChannelEntries(c.kind, c.model, &first, &effect);
    std::vector<int> modes;
    for (const auto& e : list) modes.push_back(*e.key ? e.displayMode : -1);
    EXPECT_EQ(c.modes, modes) << c.kind << " " << c.model;
    EXPECT_EQ(0, first);
    EXPECT_EQ(c.effect, effect);
    for (const auto& e : list) {  // every entry has an English text
      if (*e.key) {
        EXPECT_NE(wxString(e.key), Localizer::Translate(e.key)) << e.key;
      }
    }
  }
  // Through the panel: a Lab image's "a" channel.
  PreviewControlPanel* p = Make(3, 1, true, 0, true, true, false, false);
  RecordingPreview preview;
  p->SetPreview(&preview);
  PickChannel(p, 3);
  PickChannel(p, 1);  // a separator gives mode 0
  EXPECT_EQ((std::vector<std::string>{"display 9", "display 0"}), preview.calls);
}

TEST_F(PanelTest, DisablingTheEffectViewsWhileOneIsShownGoesBackToTheWholeImage) {
  PreviewControlPanel* p = MakeDialogPanel();
  RecordingPreview preview;
  p->SetPreview(&preview);
  ComboBox* list = p->GetChannelList();
  p->EnableEffectViews(true);
  PickChannel(p, 2);  // Effect Overlay
  p->EnableEffectViews(false);
  EXPECT_FALSE(list->IsItemEnabled(2));
  EXPECT_FALSE(list->IsItemEnabled(3));
  EXPECT_EQ(0, list->GetSelection());
  EXPECT_EQ((std::vector<std::string>{"display 18", "display 0"}), preview.calls);
  p->EnableEffectViews(true);
  EXPECT_TRUE(list->IsItemEnabled(2));
  EXPECT_TRUE(list->IsItemEnabled(3));
  p->EnableEffectViews(false);  // nothing chosen from them: the choice and the preview stay
  EXPECT_EQ(2u, preview.calls.size());

  // Grey images: only the contrast noise mask.
  PreviewControlPanel* grey = Make(2, 1, true, 0, true, true, false, false);
  grey->EnableEffectViews(false);
  EXPECT_FALSE(grey->GetChannelList()->IsItemEnabled(4));
  // Without a channel list nothing happens.
  PreviewControlPanel* bare = Make(0, 1, false, 0, false, false, false, false);
  bare->EnableEffectViews(false);
  EXPECT_EQ(nullptr, bare->GetChannelList());
}

TEST_F(PanelTest, SettingsAreSavedAndRestored) {
  PreviewControlPanel* p = MakeDialogPanel();
  RecordingPreview preview;
  p->SetPreview(&preview);
  p->SetZoom(0);
  p->SetScale(2, 3);
  p->GetViewBar()->SelectAndNotify(2);
  ClickButton(p->GetBackgroundButton());  // 1 -> 2
  ClickButton(p->GetToolButton(2));
  p->GetFilterbrowserToggle()->SelectAndNotify(0);
  p->SaveSettings();
  EXPECT_EQ(0, Stored("Zoom"));
  EXPECT_EQ(2, Stored("ScaleNum"));
  EXPECT_EQ(3, Stored("ScaleDenom"));
  EXPECT_EQ(4, Stored("PreviewMode"));
  EXPECT_EQ(2, Stored("Appearance"));
  EXPECT_EQ(2, Stored("Tool"));
  EXPECT_EQ(0, Stored("ShowFilterbrowser"));
  for (const char* fixed : {"ZoomDefault", "PreviewModeDefault", "AppearanceDefault"})
    EXPECT_EQ(-12345, Stored(fixed)) << fixed;  // set only by the settings dialog
  p->Destroy();

  kittest::Recorder parent(panel(), kPanelEvents);
  PreviewControlPanel* q = MakeDialogPanel();
  int num = 0, denom = 0;
  q->GetScale(&num, &denom);
  EXPECT_EQ(0, q->GetZoom());
  EXPECT_EQ(2, num);
  EXPECT_EQ(3, denom);
  EXPECT_EQ(4, q->GetPreviewMode());
  EXPECT_EQ(2, q->GetViewBar()->GetSelection());
  EXPECT_EQ(2, q->GetAppearance());
  EXPECT_EQ(2, q->GetTool());
  EXPECT_EQ(0, q->GetFilterbrowserToggle()->GetSelection());
  EXPECT_EQ("toggle 0@1000, tool 2@1000", Describe(parent.events));

  // The unfiltered Normal view is saved as the filtered one; fixed defaults win over the last use.
  q->GetViewBar()->SelectAndNotify(0);
  q->GetPreviewCheckBox()->Toggle();
  ASSERT_EQ(0, q->GetPreviewMode());
  q->SaveSettings();
  EXPECT_EQ(1, Stored("PreviewMode"));
  Store({{"AppearanceDefault", 0}, {"Appearance", 2}});
  q->Destroy();
  PreviewControlPanel* r = MakeDialogPanel();
  EXPECT_EQ(0, r->GetAppearance());
  Store({{"AppearanceDefault", -1}, {"Appearance", 7}});
  r->Destroy();
  r = MakeDialogPanel();
  EXPECT_EQ(0, r->GetAppearance());  // values other than 1 and 2 read as light grey
}

TEST_F(PanelTest, SetFilterbrowserButtonShowsTheSegmentSilently) {
  kittest::Recorder parent(panel(), kPanelEvents);
  PreviewControlPanel* p = MakeDialogPanel();
  parent.events.clear();
  p->SetFilterbrowserButton(0);
  EXPECT_EQ(0, p->GetFilterbrowserToggle()->GetSelection());
  EXPECT_TRUE(parent.events.empty());
  p->GetFilterbrowserToggle()->SelectAndNotify(1);  // the user's choice is relayed
  EXPECT_EQ("toggle 1@1000", Describe(parent.events));
}

TEST_F(PanelTest, PrintImpressionIsRelayedAndTheOptionalControlsExistOnlyWhenAsked) {
  kittest::Recorder parent(panel(), kPanelEvents);
  PreviewControlPanel* p = Make(0, 2, true, 0, false, false, false, true);
  EXPECT_EQ(nullptr, p->GetFilterbrowserToggle());  // the toggle belongs to view set 1
  EXPECT_EQ(nullptr, p->GetChannelList());
  EXPECT_EQ(nullptr, p->GetPreviewCheckBox());
  ASSERT_NE(nullptr, p->GetPrintImpressionCheckBox());
  EXPECT_FALSE(p->GetPrintImpressionCheckBox()->IsChecked());
  parent.events.clear();
  p->GetPrintImpressionCheckBox()->Toggle();
  EXPECT_EQ("check 1@1000", Describe(parent.events));
  p->SetFilterbrowserButton(1);  // no toggle: nothing
  p->SaveSettings();
  EXPECT_EQ(-12345, Stored("ShowFilterbrowser"));
}

TEST_F(PanelTest, MinimumSizeMakesRoomForTheWidestChannelEntry) {
  PreviewControlPanel* p = MakeDialogPanel();
  ComboBox* list = p->GetChannelList();
  const wxSize sizerMin = p->GetSizer()->GetMinSize();
  EXPECT_EQ(sizerMin.x + list->GetWidestItemWidth() - list->GetClientSize().x, p->GetMinSize().x);
  EXPECT_EQ(sizerMin.y, p->GetMinSize().y);
  PreviewControlPanel* bare = Make(0, 1, true, 0, false, true, false, false);
  EXPECT_EQ(bare->GetSizer()->GetMinSize(), bare->GetMinSize());
}

// The channel list is the grey list with id 6 sized to the entry it shows: the panel's minimum,
// not the list, makes room for the widest entry.
TEST_F(PanelTest, TheChannelListIsGreyAndSizedToTheEntryItShows) {
  PreviewControlPanel* p = MakeDialogPanel();
  ComboBox* list = p->GetChannelList();
  ASSERT_NE(nullptr, list);
  EXPECT_EQ(PreviewControlPanel::kChannelListId, list->GetId());
  EXPECT_EQ(6, list->GetId());
  EXPECT_EQ(0, list->GetLook());
  EXPECT_EQ(wxColour(206, 206, 206), list->GetLookColour(0));
  const int cap = list->GetFaceGroup(ComboBox::kNormal).rightCap.GetWidth();
  for (int entry : {0, 2, 3}) {
    list->SetSelection(entry);
    list->InvalidateBestSize();
    SCOPED_TRACE(list->GetString(unsigned(entry)).utf8_string());
    EXPECT_EQ(list->GetTextExtent(list->GetString(unsigned(entry))).x + cap + 18, list->GetBestSize().x);
  }
}

// The panel as the dialog builds it, drawn with its children's own painting into memory (so no
// other window on the display can cover it) and written out for a person to look at: as a fresh
// installation starts, and in the split view with the loupe.
wxImage Capture(wxWindow* panel) {
  const wxSize size = panel->GetSize();
  wxBitmap canvas(size.x, size.y, 24);
  {
    wxMemoryDC dc(canvas);
    dc.SetBackground(wxBrush(kittest::kPanelColour));
    dc.Clear();
    if (auto* self = dynamic_cast<KitPaintable*>(panel)) self->PaintTo(dc);
    for (wxWindow* child : panel->GetChildren()) {
      if (!child->IsShown()) continue;
      const wxRect r = child->GetRect();
      dc.SetDeviceOrigin(r.x, r.y);
      dc.SetClippingRegion(0, 0, r.width, r.height);
      if (auto* kit = dynamic_cast<KitPaintable*>(child)) {
        kit->PaintTo(dc);
      } else if (auto* text = dynamic_cast<wxStaticText*>(child)) {
        dc.SetFont(text->GetFont());
        dc.SetTextForeground(text->GetForegroundColour());
        dc.DrawText(text->GetLabel(), 0, 0);
      }
      dc.DestroyClippingRegion();
      dc.SetDeviceOrigin(0, 0);
    }
  }
  return canvas.ConvertToImage();
}

void Save(const wxImage& image, const char* name) {
  const char* dir = std::getenv("TAV_BINARY_DIR");
  if (!dir) return;
  if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
  wxFileName::Mkdir(wxString(dir) + "/screenshots", wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
  image.SaveFile(wxString(dir) + "/screenshots/" + name, wxBITMAP_TYPE_PNG);
}

int CountColour(const wxImage& image, const wxRect& area, unsigned char r, unsigned char g, unsigned char b) {
  int n = 0;
  for (int y = area.y; y <= area.GetBottom(); ++y)
    for (int x = area.x; x <= area.GetRight(); ++x)
      if (image.GetRed(x, y) == r && image.GetGreen(x, y) == g && image.GetBlue(x, y) == b) ++n;
  return n;
}

TEST_F(PanelTest, LooksOnScreen) {
  frame()->SetSize(0, 100, 1040, 140);
  kittest::Pump();
  PreviewControlPanel* p = MakeDialogPanel();
  p->SetSize(wxSize(1000, p->GetSize().y));
  p->Layout();
  frame()->Raise();
  wxImage fresh = Capture(p);
  Save(fresh, "preview_control_panel.png");
  const wxSize size = p->GetSize();
  // Everything lies inside the panel: the tool buttons at its right end, left to right.
  EXPECT_LT(p->GetToolButton(0)->GetRect().x, p->GetToolButton(1)->GetRect().x);
  EXPECT_LT(p->GetToolButton(2)->GetRect().x, p->GetBackgroundButton()->GetRect().x);
  EXPECT_EQ(size.x - 10 - 2, p->GetBackgroundButton()->GetRect().GetRight() + 1);
  EXPECT_LT(p->GetChannelList()->GetRect().GetRight(), p->GetToolButton(0)->GetRect().x);
  // The selected arrow is drawn white, the loupe beside it is not.
  EXPECT_GT(CountColour(fresh, p->GetToolButton(0)->GetRect(), 255, 255, 255), 10);
  EXPECT_EQ(0, CountColour(fresh, p->GetToolButton(1)->GetRect(), 255, 255, 255));

  RecordingPreview preview;
  p->SetPreview(&preview);
  p->GetViewBar()->SelectAndNotify(1);
  ClickButton(p->GetToolButton(1));
  wxImage split = Capture(p);
  Save(split, "preview_control_panel_split.png");
  // The selected SplitView segment shows its red divider; Normal no longer does anything red.
  EXPECT_GE(CountColour(split, p->GetViewBar()->GetRect(), 224, 104, 104), 10);
  EXPECT_EQ(0, CountColour(fresh, p->GetViewBar()->GetRect(), 224, 104, 104));
}

}  // namespace
