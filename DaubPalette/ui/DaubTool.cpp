#include "DaubTool.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <unordered_map>

#include <wx/app.h>
#include <wx/config.h>
#include <wx/dc.h>
#include <wx/eventfilter.h>
#include <wx/evtloop.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include "FavoritesFile.h"
#include "FilterBtnPanel.h"
#include "FoldPanel.h"
#include "HoverAfterModal.h"
#include "Localizer/Localizer.h"
#include "MessageDialog.h"
#include "MessageDialogDP.h"
#include "NotebookDP.h"
#include "PaletteButtons.h"
#include "PaletteSettings.h"
#include "PaletteTexts.h"
#include "ScrollBar.h"
#include "SectionConfig.h"
#include "SizeButton.h"
#include "TextWrap.h"
#include "TextualButton.h"
#include "TitleBarButton.h"
#include "AboutBox.h"
#include "pl/bundle.h"
#include "pl/test_hooks.h"

namespace daub {

const char kSelectedFilterPrefix[] = "str:SelectedFilter=";

wxBEGIN_EVENT_TABLE(DaubTool, DialogBase)
  EVT_BUTTON(wxID_ICONIZE_FRAME, DaubTool::OnCollapse)
  EVT_BUTTON(wxID_RESTORE_FRAME, DaubTool::OnExpand)
  EVT_BUTTON(kIdPaint, DaubTool::OnToolPaint)
  EVT_BUTTON(kIdErase, DaubTool::OnToolErase)
  EVT_BUTTON(kIdFill, DaubTool::OnToolFill)
  EVT_BUTTON(kIdClear, DaubTool::OnToolClear)
  EVT_BUTTON(kIdDiscard, DaubTool::OnDiscard)
  EVT_BUTTON(kIdApply, DaubTool::OnApply)
  EVT_BUTTON(wxID_CANCEL, DaubTool::OnCloseWindow)
  EVT_BUTTON(wxID_HELP, DaubTool::OnHelp)
  EVT_BUTTON(wxID_ABOUT, DaubTool::OnAbout)
  EVT_BUTTON(kIdSettings, DaubTool::OnSettings)
wxEND_EVENT_TABLE()

namespace {

// The settings button's icon: black opaque, blue transparent.
const char* const kSettingsIcon[] = {
    "8 9 2 1", "  c #000000", ". c #0000ff", "........", "........", " .    ..", "........", " .  ....",
    "........", " .    . ", "........", "........"};

wxString Tr(const char* key) { return Localizer::Translate(key); }

wxFont PixelFont(const wxFont& base, int height) {
  wxFont f = base;
  f.SetPixelSize(wxSize(0, height));
  return f;
}

wxConfigBase* Preferences() { return wxConfigBase::Get(false); }

// The kit's message box ends with this code for Yes with "do not show again" ticked.
constexpr int kYesNotAgain = wxID_YESTOALL;
// The palette adds no favourite to a list of this many or more.
constexpr size_t kMaxFavorites = 16;
// A list written elsewhere is shown whole up to eight times that many buttons: each button is a
// window of the page, made when the palette opens and made again at each removal, and a page of a
// thousand took seconds each time. Past it the page shows the first ones, and the file keeps them
// all (a right-click removes any filter of it).
constexpr size_t kMaxFavoriteButtons = 8 * kMaxFavorites;

// The filters a section's favourites name, in the favourites' order: for each entry every filter
// whose parameters hold it (an entry naming none gives none), the first kMaxFavoriteButtons of
// them. *cut tells whether more were named.
std::vector<int32_t> FavoriteFilters(const SectionRecord& section, int32_t filterCount,
                                     const std::vector<wxString>& favorites, bool* cut) {
  std::vector<int32_t> named;
  *cut = false;
  if (favorites.empty()) return named;
  // The filters holding each parameter text, in filter order, found once: a long list over a
  // large section is then one look-up per entry, not a search of every filter.
  std::unordered_map<std::wstring, std::vector<int32_t>> holders;
  for (int32_t g = 0; g < filterCount; ++g)
    for (const wxString& p : section.filters[size_t(g)]->params) {
      std::vector<int32_t>& list = holders[p.ToStdWstring()];
      if (list.empty() || list.back() != g) list.push_back(g);
    }
  for (const wxString& entry : favorites) {
    const auto found = holders.find(entry.ToStdWstring());
    if (found == holders.end()) continue;
    for (const int32_t g : found->second) {
      if (named.size() == kMaxFavoriteButtons) {
        *cut = true;
        return named;
      }
      named.push_back(g);
    }
  }
  return named;
}

// Once per file for the run: its page shows only the first favourites.
void SayFavoritesCut(const wxString& path) {
  static std::set<wxString> said;
  if (path.empty() || !said.insert(path).second) return;
  std::fprintf(stderr,
               "favourites %s name more filters than a Favorites page shows (%zu): the first %zu are shown, and "
               "the file keeps them all\n",
               static_cast<const char*>(path.utf8_str()), kMaxFavoriteButtons, kMaxFavoriteButtons);
  std::fflush(stderr);
}

// Command ids of filter buttons and pages: counted up from above the toolkit's own ids and never
// handed back, since a favourite button shares the id of the filter's own button.
int NewFilterId() {
  static int next = wxID_HIGHEST + 1000;
  return ++next;
}

// While a filter run is out, the palette paints but takes no input, as a window of the editor does
// under a modal dialog: the person's clicks, keys, menu commands and the close command on its
// windows are dropped as they come, never kept for after the run. (The host lets the toolkit paint
// while it waits for the filter's answer.)
class RunInputRefusal : public wxEventFilter {
 public:
  explicit RunInputRefusal(wxWindow* palette) : palette_(palette) { wxEvtHandler::AddFilter(this); }
  ~RunInputRefusal() override {
    // What came before the answer and is still queued goes the same way.
    if (wxTheApp) wxTheApp->ProcessPendingEvents();
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    if (loop && !loop->IsYielding()) loop->YieldFor(wxEVT_CATEGORY_USER_INPUT);
    wxEvtHandler::RemoveFilter(this);
  }
  RunInputRefusal(const RunInputRefusal&) = delete;
  RunInputRefusal& operator=(const RunInputRefusal&) = delete;

