/*
 * Builds, draws and hit-tests the list of filters, and scrolls it inside a panel. The constructor
 * makes one entry per registered filter and sorts pointers to it into the categories; painting
 * draws the current category and records the text and star rectangles, and the mouse code looks up
 * clicks and hovers in those rectangles. Choices leave as command events, while a click on a star
 * also changes the caller's favourites array and the favourites category together. The container
 * places the browser at the scroll offset, and the panel's UpdateContent has to run after the
 * category changes so that the scroll range fits the new rows.
 */
#include "FilterBrowser.h"

#include <algorithm>
#include <cmath>

#include <wx/dcbuffer.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/sizer.h>

#include "DialogMessages.h"
#include "IPMFilterRegistry.h"
#include "Localizer/Localizer.h"

namespace {

const wxColour kEvenRow(50, 50, 50);
const wxColour kOddRow(44, 44, 44);
const wxColour kSelectedText(252, 163, 19);
const wxColour kHoverText(255, 255, 255);
const wxColour kText(193, 193, 193);

// Whether (x, y) lies inside the five-pointed star of outer radius ro and inner radius ri around
// (cx, cy), one point straight up.
bool InStar(double x, double y, double cx, double cy, double ro, double ri) {
  // Ten corners, 36 degrees apart, alternate between the outer and the inner radius. The first is
  // at -90 degrees, which is straight up because y grows downwards.
  double px[10], py[10];
  for (int k = 0; k < 10; ++k) {
    const double a = -M_PI / 2 + k * M_PI / 5;
    const double r = k % 2 == 0 ? ro : ri;
    px[k] = cx + r * std::cos(a);
    py[k] = cy + r * std::sin(a);
  }
  bool inside = false;
  // Even-odd rule: each edge crossed by a ray from the point towards larger x flips the answer. An
  // edge whose ends have the same y fails the first test, so the division never gets a zero.
  for (int i = 0, j = 9; i < 10; j = i++)
    if ((py[i] > y) != (py[j] > y) && x < (px[j] - px[i]) * (y - py[i]) / (py[j] - py[i]) + px[i]) inside = !inside;
  return inside;
}

}  // namespace

wxBitmap MakeBrowserStar(const wxColour& colour) {
  constexpr int kSize = 11, kSamples = 4;
  wxImage image(kSize, kSize);
  image.InitAlpha();
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      int hits = 0;
      // Each pixel is tested at 4 x 4 points and the share that hits becomes its alpha, which
      // softens the edge: 8 hits of 16 give 8 * 255 / 16 = 127.
      for (int sy = 0; sy < kSamples; ++sy)
        for (int sx = 0; sx < kSamples; ++sx)
          if (InStar(x + (sx + 0.5) / kSamples, y + (sy + 0.5) / kSamples, 5.5, 6.0, 5.6, 2.3)) ++hits;
      image.SetRGB(x, y, colour.Red(), colour.Green(), colour.Blue());
      image.SetAlpha(x, y, static_cast<unsigned char>(hits * 255 / (kSamples * kSamples)));
    }
  return wxBitmap(image);
}

