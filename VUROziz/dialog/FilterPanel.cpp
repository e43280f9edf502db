/*
 * Swaps filter control panels in and out of one sizer, and steps through a list of filters from a
 * title bar. ShowFilter looks in a cache first and builds from the registry's description on a
 * miss, so a panel keeps its controls while another is shown. The title bar holds ids and display
 * names in two parallel arrays and gives its buttons the ids to jump to. A click re-aims the
 * buttons, then leaves as a button event carrying the chosen id. SetFilterList must come before
 * SetCurrentFilter, which looks ids up in that list.
 */
#include "FilterPanel.h"

#include <cmath>

#include <wx/sstream.h>
#include <wx/stattext.h>

#include "IPMFilterRegistry.h"
#include "IconicButton.h"
#include "Localizer/Localizer.h"
#include "PanelRanges.h"
#include "ShadowLabel.h"
#include "TextWrap.h"
#include "XMLUIBuilder.h"

// ---- filter panel ----

VUROzizFilterDialog::VUROzizFilterDialog(wxWindow* parent, int id, IPMFilterRegistry* registry_,
                                         VUROzizXMLBuilder* xmlBuilder_, const wxPoint& pos, const wxSize& size,
                                         long style, const wxString& name)
    : wxPanel(parent, id, pos, size, style, name), xmlBuilder(xmlBuilder_), registry(registry_) {
  SetBackgroundColour(wxColour(41, 41, 41));
  sizer = new wxBoxSizer(wxVERTICAL);
  SetSizer(sizer);
}

// Uses find because operator[] on the hash map would insert a null entry for an unknown id, which
// ShowFilter would then take for a built panel.
wxWindow* VUROzizFilterDialog::GetCachedPanel(const wxString& filterId) const {
  auto it = panelCache.find(filterId);
  return it == panelCache.end() ? nullptr : it->second;
}

// Takes the place of a real panel in the cache and the sizer, so it is a child of this window like
// the built ones. The detail line is optional.
wxWindow* VUROzizFilterDialog::MakeFailurePanel(const wxString& filterId, const wxString& detail) {
  auto* panel = new wxPanel(this, wxID_ANY);
  panel->SetBackgroundColour(wxColour(41, 41, 41));
  wxString text = wxString::Format("The controls of %s could not be built.", filterId);
  if (!detail.empty()) text << "\n" << detail;
  auto* label = new wxStaticText(panel, wxID_ANY, text);
  label->SetForegroundColour(wxColour(193, 193, 193));
  GUI_Common::WrapLabel(label, 200);
  auto* s = new wxBoxSizer(wxVERTICAL);
  s->Add(label, 0, wxALL, 10);
  panel->SetSizer(s);
  return panel;
}

// Keeps one panel visible at a time. Cached panels stay in the sizer while hidden, and a box sizer
// gives hidden windows no room, so the visible one fills the area.
void VUROzizFilterDialog::ShowFilter(const wxString& filterId) {
  auto it = panelCache.find(filterId);
  if (it != panelCache.end()) {
    // Showing the current filter again must not hide it first, hence the comparison.
    if (it->second != currentPanel && currentPanel) currentPanel->Hide();
    currentPanel = it->second;
    currentPanel->Show();
  } else {
    if (currentPanel) currentPanel->Hide();
    wxWindow* panel = nullptr;
    wxString detail;
    // Without a registry or builder the panel stays null and the failure message is shown below.
    if (registry && xmlBuilder) {
      const wxString description = registry->GetUIDescription(filterId);
      // Values of a filter not selected at the start come in unchecked: held before controls bind them.
      panelranges::Hold(xmlBuilder->GetParameters(), filterId, panelranges::Read(description), false);
      wxStringInputStream stream(description);
      // The builder is shared by all filters, so a description is loaded, built and unloaded
      // within one call. The control point data and the problem list are read before
      // UnloadDescription.
      xmlBuilder->LoadDescription(stream, filterId);
      panel = xmlBuilder->Build(this, registry->GetFilterIndex(filterId), filterId);
      registry->SetSupportsControlPoints(filterId, xmlBuilder->HasControlPointDescription());
      xmlBuilder->StoreControlPointTypes(registry->GetControlPointTypes(filterId));
      if (!panel && !xmlBuilder->GetProblems().IsEmpty()) detail = xmlBuilder->GetProblems()[0];
      xmlBuilder->UnloadDescription();
    }
    // A failure panel is cached and counted like any other: a filter that could not be built is
    // not tried again on the next ShowFilter.
    if (!panel) panel = MakeFailurePanel(filterId, detail);
    ++buildCount;
    currentPanel = panel;
    sizer->Add(currentPanel, 1, wxEXPAND, 0);
    panelCache[filterId] = currentPanel;
  }
  Layout();
}