  int FilterEvent(wxEvent& event) override {
    if (event.GetEventCategory() != wxEVT_CATEGORY_USER_INPUT && event.GetEventType() != wxEVT_CLOSE_WINDOW)
      return Event_Skip;
    auto* window = wxDynamicCast(event.GetEventObject(), wxWindow);
    return window && wxGetTopLevelParent(window) == palette_ ? Event_Ignore : Event_Skip;
  }

 private:
  wxWindow* palette_;
};

}  // namespace

wxSize ClampPaletteSize(int width, int height, int minWidth, const wxSize& sizerMinimum) {
  if (width != -1) {
    width = std::max(std::max(width, minWidth), sizerMinimum.x);
    height = std::max(height, sizerMinimum.y + 20);
  }
  return wxSize(width, height);
}

PaletteWindow* CreateDaubTool(const BasicSuite* basic, const PaletteHostCallbacks* callbacks,
                              const std::vector<SectionRecord*>& sections, const std::vector<int32_t>& filterCounts) {
  return new DaubTool(nullptr, basic, callbacks, sections, filterCounts);
}

DaubTool::DaubTool(wxWindow* parent, const BasicSuite* basic, const PaletteHostCallbacks* callbacks,
                   const std::vector<SectionRecord*>& sectionList, const std::vector<int32_t>& filterCounts) {
  int x = 0, y = 0, width = 0, height = 0;
  const wxSize smallest(150, 50), standard(200, 350);
  DialogBase::RestoreGeometry(Preferences(), "", smallest, &x, &y, standard.x, standard.y, &width, &height);
  // Nothing stored that fits the screen gives the default, centred: the window, wider than that once
  // its pages are laid out, is then centred for the size it settles at (below).
  const bool centred = RestoreRect(dialoggeom::Stored(), CurrentDisplays(), smallest, standard.x, standard.y) ==
                       dialoggeom::Rect{x, y, width, height};
  foldPanel = nullptr;
  hintLabel = nullptr;
  Create(parent, wxID_ANY, PaletteTitleIcon(), "Daub Tool", FrameStyleToolButtons, wxPoint(x, y),
         wxSize(width, height), wxSTAY_ON_TOP);
  basicSuite = basic;
  hostCallbacks = callbacks;
  sections = sectionList;
  sectionFilterCounts = filterCounts;
  sectionFilterCounts.resize(sections.size(), 0);
  buttonBarHeight = 0;
  minWidth = 0;
  state = kStateNone;
  long apply = 1;
  if (wxConfigBase* prefs = Preferences()) prefs->Read("Apply", &apply, 1L);
  applyAsLayer = apply != 0;

  const wxFont font13 = PixelFont(GetFont(), 13);
  auto* settings = new DPCtrlButton(this, kIdSettings, Tr("@DaubKit.Buttons.Settings.Label"), kSettingsIcon,
                                    wxDefaultPosition, wxDefaultSize, 0);
  settings->SetFont(font13);
  auto* grip = new SizeButton(this, wxID_ANY, this, 1, wxDefaultPosition, wxDefaultSize, "sizebtn");
  foldPanel = new FoldPanel(this, 1, false);
  if (Localizer::GetLanguage() == "ja") {
    const wxFont font11 = PixelFont(GetFont(), 11);
    SetFont(font11);
    settings->SetFont(font11);
  }

  for (size_t i = 0; i < sections.size(); ++i) {
    wxWindow* content = BuildSectionPages(foldPanel, int32_t(i), sections[i]->tabCaptions, sectionFilterCounts[i]);
    // A section without tabs has no buttons and gets no fold section.
    if (!content) continue;
    foldPanel->CreateSection(sections[i]->caption, content, true, 10, 8, 8, 5, nullptr, nullptr, false, false, false,
                             wxString(), wxString(), wxString());
  }
  toolsPanel = BuildToolsSection(foldPanel);
  foldPanel->CreateSection(Tr("@DaubKit.Sections.Tools.Label"), toolsPanel, true, 16, 19, 14, 11, nullptr, nullptr,
                           false, false, false, wxString(), wxString(), wxString());

  bodySizer = new wxBoxSizer(wxVERTICAL);
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  auto* column = new wxBoxSizer(wxVERTICAL);
  bottomBar = new wxBoxSizer(wxHORIZONTAL);
  bottomBar->Add(settings);
  bottomBar->Add(0, 0, 1, wxEXPAND);
  bottomBar->Add(grip);
  column->Add(foldPanel, 1, wxEXPAND);
  column->Add(0, 1, 0, wxEXPAND);
  column->Add(bottomBar, 0, wxEXPAND);
  row->Add(2, 0, 0, wxEXPAND);
  row->Add(column, 1, wxEXPAND);
  row->Add(2, 0, 0, wxEXPAND);
  bodySizer->Add(0, 2, 0, wxEXPAND);
  bodySizer->Add(row, 1, wxEXPAND);
  bodySizer->Add(0, 2, 0, wxEXPAND);
  SetFrameSizer(bodySizer);
  Layout();

  SetState(kStateIdle);

  buttonBarHeight = bottomBar->GetMinSize().y;
  minWidth = GetSizer()->GetMinSize().x + ScrollBarDP::GetBarWidth();
  const wxSize client = ClientArea();
  SetSize(-1, -1, std::max(minWidth, client.x), client.y, 0);
  if (centred) {
    // Placed as the default is, for this size. A position once, not a centring kept up: the
    // person's resizing and collapsing move nothing.
    const wxSize settled = GetSize();
    const dialoggeom::Rect r = RestoreRect(dialoggeom::Stored(), CurrentDisplays(), settled, settled.x, settled.y);
    SetSize(int(r.x), int(r.y), -1, -1, 0);
  }
  // Floats over the host's document windows: the stay-on-top style asks the window manager for it.
  pl::test::Calls::Record("SetFloatingLevel 5");
  RegisterScriptCommands(true);
}

DaubTool::~DaubTool() {
  RegisterScriptCommands(false);
  if (wxConfigBase* prefs = Preferences()) {
    SaveGeometry(prefs, "");
    prefs->Flush();
  }
  filterButtons.clear();
  buttonRefs.clear();
}

// ---- construction ----

DPFilterButton* DaubTool::MakeFilterButton(wxWindow* page, int id, const wxString& name) {
  auto* button = new DPFilterButton(page, id, name, wxDefaultPosition, wxDefaultSize, 0);
  button->SetFont(PixelFont(GetFont(), 13));
  Bind(wxEVT_COMMAND_BUTTON_CLICKED, &DaubTool::OnFilterButton, this, id);
  return button;
}

wxWindow* DaubTool::BuildSectionPages(wxWindow* parent, int32_t s, const std::vector<wxString>& tabCaptions,
                                      int32_t filterCount) {
  SectionRecord& section = *sections[size_t(s)];
  section.hasFavoritesPage = false;
  const int tabCount = int(tabCaptions.size());
  if (tabCount == 0) {
    sectionFilterCounts[size_t(s)] = 0;
    section.favoriteCount = 0;
    return nullptr;
  }
  NotebookPanelDP* strip = nullptr;
  if (tabCount > 1 && !section.tabStrip) {
    strip = new NotebookPanelDP(this, wxID_ANY);
    section.tabStrip = strip;
  } else {
    strip = dynamic_cast<NotebookPanelDP*>(section.tabStrip);
  }

  std::vector<FilterBtnPanel*> pages;
  std::vector<wxGridSizer*> grids;
  std::vector<wxBoxSizer*> boxes;
  std::vector<int> columns;
  for (int t = 0; t < tabCount; ++t) {
    pages.push_back(new FilterBtnPanel(parent, NewFilterId()));
    const int onTab = t < int(section.tabFilterCounts.size()) ? section.tabFilterCounts[size_t(t)] : 0;
    columns.push_back(PageColumns(tabCount, onTab));
    grids.push_back(new wxGridSizer(0, columns.back(), 0, 0));
    boxes.push_back(new wxBoxSizer(wxVERTICAL));
  }

  std::vector<wxString> favorites;
  wxString favoritesFile;
  if ((filterCount + 15) / 16 + 1 == tabCount) {
    favorites = LoadFavorites(s, &favoritesFile);
    section.favoritesGrid = grids.back();
    section.favoritesPage = pages.back();
    section.favoritesBox = boxes.back();
    section.hasFavoritesPage = true;
  }

  const int32_t first = int32_t(filterButtons.size());
  // Own buttons, tab by tab. Tabs beyond the captions, and filters beyond the section's list,
  // get no button, so the pages and the filter indexes always agree.
  std::vector<std::vector<wxWindow*>> onPage(static_cast<size_t>(tabCount));
  int32_t f = 0;
  const int32_t available = int32_t(section.filters.size());
  for (int t = 0; t < tabCount && t < int(section.tabFilterCounts.size()); ++t) {
    for (int32_t k = 0; k < section.tabFilterCounts[size_t(t)] && f < available; ++k, ++f) {
      const int id = NewFilterId();
      DPFilterButton* button = MakeFilterButton(pages[size_t(t)], id, wxString::FromUTF8(section.filters[size_t(f)]->name));
      // Right-clicks of a section without a favourites page reach no handler.
      if (section.hasFavoritesPage)
        Bind(wxEVT_COMMAND_BUTTON_RIGHT_CLICKED, &DaubTool::OnToggleFavorite, this, id);
      buttonRefs[id] = ButtonRef{s, f, first + f, -1};
      filterButtons.push_back(button);
      onPage[size_t(t)].push_back(button);
    }
  }
  // The count of own buttons made is what the positions follow.
  filterCount = f;
  sectionFilterCounts[size_t(s)] = f;

  // Favourite buttons: for each entry, every filter whose parameters hold it.
  std::vector<wxWindow*> favoriteButtons;
  bool cut = false;
  for (const int32_t g : FavoriteFilters(section, filterCount, favorites, &cut)) {
    const int id = filterButtons[size_t(first + g)]->GetId();
    const int32_t slot = int32_t(favoriteButtons.size());
    // Its clicks reach the handler bound for its filter's own button, whose id it shares.
    auto* button = new DPFilterButton(pages.back(), id, wxString::FromUTF8(section.filters[size_t(g)]->name),
                                      wxDefaultPosition, wxDefaultSize, 0);
    button->SetFont(PixelFont(GetFont(), 13));
    buttonRefs[id] = ButtonRef{s, g, first + filterCount + slot, slot};
    filterButtons.push_back(button);
    favoriteButtons.push_back(button);
  }
  if (cut) SayFavoritesCut(favoritesFile);
  // The favourites counted are the buttons made, so positions and the grid stay consistent.
  section.favoriteCount = section.hasFavoritesPage ? int32_t(favoriteButtons.size()) : 0;

  for (int t = 0; t < tabCount; ++t) {
    PlaceColumnMajor(grids[size_t(t)], onPage[size_t(t)], columns[size_t(t)]);
    if (section.hasFavoritesPage && t == tabCount - 1) {
      grids[size_t(t)]->SetCols(2);
      PlaceColumnMajor(grids[size_t(t)], favoriteButtons, 2);
    }
    boxes[size_t(t)]->Add(grids[size_t(t)], 1, wxEXPAND | wxALL, 1);
    pages[size_t(t)]->SetSizer(boxes[size_t(t)], true);
  }

  if (strip) {
    // The last page ends up shown, as if each had been selected in turn; selecting only the first
    // and the last spares a layout of every page added before at each addition.
    for (int t = 0; t < tabCount; ++t)
      strip->AddPage(pages[size_t(t)], tabCaptions[size_t(t)], t == 0 || t == tabCount - 1);
    if (favoriteButtons.empty()) strip->SetSelection(0);
    return strip;
  }
  return pages[0];
}

wxPanel* DaubTool::BuildToolsSection(wxWindow* parent) {
  auto* panel = new wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE);
  auto* column = new wxBoxSizer(wxVERTICAL);
  auto* grid = new wxGridSizer(2, 2, 2, 2);
  auto* row = new wxBoxSizer(wxHORIZONTAL);