const std::vector<std::vector<const char*>>& VUROzizFilterbrowser::CategoryMembers() {
  // The list at position k - 1 belongs to category k. The order of the names inside a list does
  // not affect the display, which follows the registry, and a name that is not registered simply
  // gives no row.
  static const std::vector<std::vector<const char*>> kLists = {
      {"BiColorFilters", "BiColorUserDefined", "BrillianceWarmth", "BWConversion", "ClassicalSoftFocus",
       "ContrastColorRange", "ContrastOnly", "CrossBalanceFT", "CrossProcessingFT", "DarkenLightenCenter",
       "DynamicSkinSoftener", "FilmEffectsFT", "FilmGrain", "Fog", "GraduatedFilters", "GraduatedFog",
       "GraduatedNeutralDensity", "GraduatedUserDefined", "HighKey", "InfraredFilm", "LowKey", "PaperToner",
       "Polarization", "ProContrast", "ReflectorEffects", "RemoveColorCast", "SkylightFilter", "Sunshine", "Vignette",
       "VignetteBlur", "WhiteNeutralizer"},
      {"BleachBypass", "BurntSienna", "Colorize", "ColorStylizer", "DetailStylizer", "Duplex", "Flux", "Foliage",
       "GlamourGlow", "IndianSummer", "InfraredThermalCamera", "Ink", "Midnight", "MondayMorning", "OldPhoto", "Pastel",
       "PhotoStylizer", "PolaroidTransfer", "SaturationStylizer", "TonalContrast", "Solarization"},
      {"BiColorFilters", "BrillianceWarmth", "BWConversion", "FilmEffectsFT", "Fog", "Foliage", "GraduatedFilters",
       "GraduatedFog", "GraduatedNeutralDensity", "IndianSummer", "InfraredFilm", "PaperToner", "Polarization",
       "ProContrast", "SkylightFilter", "Sunshine"},
      {"BleachBypass", "BWConversion", "ClassicalSoftFocus", "CrossProcessingFT", "DarkenLightenCenter",
       "DynamicSkinSoftener", "GlamourGlow", "HighKey", "Midnight", "PaperToner", "PhotoStylizer", "PolaroidTransfer",
       "ReflectorEffects", "TonalContrast", "SkylightFilter", "Vignette"},
      {"BWConversion", "ClassicalSoftFocus", "DarkenLightenCenter", "DynamicSkinSoftener", "FilmEffectsFT", "FilmGrain",
       "GlamourGlow", "Midnight", "MondayMorning", "Pastel", "PhotoStylizer", "ReflectorEffects", "TonalContrast",
       "Vignette", "VignetteBlur", "WhiteNeutralizer"},
      {"BrillianceWarmth", "ColorStylizer", "ContrastColorRange", "ContrastOnly", "DarkenLightenCenter", "Duplex",
       "GraduatedFilters", "GraduatedNeutralDensity", "InfraredFilm", "LowKey", "Midnight", "MondayMorning",
       "Polarization", "PolaroidTransfer", "ProContrast", "RemoveColorCast"},
      {"BiColorFilters", "BurntSienna", "Colorize", "ColorStylizer", "CrossBalanceFT", "DetailStylizer", "Flux",
       "InfraredFilm", "InfraredThermalCamera", "Ink", "Midnight", "MondayMorning", "OldPhoto", "Pastel",
       "SaturationStylizer", "Solarization"}};
  return kLists;
}

wxBEGIN_EVENT_TABLE(VUROzizFilterbrowser, wxControl)
  EVT_PAINT(VUROzizFilterbrowser::OnPaint)
  EVT_ERASE_BACKGROUND(VUROzizFilterbrowser::OnEraseBackground)
  EVT_MOUSE_EVENTS(VUROzizFilterbrowser::OnMouse)
wxEND_EVENT_TABLE()

VUROzizFilterbrowser::VUROzizFilterbrowser(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                                           long style, IPMFilterRegistry* registry_, wxArrayString* favourites_,
                                           const wxArrayString* categoryNames)
    : favourites(favourites_), registry(registry_) {
  wxControl::Create(parent, id, pos, size, style, wxDefaultValidator, "control");
  // Needed by the buffered paint DC in OnPaint; together with the empty erase handler it keeps the
  // background from being cleared before each paint, which would flicker.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  starImage = MakeBrowserStar(wxColour(88, 88, 88));
  starHoverImage = MakeBrowserStar(wxColour(185, 185, 185));
  favouriteStarImage = MakeBrowserStar(wxColour(182, 77, 77));
  // The order of these three calls matters: MeasureEntries needs both the font and the entries.
  SetupFont();
  BuildCategories(categoryNames);
  MeasureEntries();
}

VUROzizFilterbrowser::~VUROzizFilterbrowser() {
  // Category 0 holds each entry exactly once and the other categories only share its pointers, so
  // deleting through any other list would free an entry twice.
  for (BrowserEntry* e : categories[0].entries) delete e;
}

void VUROzizFilterbrowser::SetupFont() {
  wxFont f = GetFont();
  f.SetFaceName("Arial");
  f.SetWeight(wxFONTWEIGHT_BOLD);
  // Width 0 lets the toolkit choose the width that goes with a height of 13 pixels.
  f.SetPixelSize(wxSize(0, 13));
  font = f;
  SetFont(font);
}