// ---- filter name panel ----

namespace {

// A step button's picture: a chevron on the bar's grey, pointing up (previous) or down (next).
wxBitmap StepPicture(bool up, const wxColour& arrow, const wxColour& background) {
  // Two pictures of 27 rows stacked give 54, the height of the title beside them.
  constexpr int kW = 18, kH = 27;
  wxImage image(kW, kH);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) image.SetRGB(x, y, background.Red(), background.Green(), background.Blue());
  // A chevron 9 px wide, 2 px thick, centred; each pixel covered by supersampling.
  const double cx = kW / 2.0, cy = kH / 2.0 + (up ? 0.5 : -0.5);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      int hits = 0;
      for (int s = 0; s < 16; ++s) {
        // Sixteen samples in a 4 by 4 grid: s % 4 picks the column and s / 4 the row, each taken
        // at the middle of its cell and measured from the centre.
        const double px = x + (s % 4 + 0.5) / 4 - cx, py = y + (s / 4 + 0.5) / 4 - cy;
        const double v = up ? -py : py;  // distance along the pointing direction
        // The arms follow v = 2 - |px|: the tip lies 2 px ahead of the centre and the ends, at
        // |px| = 4.5, lie 2.5 px behind it. d is the distance from that line along the pointing
        // axis.
        const double d = std::fabs(v + std::fabs(px) - 2.0);
        if (std::fabs(px) <= 4.5 && d <= 1.1) ++hits;
      }
      if (hits == 0) continue;
      const double a = hits / 16.0;
      // Blends by coverage: 8 of 16 hits with arrow 150 on background 53 gives 53 + 0.5 * 97 =
      // 101.5, stored as 101.
      image.SetRGB(x, y, static_cast<unsigned char>(background.Red() + a * (arrow.Red() - background.Red())),
                   static_cast<unsigned char>(background.Green() + a * (arrow.Green() - background.Green())),
                   static_cast<unsigned char>(background.Blue() + a * (arrow.Blue() - background.Blue())));
    }
  // A dark line at the left edge separates the buttons from the title.
  for (int y = 0; y < kH; ++y) image.SetRGB(0, y, 30, 30, 30);
  return wxBitmap(image);
}

// The title's background: one colour per line, a soft vertical gradient with a dark bottom edge.
wxImage TitleBackground() {
  wxImage image(1, 54);
  for (int y = 0; y < 54; ++y) {
    // Integer steps from 62 at row 0 through 55 at row 26 to 48 at row 52; row 53 is the dark
    // edge.
    const int v = y == 53 ? 24 : 62 - y * 14 / 52;
    image.SetRGB(0, y, v, v, v);
  }
  return image;
}

// The picture at the title's right end: a small three-bar slider glyph, with alpha.
wxBitmap TitleIcon() {
  wxImage image(28, 38);
  image.InitAlpha();
  for (int y = 0; y < 38; ++y)
    for (int x = 0; x < 28; ++x) {
      // The grey is set even where alpha is 0, so drawing a bar below needs to raise alpha alone.
      image.SetRGB(x, y, 110, 110, 110);
      image.SetAlpha(x, y, 0);
    }
  for (int bar = 0; bar < 3; ++bar) {
    const int y = 13 + bar * 6;
    for (int x = 7; x < 21; ++x) image.SetAlpha(x, y, 150);
    // The knobs sit at x = 9, 13 and 17 on bars at y = 13, 19 and 25. They are 5 rows high, so
    // with bars 6 rows apart they never touch.
    const int knob = 9 + bar * 4;
    for (int dy = -2; dy <= 2; ++dy)
      for (int dx = -1; dx <= 1; ++dx) {
        image.SetRGB(knob + dx, y + dy, 150, 150, 150);
        image.SetAlpha(knob + dx, y + dy, 230);
      }
  }
  return wxBitmap(image);
}

}  // namespace

// Matches the two button ids. The event OnNavigate sends on has the panel's own id, so it does not
// come back here as long as that id differs from both.
wxBEGIN_EVENT_TABLE(VUROzizFilterNamePanel, wxPanel)
  EVT_BUTTON(VUROzizFilterNamePanel::kPrevId, VUROzizFilterNamePanel::OnNavigate)
  EVT_BUTTON(VUROzizFilterNamePanel::kNextId, VUROzizFilterNamePanel::OnNavigate)
wxEND_EVENT_TABLE()