  auto* title = new wxStaticText(panel, wxID_ANY, Tr("@DaubKit.Hints.Title"), wxDefaultPosition, wxDefaultSize, 0);
  title->SetForegroundColour(*wxBLACK);
  title->SetFont(GetFont().Bold());
  hintLabel = new wxStaticText(panel, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, wxST_NO_AUTORESIZE);
  hintLabel->SetFont(GetFont());
  hintLabel->SetForegroundColour(wxColour(1, 1, 1));
  // A hint set while the Tools section is folded was wrapped at the width the hidden label had
  // then; it is wrapped again at the width it gets when shown, or when the window is resized.
  hintLabel->Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
    event.Skip();
    if (hintUpdating || hintRewrapQueued || !hintLabel || hintLabel->GetClientSize().x == hintWrapWidth) return;
    hintRewrapQueued = true;
    CallAfter([this] {
      hintRewrapQueued = false;
      RewrapHintIfResized();
    });
  });

  auto make = [&](int id, const char* key, int look) {
    return new TextualButton(panel, id, Tr(key), wxString(), look, "TxtBtn");
  };
  paintButton = make(kIdPaint, "@DaubKit.Buttons.Paint.Label", 3);
  eraseButton = make(kIdErase, "@DaubKit.Buttons.Erase.Label", 3);
  fillButton = make(kIdFill, "@DaubKit.Buttons.Fill.Label", 3);
  clearButton = make(kIdClear, "@DaubKit.Buttons.Clear.Label", 3);
  discardButton = make(kIdDiscard, "@DaubKit.Buttons.Discard.Label", 4);
  applyButton = make(kIdApply, "@DaubKit.Buttons.Apply.Label", 4);
  applyButton->SetHighlighted(true);
  SetDefaultItem(applyButton);

  for (TextualButton* b : {paintButton, eraseButton, fillButton, clearButton}) grid->Add(b, 1, wxEXPAND);
  row->Add(0, 0, 1, wxEXPAND);
  row->Add(discardButton);
  row->Add(applyButton);
  column->Add(title);
  column->Add(hintLabel, 0, wxEXPAND | wxBOTTOM, 24);
  column->Add(grid, 0, wxEXPAND | wxTOP | wxBOTTOM, 3);
  column->Add(0, 13, 0, wxEXPAND);
  column->Add(row, 0, wxEXPAND);
  panel->SetSizer(column, true);
  return panel;
}