void VUROzizFilterbrowser::BuildCategories(const wxArrayString* names) {
  const size_t n = names ? names->GetCount() : 0;
  for (size_t i = 0; i < kCategoryCount; ++i) {
    // The last name given belongs to the favourites and the ones before it fill the categories
    // from 0 up. With three names, categories 0 and 1 get the first two, category 8 the third, and
    // 2 to 7 stay unnamed.
    if (i < kCategoryCount - 1 && n > 0 && i < n - 1) categories[i].name = (*names)[i];
    if (i == kCategoryCount - 1 && n > 0) categories[i].name = (*names)[n - 1];
  }
  // Without a registry the categories stay empty, and the browser shows no rows.
  if (!registry) return;
  wxArrayString ids;
  registry->GetFilterNames(ids, true);
  const auto& lists = CategoryMembers();
  for (const wxString& id : ids) {
    auto* entry = new BrowserEntry{registry->GetDisplayName(id), id};
    categories[0].entries.push_back(entry);
    for (size_t k = 1; k <= 7; ++k)
      for (const char* member : lists[k - 1])
        if (id == wxString("lup3::") + member) {
          categories[k].entries.push_back(entry);
          // Stops at the first match, so a filter gets one row per category at most.
          break;
        }
    // At start the favourites also come in registry order, whereas one added later by
    // ToggleFavorite goes to the end. A favourite that is not registered has no row but stays in
    // the array.
    if (favourites && favourites->Index(id, true) != wxNOT_FOUND) categories[kFavourites].entries.push_back(entry);
  }
}

void VUROzizFilterbrowser::MeasureEntries() {
  maxTextWidth = lineHeight = 0;
  // Measured over all filters, not just the current category, so neither width nor row height
  // changes when the category does.
  for (const BrowserEntry* e : categories[0].entries) {
    int w = 0, h = 0, descent = 0;
    GetTextExtent(e->displayName, &w, &h, &descent, nullptr, &font);
    maxTextWidth = std::max(maxTextWidth, w);
    lineHeight = std::max(lineHeight, h + descent);
  }
}

wxSize VUROzizFilterbrowser::DoGetBestSize() const {
  // The 20 pixels left of the label hold the star and another 20 are kept free at its right, so at
  // this width no label is shortened.
  const int width = std::max(20, maxTextWidth + 40);
  // The height follows the current category: 10 rows with a line height of 18 need (18 + 6) * 10 =
  // 240. GetMinSize calls this function directly, so the sizer gets the new height after a switch
  // in spite of the cached value.
  const wxSize best(width, (lineHeight + 6) * int(categories[currentCategory].entries.size()));
  CacheBestSize(best);
  return best;
}

void VUROzizFilterbrowser::SetCategory(int index) {
  // Only the upper end needs refusing, as negative numbers select the favourites. This repaints
  // but does not resize; the panel's UpdateContent does that.
  if (index >= kCategoryCount) return;
  currentCategory = index < 0 ? kFavourites : index;
  Refresh();
}

void VUROzizFilterbrowser::SetSelectedFilter(const wxString& filterId) {
  // Marks the row without sending an event, so a handler of the browser's own events can call it
  // without setting off another one.
  if (filterId == selectedFilter) return;
  selectedFilter = filterId;
  Refresh();
}

wxArrayString VUROzizFilterbrowser::GetIdsOf(int k) const {
  wxArrayString out;
  if (k < 0 || k >= kCategoryCount) return out;
  for (const BrowserEntry* e : categories[k].entries) out.Add(e->filterId);
  return out;
}

wxArrayString VUROzizFilterbrowser::GetCategoryIds() const { return GetIdsOf(currentCategory); }

wxArrayString VUROzizFilterbrowser::GetCategoryDisplayNames() const {
  wxArrayString out;
  for (const BrowserEntry* e : categories[currentCategory].entries) out.Add(e->displayName);
  return out;
}

wxString VUROzizFilterbrowser::GetCategoryName() const { return categories[currentCategory].name; }

