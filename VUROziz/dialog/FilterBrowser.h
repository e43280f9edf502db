// The filter list at the left of the main dialog: the registered filters of one category at a
// time by their display names, the selected one marked, a star on every row that adds the filter
// to or removes it from the favourites. It tells its parent which filter was chosen through
// command events with its own window id and knows nothing of previews or parameters.
#pragma once

#include <vector>

#include <wx/arrstr.h>
#include <wx/bitmap.h>
#include <wx/control.h>
#include <wx/panel.h>

#include "HoverAfterModal.h"
#include "ScrollPanel.h"

class IPMFilterRegistry;

struct BrowserEntry {
  wxString displayName;
  wxString filterId;
};

struct BrowserCategory {
  std::vector<BrowserEntry*> entries;  // owned by category 0 only
  wxString name;
};

class VUROzizFilterbrowser : public wxControl {
 public:
  enum { kCategoryCount = 9, kFavourites = 8, kMaxFavourites = 16 };

  VUROzizFilterbrowser(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
                       IPMFilterRegistry* registry, wxArrayString* favourites, const wxArrayString* categoryNames);
  ~VUROzizFilterbrowser() override;

  // Below 9 shows that category, a negative index the favourites; 9 or more changes nothing.
  void SetCategory(int index);
  int GetCategory() const { return currentCategory; }
  void SetSelectedFilter(const wxString& filterId);
  const wxString& GetSelectedFilter() const { return selectedFilter; }
  wxArrayString GetCategoryIds() const;
  wxArrayString GetCategoryDisplayNames() const;
  wxString GetCategoryName() const;
  // The ids of category k (0 to 8), in display order.
  wxArrayString GetIdsOf(int k) const;
  void ToggleFavorite(const wxString& filterId);

  wxSize GetMinSize() const override { return DoGetBestSize(); }
  int GetRowHeight() const { return lineHeight + 6; }
  // Hit rectangles of the last paint (tests click on them).
  const std::vector<wxRect>& GetTextRects() const { return textRects; }
  const std::vector<wxRect>& GetStarRects() const { return starRects; }
  int GetRowHover() const { return rowHover; }
  int GetStarHover() const { return starHover; }
  // Draws every row into dc sized like the client area (the paint handler's work).
  void PaintTo(wxDC& dc, const wxSize& client);

  // The hard-coded lists of categories 1 to 7 (short names, without the "lup3::" namespace).
  static const std::vector<std::vector<const char*>>& CategoryMembers();

 protected:
  wxSize DoGetBestSize() const override;

 private:
  void SetupFont();
  void BuildCategories(const wxArrayString* categoryNames);
  void MeasureEntries();
  void Send(wxEventType type, const wxString& id, int integer);
  void OnPaint(wxPaintEvent& event);
  void OnEraseBackground(wxEraseEvent&) {}
  void OnMouse(wxMouseEvent& event);
  void Tail(bool textHovered, bool starHovered);
  void HoverFromPointer(bool inside, const wxPoint& p);

  wxArrayString* favourites;  // the dialog's
  wxBitmap starImage, starHoverImage, favouriteStarImage;
  IPMFilterRegistry* registry;
  std::vector<wxRect> textRects;
  std::vector<wxRect> starRects;
  int starHover = -1;
  int rowHover = -1;
  int currentCategory = 0;
  wxString selectedFilter;
  BrowserCategory categories[kCategoryCount];
  wxFont font;
  int maxTextWidth = 0;
  int lineHeight = 0;
  HoverAfterModal hoverAfterModal{this, [this](bool inside, const wxPoint& p) { HoverFromPointer(inside, p); }};

  wxDECLARE_EVENT_TABLE();
};

class VUROzizFilterbrowserPanel;

// The scroll target: holds the browser and moves it as the panel scrolls.
class VUROzizFilterbrowserContWin : public wxPanel {
 public:
  explicit VUROzizFilterbrowserContWin(VUROzizFilterbrowserPanel* owner);
  bool Layout() override;

 protected:
  void DoSetSize(int x, int y, int width, int height, int sizeFlags) override;

 private:
  void OnMouseWheel(wxMouseEvent& event) { event.Skip(); }
  VUROzizFilterbrowserPanel* owner;
  wxDECLARE_EVENT_TABLE();
};

class VUROzizFilterbrowserPanel : public ScrollPanel {
 public:
  VUROzizFilterbrowserPanel(wxWindow* parent, int id, IPMFilterRegistry* registry, wxArrayString* favourites,
                            const wxArrayString* categoryNames);
  ~VUROzizFilterbrowserPanel() override = default;
  bool AcceptsFocusFromKeyboard() const override { return false; }
  VUROzizFilterbrowser* GetBrowser() const { return browser; }
  // After the category changed: the content's height follows the rows shown.
  void UpdateContent();

 private:
  VUROzizFilterbrowser* browser = nullptr;
  VUROzizFilterbrowserContWin* container = nullptr;
};

// The 11 x 11 star: grey 88, grey 185 or red (182, 77, 77), soft-edged, transparent around it.
wxBitmap MakeBrowserStar(const wxColour& colour);