// ---- layout ----

wxSize DaubTool::ClientArea() const {
  // The window has no decorations, so its client area is the whole window; the toolkit reports the
  // client size only once the display has allocated it, which lags a resize.
  return GetSize();
}

void DaubTool::DoSetSize(int x, int y, int width, int height, int sizeFlags) {
  const wxSize minimum = GetSizer() ? GetSizer()->GetMinSize() : GetMinSize();
  const wxSize s = ClampPaletteSize(width, height, minWidth, minimum);
  if (s.x < -1 || s.y < -1) return;
  DialogBase::DoSetSize(x, y, s.x, s.y, sizeFlags);
}

void DaubTool::UpdateHint() {
  if (!foldPanel || !hintLabel) return;
  hintUpdating = true;
  const bool shownBefore = foldPanel->IsScrollBarShown();
  auto pass = [this] {
    hintLabel->SetLabel(hintText);
    const int w = hintLabel->GetClientSize().x;
    if (w > 0) GUI_Common::WrapLabel(hintLabel, w);
    // The label does not resize itself: its sizer must ask for the wrapped text's height.
    hintLabel->InvalidateBestSize();
    hintLabel->SetMinSize(wxSize(-1, hintLabel->GetBestSize().y));
    if (wxSizer* s = hintLabel->GetContainingSizer()) s->Layout();
    foldPanel->UpdateVirtualSize();
    Layout();
  };
  pass();
  // The scroll bar came or went: wrap once more to the width now left, and no more.
  if (foldPanel->IsScrollBarShown() != shownBefore) pass();
  // The width the label has now, not the one wrapped at: a scroll bar that comes and goes with the
  // wrap must not start it again.
  hintWrapWidth = hintLabel->GetClientSize().x;
  hintUpdating = false;
}