void VUROzizFilterbrowser::ToggleFavorite(const wxString& filterId) {
  if (!favourites) return;
  if (favourites->Index(filterId, true) == wxNOT_FOUND) {
    // The limit applies to adding only, and it counts the whole array, including ids that have no
    // row here.
    if (favourites->GetCount() >= kMaxFavourites) {
      dialogmsg::ShowBox(this, Localizer::Translate("@VUROziz.WarningsErrors.TitleWarning"),
                         Localizer::Translate("@VUROziz.WarningsErrors.WarningTooManyFavsMAC"), 0);
      return;
    }
    BrowserEntry* found = nullptr;
    for (BrowserEntry* e : categories[0].entries)
      if (e->filterId == filterId) found = e;
    // An id without an entry is added to neither list, which keeps the array and the favourites
    // category in step.
    if (found) {
      categories[kFavourites].entries.push_back(found);
      favourites->Add(filterId);
    }
  } else {
    auto& fav = categories[kFavourites].entries;
    fav.erase(std::remove_if(fav.begin(), fav.end(), [&](BrowserEntry* e) { return e->filterId == filterId; }),
              fav.end());
    while (favourites->Index(filterId, true) != wxNOT_FOUND) favourites->Remove(filterId);
    if (currentCategory == kFavourites) {
      // The row vanishes from the list on screen, so the parent is told. The event is queued
      // rather than processed, and its handler runs after the mouse handling that led here has
      // returned.
      wxCommandEvent event(wxEVT_COMMAND_CHOICE_SELECTED, GetId());
      event.SetEventObject(this);
      event.SetInt(0);
      GetEventHandler()->AddPendingEvent(event);
    }
  }
  Refresh();
}

void VUROzizFilterbrowser::Send(wxEventType type, const wxString& id, int integer) {
  wxCommandEvent event(type, GetId());
  event.SetEventObject(this);
  event.SetString(id);
  event.SetInt(integer);
  // Handled at once: whatever the parent does in its handler is done before the caller's next line
  // runs.
  GetEventHandler()->ProcessEvent(event);
}

void VUROzizFilterbrowser::PaintTo(wxDC& dc, const wxSize& client) {
  const int W = client.x, H = client.y;
  const int rowHeight = lineHeight + 6;
  dc.SetFont(font);
  dc.SetPen(*wxTRANSPARENT_PEN);
  // Rebuilt on every paint with one rectangle per row, so that index i means row i here and in the
  // mouse code.
  textRects.clear();
  starRects.clear();
  const std::vector<BrowserEntry*> rows = categories[currentCategory].entries;
  for (size_t i = 0; i < rows.size(); ++i) {
    const int y0 = int(i) * rowHeight;
    const BrowserEntry* e = rows[i];
    const bool favourite = favourites && favourites->Index(e->filterId, true) != wxNOT_FOUND;
    const wxBitmap* star = favourite ? &favouriteStarImage : &starImage;
    dc.SetBrush(wxBrush(i % 2 == 0 ? kEvenRow : kOddRow));
    wxString label = e->displayName;
    wxCoord tw = 0, th = 0;
    dc.GetTextExtent(label, &tw, &th);
    wxRect text(20, y0 + 3 + (lineHeight - th) / 2, tw, th);
    // A label that passes the right edge loses two characters at a time until it ends 20 pixels
    // before the edge, which leaves room for the dots. With W = 100, a label 90 wide is cut to 60
    // or less. The hit rectangle takes the cut width, without the dots.
    if (20 + tw > W) {
      do {
        label.RemoveLast(std::min<size_t>(2, label.length()));
        dc.GetTextExtent(label, &tw, &th);
        text.width = tw;
      } while (20 + tw > W - 20 && !label.empty());
      label += "...";
    }
    textRects.push_back(text);
    dc.DrawRectangle(0, y0, W, rowHeight);
    // The label is drawn twice, first in black one pixel higher, which gives the text a dark upper
    // edge.
    dc.SetTextForeground(*wxBLACK);
    dc.DrawText(label, 20, text.y - 1);
    // Selection wins over hover, so the selected row keeps its colour under the pointer.
    dc.SetTextForeground(e->filterId == selectedFilter ? kSelectedText : int(i) == rowHover ? kHoverText : kText);
    dc.DrawText(label, 20, text.y);
    // The hover star replaces the red favourite star too, and has to be chosen before the position
    // is worked out from its size.
    if (int(i) == starHover) star = &starHoverImage;
    // Centres the star on the text line: with a line height of 18 and a star 11 high, it starts at
    // y0 + 2 + 9 - 5 = y0 + 6.
    const int sy = y0 + 2 + lineHeight / 2 - star->GetHeight() / 2;
    starRects.emplace_back(6, sy, star->GetWidth(), star->GetHeight());
    dc.DrawBitmap(*star, 6, sy, true);
  }
  int y = int(rows.size()) * rowHeight;
  if (y < H) {
    if (currentCategory == kFavourites) {
      // Empty favourite slots are striped as well, up to 17 rows. Each rectangle reaches down to
      // the bottom and the next one is painted over it, so the last colour fills whatever remains.
      for (size_t slot = rows.size(); y < 17 * rowHeight; ++slot, y += rowHeight) {
        dc.SetBrush(wxBrush(slot % 2 == 0 ? kEvenRow : kOddRow));
        dc.DrawRectangle(0, y, W, H - y);
      }
    } else {
      // The space below the rows takes the colour the next row would have had, which continues the
      // stripes.
      dc.SetBrush(wxBrush(rows.size() % 2 == 0 ? kEvenRow : kOddRow));
      dc.DrawRectangle(0, y, W, H);
    }
  }
}