VUROzizFilterNamePanel::VUROzizFilterNamePanel(wxWindow* parent, int id, const wxPoint& pos, const wxSize& size,
                                               long style, const wxString& name)
    : wxPanel(parent, id, pos, size, style, name) {
  SetForegroundColour(wxColour(158, 158, 158));
  SetBackgroundColour(*wxBLACK);
  const wxColour bar(53, 53, 53);
  const wxBitmap upNormal = StepPicture(true, wxColour(150, 150, 150), bar);
  const wxBitmap upHover = StepPicture(true, wxColour(230, 230, 230), bar);
  const wxBitmap upPressed = StepPicture(true, wxColour(252, 163, 19), bar);
  prevButton = new IconicButton(this, kPrevId, upNormal, upHover, upPressed, upPressed, "previous filter");
  prevButton->SetName("btnPrevFilter");
  prevButton->SetBackgroundColour(bar);
  const wxBitmap downNormal = StepPicture(false, wxColour(150, 150, 150), bar);
  const wxBitmap downHover = StepPicture(false, wxColour(230, 230, 230), bar);
  const wxBitmap downPressed = StepPicture(false, wxColour(252, 163, 19), bar);
  nextButton = new IconicButton(this, kNextId, downNormal, downHover, downPressed, downPressed, "next filter");
  nextButton->SetName("btnNextFilter");
  nextButton->SetBackgroundColour(bar);
  titleLabel = new ShadowLabel(this, wxID_ANY, wxString(), wxString(), TitleBackground(), TitleIcon(),
                               wxColour(158, 158, 158), wxColour(28, 28, 28), wxPoint(0, -1), wxSize(-1, 54));
  titleLabel->SetSpacing(5);
  titleLabel->SetBackgroundColour(bar);
  wxFont f = GetFont();
  f.SetFaceName("Arial");
  f.SetWeight(wxFONTWEIGHT_NORMAL);
  // A width of 0 lets the font system choose the width that suits the 10-pixel height.
  f.SetPixelSize(wxSize(0, 10));
  titleLabel->SetFont(f);

  auto* buttons = new wxBoxSizer(wxVERTICAL);
  buttons->Add(prevButton, 0, 0);
  buttons->Add(nextButton, 0, 0);
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(titleLabel, 1, wxEXPAND | wxALL, 0);
  row->Add(buttons, 0);
  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(row, 0, wxEXPAND);
  SetSizer(top);
  Layout();
}

// Replaces the list and the category text but leaves the title, currentIndex and the buttons'
// targets as they were; SetCurrentFilter brings them in line. Entry i of one array belongs to
// entry i of the other.
void VUROzizFilterNamePanel::SetFilterList(const wxArrayString& ids_, const wxArrayString& names,
                                           const wxString& categoryTitle) {
  ids = ids_;
  displayNames = names;
  titleLabel->SetSubText(categoryTitle);
}

// An id that is not in the list, or has no name at its position, changes nothing: title and
// currentIndex keep their values.
void VUROzizFilterNamePanel::SetFilterTitle(const wxString& filterId) {
  const int p = ids.Index(filterId, true);
  if (p == wxNOT_FOUND || size_t(p) >= displayNames.GetCount()) return;
  const wxString name = displayNames[size_t(p)];
  titleLabel->SetLabel(name);
  currentIndex = displayNames.Index(name, true);
  Refresh();
  // Refresh merely marks the window; Update paints it now, without waiting for the event loop.
  Update();
}

void VUROzizFilterNamePanel::SetCurrentFilter(const wxString& filterId) {
  SetFilterTitle(filterId);
  const int count = int(ids.GetCount());
  if (count == 0 || int(displayNames.GetCount()) != count) return;
  // Wraps at both ends. C++ keeps the sign of a remainder, so count is added before the second
  // one: with 5 filters at index 0, -1 % 5 + 5 = 4, the last; at index 4 next is 5 % 5 = 0. With a
  // single filter both buttons point at it.
  const int prev = ((currentIndex - 1) % count + count) % count;
  const int next = ((currentIndex + 1) % count + count) % count;
  prevButton->SetToolTip(displayNames[size_t(prev)]);
  prevButton->SetCommandString(ids[size_t(prev)]);
  nextButton->SetToolTip(displayNames[size_t(next)]);
  nextButton->SetCommandString(ids[size_t(next)]);
}

// The button's own event is not skipped, so it ends here and parents see the panel's event
// instead. ProcessEvent runs the listeners before it returns, when title and buttons already show
// the new filter.
void VUROzizFilterNamePanel::OnNavigate(wxCommandEvent& event) {
  const wxString filterId = event.GetString();
  if (filterId.empty()) return;  // no list yet: the buttons point nowhere
  SetCurrentFilter(filterId);
  wxCommandEvent chosen(wxEVT_COMMAND_BUTTON_CLICKED, GetId());
  chosen.SetEventObject(this);
  chosen.SetString(filterId);
  chosen.SetInt(0);
  GetEventHandler()->ProcessEvent(chosen);
}