void DaubTool::RewrapHintIfResized() {
  if (hintLabel && !hintText.empty() && hintLabel->GetClientSize().x != hintWrapWidth) UpdateHint();
}

void DaubTool::SetHint(const wxString& text) {
  hintText = text;
  UpdateHint();
}

void DaubTool::PaintBackground(wxDC& dc, const wxRect& r) {
  if (IsIconized()) return;
  const int x = r.x, y = r.y, w = r.width, h = r.height, B = buttonBarHeight;
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(wxBrush(wxColour(128, 128, 128)));
  dc.DrawRectangle(x, y, w, 1);
  dc.DrawRectangle(x, y + h - 1, w, 1);
  dc.DrawRectangle(x, y + 1, 1, h - 2);
  dc.DrawRectangle(x + w - 1, y + 1, 1, h - 2);
  dc.SetBrush(wxBrush(wxColour(196, 196, 196)));
  dc.DrawRectangle(x + 1, y + 1, w - 3, 1);
  dc.DrawRectangle(x + 1, y + 2, 1, h - 3);
  dc.SetBrush(*wxWHITE_BRUSH);
  dc.DrawRectangle(x + 2, y + h - 2, w - 3, 1);
  dc.DrawRectangle(x + w - 2, y + 1, 1, h - 3);
  dc.SetBrush(wxBrush(wxColour(190, 190, 189)));
  dc.DrawRectangle(x + 2, y + h - 3 - B, w - 4, 1);
  dc.SetBrush(wxBrush(wxColour(226, 226, 225)));
  dc.DrawRectangle(x + 2, y + h - 2 - B, w - 4, B);
}

void DaubTool::OnCollapse(wxCommandEvent&) {
  savedClientSize = ClientArea();
  GetSizer()->Show(bodySizer, false, true);
  collapseButton->Hide();
  expandButton->Show();
  Collapse(savedClientSize.x);
}

void DaubTool::OnExpand(wxCommandEvent&) {
  const wxSize client = ClientArea();
  expandButton->Hide();
  collapseButton->Show();
  savedClientSize.x = client.x;
  SetSize(-1, -1, client.x, savedClientSize.y, 0);
  GetSizer()->Show(bodySizer, true, true);
  Layout();
  Refresh(true);
}

void DaubTool::OnAbout(wxCommandEvent&) { ShowAboutBox(this, basicSuite); }

// ---- states ----

int32_t DaubTool::FirstPosition(int32_t section) const {
  int32_t first = 0;
  for (int32_t s = 0; s < section && s < int32_t(sections.size()); ++s)
    first += sectionFilterCounts[size_t(s)] + sections[size_t(s)]->favoriteCount;
  return first;
}

bool DaubTool::IsCurrentButton(int32_t p) const {
  if (currentSection < 0 || currentSection >= int32_t(sections.size())) return false;
  const int32_t base = FirstPosition(currentSection), count = sectionFilterCounts[size_t(currentSection)];
  return p == base + currentFilter || (currentFavorite != -1 && p == base + count + currentFavorite);
}

void DaubTool::ApplyTabRule() {
  if (currentSection < 0 || currentSection >= int32_t(sections.size())) return;
  SectionRecord& section = *sections[size_t(currentSection)];
  if (!section.hasFavoritesPage) return;
  auto* strip = dynamic_cast<NotebookPanelDP*>(section.tabStrip);
  if (!strip) return;
  const int last = int(section.tabCaptions.size()) - 1;
  const int shown = strip->GetSelection();
  if (shown == last || shown == currentFilter / 16) return;
  strip->SetSelection(currentFavorite != -1 ? last : currentFilter / 16);
}

