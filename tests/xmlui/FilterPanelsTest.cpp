// Every built-in filter's own description, built against the real parameter store as the dialog
// does it (the registry makes the filter, which writes its defaults; then the panel is built),
// and written to a PNG under the build tree to be looked at.
#include <set>
#include <string>

#include <wx/dir.h>
#include <wx/filename.h>
#include <wx/sstream.h>

#include <algorithm>

#include <wx/combobox.h>

#include "IPMFilterRegistry.h"
#include "IconicComboBox.h"
#include "Slider.h"
#include "Twirler.h"
#include "XmlUiTestSupport.h"
#include "ipmModule.h"

using namespace xmluitest;

namespace {

class FilterPanels : public Builder {
 protected:
  tavSize size{640, 480};
  tavRect rect{0, 0, 640, 480};
};

// Walks every window under root.
template <class F>
void ForEachWindow(wxWindow* root, F f) {
  for (wxWindow* c : root->GetChildren()) {
    f(c);
    ForEachWindow(c, f);
  }
}

wxPanel* BuildFilterPanel(VUROzizXMLBuilder& builder, IPMFilterRegistry& registry, wxWindow* parent,
                          const wxString& id) {
  EXPECT_NE(nullptr, registry.GetFilterInstance(id));
  const wxString text = registry.GetUIDescription(id);
  EXPECT_FALSE(text.empty());
  wxStringInputStream in(text);
  EXPECT_TRUE(builder.LoadDescription(in, id));
  wxPanel* panel = builder.Build(parent, registry.GetFilterIndex(id), id);
  registry.SetSupportsControlPoints(id, builder.HasControlPointDescription());
  builder.StoreControlPointTypes(registry.GetControlPointTypes(id));
  builder.UnloadDescription();
  return panel;
}

TEST_F(FilterPanels, EveryFilterPanelBuildsAgainstTheRealStore) {
  IPMFilterRegistry registry(nullptr, &store, &size, &rect, 3);
  ASSERT_EQ(0, registry.Load("", true));
  wxArrayString names;
  registry.GetFilterNames(names, false);
  ASSERT_EQ(ipmBuiltInFilters().size(), names.size());
  for (const wxString& id : names) {
    SCOPED_TRACE(id.utf8_string());
    wxPanel* panel = BuildFilterPanel(*builder, registry, host, id);
    ASSERT_NE(nullptr, panel);
    EXPECT_EQ(id.AfterLast(':') + ":Panel", panel->GetName());
    // Complete: nothing of the description is left out.
    for (const wxString& problem : builder->GetProblems()) ADD_FAILURE() << problem.utf8_string();
    // Every registered control edits a parameter of this filter.
    ForEachWindow(panel, [&](wxWindow* w) {
      if (ids.count(w->GetId())) {
        EXPECT_TRUE(ids[w->GetId()].StartsWith(id + ".")) << ids[w->GetId()].utf8_string();
      }
    });
    // Every slider shows its parameter's value, follows the store, and its moves reach the dialog
    // under the parameter's name.
    int sliders = 0;
    ForEachWindow(panel, [&](wxWindow* w) {
      auto* slider = dynamic_cast<Slider*>(w);
      if (!slider || !ids.count(slider->GetId())) return;
      ++sliders;
      const wxString full = ids[slider->GetId()];
      long stored = 0;
      ASSERT_TRUE(store.GetInt(full, &stored)) << full.utf8_string();
      EXPECT_EQ(std::clamp<long>(stored, slider->GetMin(), slider->GetMax()), slider->GetValue()) << full.utf8_string();
      store.SetInt(full, slider->GetMax(), true);
      EXPECT_EQ(slider->GetMax(), slider->GetValue()) << full.utf8_string();
      sink.events.clear();
      slider->SetValue(slider->GetMin(), true, true);
      ASSERT_FALSE(sink.events.empty()) << full.utf8_string();
      EXPECT_EQ(full, ids[sink.events.back().id]);
      store.SetInt(full, int(stored), false);
    });
    EXPECT_GT(sliders, 0);
    // Every combo box shows its stored entry.
    ForEachWindow(panel, [&](wxWindow* w) {
      auto* box = dynamic_cast<IconicComboBox*>(w);
      if (!box || !ids.count(box->GetId())) return;
      long stored = -1;
      ASSERT_TRUE(store.GetInt(ids[box->GetId()], &stored));
      if (stored >= 0 && stored < long(box->GetCount())) {
        // A header row stands for the first entry of its group.
        const long shown = box->IsHeaderRow(int(stored)) ? stored + 1 : stored;
        EXPECT_EQ(shown, box->GetSelection()) << ids[box->GetId()].utf8_string();
      }
    });
    // Without a control-point description the filter offers the shared "selection" type.
    ControlPointTypeMap* types = registry.GetControlPointTypes(id);
    ASSERT_NE(nullptr, types);
    EXPECT_EQ(1u, types->count("selection"));
    panel->Destroy();
  }
}

TEST_F(FilterPanels, ProtectionTwirlersFollowTheirStoredOpenState) {
  IPMFilterRegistry registry(nullptr, &store, &size, &rect, 3);
  ASSERT_EQ(0, registry.Load("", true));
  int seen = 0;
  for (const char* id : {"lup3::Polarization", "lup3::WhiteNeutralizer", "lup3::ProContrast"}) {
    for (bool open : {true, false}) {
      store.SetBool(wxString(id) + ".LUPTab.open", open, false);
      wxPanel* panel = BuildFilterPanel(*builder, registry, host, id);
      ASSERT_NE(nullptr, panel);
      auto* twirler = dynamic_cast<Twirler*>(FindNamed(panel, "twirler"));
      ASSERT_NE(nullptr, twirler) << id;
      EXPECT_EQ(open, twirler->IsExpanded()) << id;
      EXPECT_EQ(wxString(id) + ".LUPTab", ids[twirler->GetId()]);
      ++seen;
      panel->Destroy();
    }
  }
  EXPECT_EQ(6, seen);
}

TEST_F(FilterPanels, ScreenshotOfEveryFilterPanel) {
  IPMFilterRegistry registry(nullptr, &store, &size, &rect, 3);
  ASSERT_EQ(0, registry.Load("", true));
  wxArrayString names;
  registry.GetFilterNames(names, true);
  const wxString dir = TAV_SCREENSHOT_DIR;
  ASSERT_TRUE(wxFileName::Mkdir(dir, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL) || wxDirExists(dir));
  for (const wxString& id : names) {
    SCOPED_TRACE(id.utf8_string());
    // The advanced section open, as a user who looks at everything has it.
    store.SetBool(id + ".LUPTab.open", true, false);
    wxPanel* panel = BuildFilterPanel(*builder, registry, host, id);
    ASSERT_NE(nullptr, panel);
    panel->SetBackgroundColour(wxColour(40, 40, 40));
    const wxSize best = panel->GetSizer()->CalcMin();
    panel->SetSize(wxSize(280, std::max(40, best.y)));
    panel->Layout();
    Pump();
    const wxImage shot = PaintPanel(panel, wxColour(40, 40, 40));
    const wxString file = dir + "/" + id.AfterLast(':') + ".png";
    EXPECT_TRUE(shot.SaveFile(file, wxBITMAP_TYPE_PNG)) << file.utf8_string();
    panel->Destroy();
  }
}

}  // namespace