void VUROzizFilterbrowser::OnPaint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(this);
  PaintTo(dc, GetClientSize());
}

void VUROzizFilterbrowser::OnMouse(wxMouseEvent& event) {
  const wxPoint p = event.GetPosition();
  const std::vector<BrowserEntry*>& rows = categories[currentCategory].entries;
  // The rectangles come from the last paint and may belong to another category if it was switched
  // since; the smaller count keeps the index inside both vectors.
  const size_t n = std::min(textRects.size(), rows.size());
  const wxEventType type = event.GetEventType();
  if (type == wxEVT_MOTION) {
    bool textHovered = false, starHovered = false;
    for (size_t i = 0; i < n; ++i) {
      if (textRects[i].Contains(p)) {
        textHovered = true;
        // Repaints only when the pointer reaches another row, not on every motion inside the same
        // one.
        if (rowHover != int(i)) {
          rowHover = int(i);
          Refresh();
        }
      }
      if (i < starRects.size() && starRects[i].Contains(p)) {
        starHovered = true;
        if (starHover != int(i)) {
          starHover = int(i);
          Refresh();
        }
        // While the counts differ, the rectangles are known to be out of date, so no tooltip is
        // set from them.
        if (textRects.size() == rows.size())
          SetToolTip(Localizer::Translate(favourites && favourites->Index(rows[i]->filterId, true) != wxNOT_FOUND
                                              ? "@VUROziz.Toolbar.FilterbrowserTabCtrl.DeleteFavoriteButton.Tooltip"
                                              : "@VUROziz.Toolbar.FilterbrowserTabCtrl.AddFavoriteButton.Tooltip"));
      }
    }
    Tail(textHovered, starHovered);
    return;
  }
  if (type == wxEVT_LEFT_UP || type == wxEVT_LEFT_DCLICK) {
    // The ids are copied before anything is sent, so a handler that switches the category or
    // alters the lists cannot change which filter the click meant.
    wxString textId, starId;
    for (size_t i = 0; i < n; ++i) {
      if (textRects[i].Contains(p)) textId = rows[i]->filterId;
      if (i < starRects.size() && starRects[i].Contains(p)) starId = rows[i]->filterId;
    }
    if (type == wxEVT_LEFT_UP) {
      // A single click on the selected filter sends nothing; a double click is sent regardless,
      // with integer 1 in place of 0.
      if (!textId.empty() && textId != selectedFilter) {
        Send(wxEVT_COMMAND_BUTTON_CLICKED, textId, 0);
        SetCursor(wxCursor(wxCURSOR_HAND));
      }
      if (!starId.empty()) {
        // Sent before the toggle, so the parent's handler still finds the favourites as they were.
        Send(wxEVT_COMMAND_ENTER, starId, 0);
        ToggleFavorite(starId);
      }
    } else if (!textId.empty()) {
      Send(wxEVT_COMMAND_BUTTON_CLICKED, textId, 1);
      SetCursor(wxCursor(wxCURSOR_HAND));
    }
    Tail(false, false);
    return;
  }
  // Leaving the window, presses and the remaining mouse events go on to the default handling, and
  // the hover marks are dropped.
  event.Skip();
  Tail(false, false);
}