void DaubTool::SetState(int32_t s) {
  if (s < kStateIdle || s > kStatePainting) return;
  TextualButton* tools[] = {paintButton, eraseButton, fillButton, clearButton, discardButton, applyButton};
  if (s == kStateIdle) {
    SetHint(Tr("@DaubKit.Hints.SelectFilter"));
    for (DPFilterButton* b : filterButtons) {
      b->SetToggled(false);
      b->Enable(true);
    }
    if (state != kStateFilterRunning)
      for (TextualButton* b : tools) b->Enable(false);
    foldPanel->ExpandSection(toolsPanel, false);
    foldPanel->UpdateVirtualSize();
    state = kStateIdle;
    return;
  }
  if (s == kStateFilterRunning) {
    wxString name;
    if (currentSection >= 0 && currentSection < int32_t(sections.size()) && currentFilter >= 0 &&
        currentFilter < int32_t(sections[size_t(currentSection)]->filters.size()))
      name = wxString::FromUTF8(sections[size_t(currentSection)]->filters[size_t(currentFilter)]->name);
    SetHint(FillText(Tr("@DaubKit.Hints.FilterSelected"), name));
    foldPanel->ScrollToStart();
    for (size_t p = 0; p < filterButtons.size(); ++p) {
      if (IsCurrentButton(int32_t(p))) {
        filterButtons[p]->SetToggled(true);
        ApplyTabRule();
      } else {
        filterButtons[p]->Enable(false);
      }
    }
    foldPanel->ExpandSection(toolsPanel, false);
    foldPanel->UpdateVirtualSize();
    state = kStateFilterRunning;
    return;
  }
  SetHint(Tr("@DaubKit.Hints.Brush"));
  foldPanel->ScrollToEnd();
  for (size_t p = 0; p < filterButtons.size(); ++p) {
    if (IsCurrentButton(int32_t(p))) {
      filterButtons[p]->Enable(true);
      filterButtons[p]->SetToggled(true);
      ApplyTabRule();
    } else {
      filterButtons[p]->Enable(false);
    }
  }
  for (TextualButton* b : tools) b->Enable(true);
  foldPanel->ExpandSection(toolsPanel, true);
  foldPanel->UpdateVirtualSize();
  // The hint was wrapped while the section was folded: at the width it is shown at, before the
  // window is painted.
  RewrapHintIfResized();
  foldPanel->ScrollToEnd();
  state = kStatePainting;
}

void DaubTool::SetSelectionFields(const ButtonRef& ref) {
  currentSection = ref.section;
  currentFilter = ref.filter;
  currentPosition = ref.position;
  currentFavorite = ref.favorite;
}

void DaubTool::GetSelection(int32_t* section, int32_t* filter, int32_t* position, int32_t* favorite) const {
  if (section) *section = currentSection;
  if (filter) *filter = currentFilter;
  if (position) *position = currentPosition;
  if (favorite) *favorite = currentFavorite;
}

const ButtonRef* DaubTool::FindRef(int id) const {
  const auto it = buttonRefs.find(id);
  return it == buttonRefs.end() ? nullptr : &it->second;
}

TextualButton* DaubTool::GetToolButton(int id) const {
  switch (id) {
    case kIdPaint: return paintButton;
    case kIdErase: return eraseButton;
    case kIdFill: return fillButton;
    case kIdClear: return clearButton;
    case kIdDiscard: return discardButton;
    case kIdApply: return applyButton;
    default: return nullptr;
  }
}

void DaubTool::SelectFilterButton(int32_t position) {
  if (position < 0 || position >= int32_t(filterButtons.size())) return;
  const ButtonRef* ref = FindRef(filterButtons[size_t(position)]->GetId());
  if (!ref) return;
  SetSelectionFields(*ref);
  SetState(kStatePainting);
}

// ---- favourites ----

std::vector<wxString> DaubTool::LoadFavorites(int32_t s, wxString* from, configtext::FileRead* usersCopy) const {
  std::vector<wxString> list;
  if (usersCopy) *usersCopy = configtext::FileRead::kMissing;
  if (s < 0 || s >= int32_t(sections.size())) return list;
  for (const wxString& id : favorites::Read(sections[size_t(s)]->productId, favorites::Folders(), from, usersCopy))
    list.push_back(wxString(kSelectedFilterPrefix) + id);
  return list;
}

void DaubTool::SaveFavorites(int32_t s, const std::vector<wxString>& list) {
  if (s < 0 || s >= int32_t(sections.size()) || sections[size_t(s)]->productId.empty()) return;
  wxArrayString ids;
  for (const wxString& text : list) ids.Add(text.Contains("=") ? text.AfterFirst('=') : wxString());
  favorites::Write(sections[size_t(s)]->productId, ids);
}

void DaubTool::MoveRefs(int32_t from, int32_t by, int skipId) {
  for (auto& [id, ref] : buttonRefs)
    if (id != skipId && ref.position >= from) ref.position += by;
}

