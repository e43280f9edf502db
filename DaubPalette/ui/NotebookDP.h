// The palette's tab strip: text tabs packed against the right edge over a notebook that shows one
// page at a time. A tab is chosen by pressing and releasing the left button over it.
#pragma once

#include <vector>

#include <wx/control.h>
#include <wx/panel.h>

#include "KitPaintable.h"
#include "NotebookInterfaces.h"

class Notebook;
class TabItem;

namespace daub {

// The tab rectangles for a strip of that client width: the last tab ends at width - 2, each tab is
// its label's width + 8 wide, the selected one reaches the top edge and the others start 2 lower.
std::vector<wxRect> LayoutTabRects(int clientWidth, const std::vector<int>& labelWidths, int selected,
                                   int tabHeight);

class NotebookControlDP : public wxControl, public NotebookControlInterface, public KitPaintable {
 public:
  NotebookControlDP(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size, long style);
  ~NotebookControlDP() override;

  void SelectTab(int index) override;
  void AddTab(const wxString& label) override;
  void SetListener(NotebookInterface* l) override { listener = l; }
  // A user's choice: selects the tab, then tells the listener.
  void SelectAndNotify(int index);

  void PaintTo(wxDC& dc) override;
  bool AcceptsFocus() const override { return false; }

  int GetSelectedTab() const { return selected; }
  int GetHoverTab() const { return hover; }
  int GetTabCount() const { return int(tabs.size()); }
  wxRect GetTabRect(int index) const;
  wxRect GetStripRect() const { return stripRect; }

 protected:
  wxSize DoGetBestSize() const override;
  void DoSetSize(int x, int y, int width, int height, int sizeFlags) override;

 private:
  void LayoutTabs();
  int TextWidth(const wxString& text) const;
  void OnMouse(wxMouseEvent& event);
  void OnMouseCaptureLost(wxMouseCaptureLostEvent&) { pressed = false; }
  void OnPaint(wxPaintEvent& event);
  void OnEraseBackground(wxEraseEvent&) {}

  std::vector<TabItem*> tabs;  // owned
  // Each tab's label width, measured once when it is added (again only when the font changes):
  // measuring every label at each added tab made thousands of tabs cost minutes.
  std::vector<int> labelWidths;
  wxFont measuredWith;
  wxRect stripRect{0, 0, 0, 0};
  int selected = -1;
  int hover = -1;
  int tabHeight = 20;
  int pressedIndex = -1;
  bool pressed = false;
  NotebookInterface* listener = nullptr;

  wxDECLARE_EVENT_TABLE();
};

class NotebookPanelDP : public wxPanel {
 public:
  NotebookPanelDP(wxWindow* parent, wxWindowID id);

  void AddPage(wxWindow* page, const wxString& label, bool select);
  void SetSelection(int index);
  int GetSelection() const;
  NotebookControlDP* GetStrip() const { return strip; }
  Notebook* GetNotebook() const { return notebook; }

 private:
  NotebookControlDP* strip = nullptr;
  Notebook* notebook = nullptr;
};

}  // namespace daub