// Ends each mouse event: it takes back the hover marks that no longer apply and sets the cursor.
// The marks themselves are set in OnMouse, so true here only means that the mark is kept.
void VUROzizFilterbrowser::Tail(bool textHovered, bool starHovered) {
  if (!starHovered && starHover != -1) {
    starHover = -1;
    Refresh();
    // The tooltip belongs to the star, so it goes when the pointer leaves the star, even if it is
    // still over the row's text.
    SetToolTip(wxString());
  }
  if (!textHovered && rowHover != -1) {
    rowHover = -1;
    Refresh();
  }
  SetCursor(wxCursor(textHovered || starHovered ? wxCURSOR_HAND : wxCURSOR_ARROW));
}

// Called through hoverAfterModal with the pointer's position. It works out both marks afresh from
// the rectangles of the last paint, with -1 for none, and leaves tooltip and cursor alone.
void VUROzizFilterbrowser::HoverFromPointer(bool inside, const wxPoint& p) {
  int row = -1, star = -1;
  if (inside) {
    const size_t n = std::min(textRects.size(), categories[currentCategory].entries.size());
    for (size_t i = 0; i < n; ++i) {
      if (textRects[i].Contains(p)) row = int(i);
      if (i < starRects.size() && starRects[i].Contains(p)) star = int(i);
    }
  }
  if (row == rowHover && star == starHover) return;
  rowHover = row;
  starHover = star;
  Refresh();
}

// ---- container and panel ----

wxBEGIN_EVENT_TABLE(VUROzizFilterbrowserContWin, wxPanel)
  EVT_MOUSEWHEEL(VUROzizFilterbrowserContWin::OnMouseWheel)
wxEND_EVENT_TABLE()

VUROzizFilterbrowserContWin::VUROzizFilterbrowserContWin(VUROzizFilterbrowserPanel* owner_)
    : wxPanel(owner_, wxID_ANY, wxPoint(0, 0), wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER, "panel"), owner(owner_) {
  SetBackgroundStyle(wxBG_STYLE_CUSTOM);
  SetSizer(new wxBoxSizer(wxVERTICAL));
}

bool VUROzizFilterbrowserContWin::Layout() {
  wxSizer* s = GetSizer();
  if (!s) return false;
  // The sizer's minimum is the full height of the rows, which may exceed the visible area.
  const int minH = s->GetMinSize().y;
  const wxSize client = GetClientSize();
  // Content that is too tall keeps its full height and is shifted up by the scroll offset: a view
  // 400 high over rows 720 high, scrolled by 100, puts the browser at y -100. Content that fits
  // starts at the top and fills the view.
  if (client.y < minH)
    s->SetDimension(wxPoint(0, -owner->GetScrolledBy()), wxSize(client.x, minH));
  else
    s->SetDimension(wxPoint(0, 0), client);
  return true;
}

void VUROzizFilterbrowserContWin::DoSetSize(int x, int y, int width, int height, int sizeFlags) {
  wxPanel::DoSetSize(x, y, width, height, sizeFlags);
  // A new size can change which of the two placements applies, so the browser is placed again
  // right away.
  Layout();
}

VUROzizFilterbrowserPanel::VUROzizFilterbrowserPanel(wxWindow* parent, int id, IPMFilterRegistry* registry,
                                                     wxArrayString* favourites, const wxArrayString* categoryNames) {
  ScrollPanel::Create(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER,
                      "filterbrowser", 0, true);
  container = new VUROzizFilterbrowserContWin(this);
  // The container must exist before it becomes the scroll target and the browser's parent.
  SetTargetWindow(container);
  // The given id goes to the browser while the panel itself has wxID_ANY, so handlers bound to
  // that id receive the browser's events.
  browser = new VUROzizFilterbrowser(container, id, wxDefaultPosition, wxDefaultSize, wxNO_BORDER, registry,
                                     favourites, categoryNames);
  container->GetSizer()->Add(browser, 1, wxEXPAND, 0);
  UpdateContent();
}

void VUROzizFilterbrowserPanel::UpdateContent() {
  // Read first, because everything below depends on it: the sizer asks the browser, whose height
  // follows the category now shown.
  const wxSize m = container->GetSizer()->GetMinSize();
  SetSizeHints(wxSize(m.x + GetScrollBarWidth(), GetScrollBarMinLength()), wxDefaultSize);
  // The virtual size has to be in place before the panel updates its scrolling from it, and Layout
  // comes after both so that it uses the resulting offset.
  container->SetVirtualSize(m);
  UpdateVirtualSize();
  container->Layout();
  browser->Refresh();
}