void DaubTool::RebuildSectionButtons(int32_t s) {
  if (s < 0 || s >= int32_t(sections.size())) return;
  SectionRecord& section = *sections[size_t(s)];
  if (!section.hasFavoritesPage || !section.favoritesGrid || !section.favoritesPage) return;
  wxString favoritesFile;
  const std::vector<wxString> favs = LoadFavorites(s, &favoritesFile);
  const int32_t first = FirstPosition(s), count = sectionFilterCounts[size_t(s)], favStart = first + count;
  int32_t old = 0;
  for (wxSizerItem* item : section.favoritesGrid->GetChildren())
    if (item->IsWindow()) ++old;
  section.favoritesGrid->Clear(false);
  old = std::min<int32_t>(old, int32_t(filterButtons.size()) - favStart);
  for (int32_t k = 0; k < old; ++k) {
    DPFilterButton* button = filterButtons[size_t(favStart)];
    auto it = buttonRefs.find(button->GetId());
    if (it != buttonRefs.end()) it->second = ButtonRef{s, it->second.filter, first + it->second.filter, -1};
    filterButtons.erase(filterButtons.begin() + favStart);
    // The button may be the one whose right-click is being handled: it goes once the event is over.
    button->Hide();
    wxTheApp->ScheduleForDestruction(button);
  }
  MoveRefs(favStart + old, -old, wxID_NONE);
  std::vector<wxWindow*> made;
  bool cut = false;
  for (const int32_t g : FavoriteFilters(section, count, favs, &cut)) {
    const int id = filterButtons[size_t(first + g)]->GetId();
    const int32_t slot = int32_t(made.size());
    auto* button = new DPFilterButton(section.favoritesPage, id, wxString::FromUTF8(section.filters[size_t(g)]->name),
                                      wxDefaultPosition, wxDefaultSize, 0);
    button->SetFont(PixelFont(GetFont(), 13));
    buttonRefs[id] = ButtonRef{s, g, favStart + slot, slot};
    filterButtons.insert(filterButtons.begin() + favStart + slot, button);
    MoveRefs(favStart + slot, 1, id);
    made.push_back(button);
  }
  if (cut) SayFavoritesCut(favoritesFile);
  section.favoriteCount = int32_t(made.size());
  PlaceColumnMajor(section.favoritesGrid, made, 2);
  if (section.favoritesBox) section.favoritesBox->Layout();
  section.favoritesPage->Layout();
  Layout();
}

int32_t DaubTool::AskYesNo(const wxString& message, const wxString& notAgainKey, bool ask) {
  bool askAgain = true;
  wxConfigBase* prefs = Preferences();
  if (!notAgainKey.empty() && prefs) prefs->Read(notAgainKey, &askAgain, true);
  if (!ask || !askAgain) return wxID_YES;
  MessageDialog box(this, Tr("@DaubKit.WarningsErrors.TitleWarning"), message, notAgainKey.empty() ? 4 : 5);
  const int result = box.ShowModal();
  if (result == kYesNotAgain) {
    if (prefs) {
      prefs->Write(notAgainKey, false);
      prefs->Flush();
    }
    return wxID_YES;
  }
  return result;
}

void DaubTool::OnToggleFavorite(wxCommandEvent& event) {
  const ButtonRef* found = FindRef(event.GetId());
  if (!found) return;
  const ButtonRef ref = *found;
  if (ref.section < 0 || ref.section >= int32_t(sections.size())) return;
  const SectionRecord& section = *sections[size_t(ref.section)];
  if (ref.filter < 0 || ref.filter >= int32_t(section.filters.size())) return;
  // A list read from anything but the user's copy (another program held it, or it was refused) is
  // never saved over it: the change is not saved, and a later one, read once the copy is free, is.
  configtext::FileRead usersCopy = configtext::FileRead::kMissing;
  std::vector<wxString> favs = LoadFavorites(ref.section, nullptr, &usersCopy);
  const bool read = usersCopy == configtext::FileRead::kOk || usersCopy == configtext::FileRead::kMissing;
  const auto save = [&] {
    if (read)
      SaveFavorites(ref.section, favs);
    else if (usersCopy == configtext::FileRead::kHeld)
      favorites::SayHeldChangeNotSaved(section.productId);  // each change says its own outcome
  };
  const wxString notAgain = Localizer::TranslateString("@Common.DialogButtons.NotAgain.Label");
  const auto& params = section.filters[size_t(ref.filter)]->params;
  // A favourite past the ones the page shows has no favourite button, but is one all the same.
  auto listed = [&favs](const wxString& p) {
    return p.Contains(kSelectedFilterPrefix) && std::find(favs.begin(), favs.end(), p) != favs.end();
  };
  const bool favourite = ref.favorite != -1 || std::any_of(params.begin(), params.end(), listed);
  if (favourite) {
    if (AskYesNo(Tr("@DaubKit.WarningsErrors.WarningDelFromFav"), notAgain, true) != wxID_YES) return;
    for (const wxString& p : params) {
      if (!p.Contains(kSelectedFilterPrefix)) continue;
      auto it = std::find(favs.begin(), favs.end(), p);
      if (it != favs.end()) favs.erase(it);
      save();
      RebuildSectionButtons(ref.section);
    }
    return;
  }
  if (AskYesNo(Tr("@DaubKit.WarningsErrors.WarningAddToFav"), notAgain, true) != wxID_YES) return;
  if (favs.size() >= kMaxFavorites) {
    MessageDialog box(this, Tr("@DaubKit.WarningsErrors.TitleWarning"),
                      Tr("@DaubKit.WarningsErrors.WarningTooManyFavsMAC"), 0);
    box.ShowModal();
    return;
  }
  for (const wxString& p : params) {
    if (!p.Contains(kSelectedFilterPrefix)) continue;
    favs.push_back(p);
    save();
    RebuildSectionButtons(ref.section);
  }
}

// ---- the entry's and the run's view ----

void DaubTool::ShowPalette() {
  // Centred on the first opening, else where it was saved (placed before the display maps it).
  Show(true);
  Raise();
}

void DaubTool::DestroyNow() { delete this; }

void DaubTool::RecordRun(int32_t section, int32_t filter, int32_t position) {
  SetSelectionFields(ButtonRef{section, filter, position, -1});
}

void DaubTool::ShowAndSelectFilterButton(int32_t, int32_t, int32_t position) {
  ShowPalette();
  SelectFilterButton(position);
}

// ---- commands ----

void DaubTool::OnFilterButton(wxCommandEvent& event) {
  const ButtonRef* ref = FindRef(event.GetId());
  if (!ref) return;
  SetSelectionFields(*ref);
  if (currentPosition < 0 || currentPosition >= int32_t(filterButtons.size())) {
    SetState(kStateIdle);
    return;
  }
  SetState(kStateFilterRunning);
  bool paintEntered = false;
  int result = -1;
  {
    // The running state is on the screen before the filter's dialog comes up.
    Update();
    const RunInputRefusal refusal(this);
    if (hostCallbacks && hostCallbacks->runFilter)
      result = hostCallbacks->runFilter(currentSection, currentFilter, false, &paintEntered);
  }
  if (currentSection >= 0 && currentSection < int32_t(sections.size()) &&
      sections[size_t(currentSection)]->hasFavoritesPage) {
    RebuildSectionButtons(currentSection);
    if (currentPosition >= 0 && currentPosition < int32_t(filterButtons.size()))
      if (const ButtonRef* now = FindRef(filterButtons[size_t(currentPosition)]->GetId())) SetSelectionFields(*now);
  }
  if (result == 0 && paintEntered) ShowPalette();
  SetState(paintEntered ? kStatePainting : kStateIdle);
  // The filter's dialog is another process's window, which may open right over the palette: the
  // toolkit never tells the buttons the pointer left, so each control asks where it is, as after a
  // modal window of the palette's own.
  HoverAfterModal::TellAll();
}

void DaubTool::ToolCommand(bool paintIn, bool fill, const char* hintKey) {
  if (hostCallbacks && hostCallbacks->setMaskPaintMode) hostCallbacks->setMaskPaintMode(paintIn, fill);
  SetHint(Tr(hintKey));
  foldPanel->ScrollToEnd();
}

void DaubTool::OnToolPaint(wxCommandEvent&) { ToolCommand(true, false, "@DaubKit.Hints.Paint"); }
void DaubTool::OnToolErase(wxCommandEvent&) { ToolCommand(false, false, "@DaubKit.Hints.Erase"); }
void DaubTool::OnToolFill(wxCommandEvent&) { ToolCommand(false, true, "@DaubKit.Hints.Fill"); }
void DaubTool::OnToolClear(wxCommandEvent&) { ToolCommand(true, true, "@DaubKit.Hints.Clear"); }

void DaubTool::OnApply(wxCommandEvent&) {
  if (hostCallbacks && hostCallbacks->applyEffect) hostCallbacks->applyEffect(true, applyAsLayer);
  SetState(kStateIdle);
  SetHint(Tr("@DaubKit.Hints.Apply"));
}

void DaubTool::OnDiscard(wxCommandEvent&) {
  if (hostCallbacks && hostCallbacks->discardEffect) hostCallbacks->discardEffect(true);
  SetState(kStateIdle);
  SetHint(Tr("@DaubKit.Hints.Discard"));
}

void DaubTool::OnCloseWindow(wxCommandEvent& event) {
  if (state == kStatePainting) {
    ShowWarning("@DaubKit.WarningsErrors.ErrorCloseHandling");
    return;
  }
  event.Skip();
}

void DaubTool::ShowWarning(const wxString& text) {
  const wxString shown = text.StartsWith("@") ? Localizer::TranslateString(text) : text;
  MessageDialogDP box(this, shown, 0);
  box.ShowModal();
}

wxString HelpPageAddress(const wxString& bundlePath) {
  wxString path = bundlePath;
  path.Replace("\\", "/");
  const int slash = path.Find('/', true);
  const wxString folder = slash > 0 ? path.Left(size_t(slash)) : wxString();
  wxString url = "file://" + folder + "/Help/index.html";
  url.Replace(" ", "%20");
  return url;
}

void DaubTool::OnHelp(wxCommandEvent&) {
  const pl::Bundle bundle = pl::Bundle::FindLoaded(kPaletteBundleIdentifier);
  wxLaunchDefaultBrowser(HelpPageAddress(wxString::FromUTF8(bundle.Path())), wxBROWSER_NEW_WINDOW);
}

void DaubTool::OnSettings(wxCommandEvent&) {
  SettingsDialog dialog(nullptr);
  if (dialog.ShowModal() != wxID_OK) return;
  long apply = 1;
  if (wxConfigBase* prefs = Preferences()) prefs->Read("Apply", &apply, 1L);
  applyAsLayer = apply != 0;
}

}  // namespace daub
