// What the kit's tab strips share: their entries and the strip they lie in, the selection and the
// notebook told of a user's choice, painting through PaintTo, and the pointer: the tab under it is
// the hovered one, and a press and a release over the same usable tab pick it.
#pragma once

#include <memory>
#include <vector>

#include <wx/bitmap.h>
#include <wx/control.h>

#include "HoverAfterModal.h"
#include "KitPaintable.h"
#include "NotebookInterfaces.h"
#include "TabItem.h"

class TabStrip : public wxControl, public NotebookControlInterface, public KitPaintable {
 public:
  ~TabStrip() override;

  // Tab passes a tab strip by: it takes no keys and shows no keyboard.
  bool AcceptsFocusFromKeyboard() const override { return false; }

  void AddTab(const wxString& label) override { AddTab(label, false); }
  // Appends a tab, or a spacer for "@", lays the strip out again and repaints it; with select the
  // new tab is chosen as a click would choose it.
  void AddTab(const wxString& label, bool select);
  void SetListener(NotebookInterface* l) override { listener = l; }
  int GetSelection() const { return selection; }
  // Selects as SelectTab does, then tells the notebook.
  void SelectAndNotify(int index);

  // Entries (null for an "@" spacer) and their places, for tests and painting.
  size_t GetCount() const { return tabs.size(); }
  const TabItem* GetTab(size_t i) const { return i < tabs.size() ? tabs[i].get() : nullptr; }
  wxRect GetStripRect() const { return stripRect; }
  int GetHoverIndex() const { return hoverIndex; }
  bool IsPressed() const { return pressed; }

 protected:
  // showsHover: the strip draws the hovered tab, so a change of it repaints the strip.
  TabStrip(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style, bool showsHover);

  // Places the tabs for the client size now (after an entry came or changed).
  virtual void Relayout() = 0;
  // The label as the strip draws it; strips that draw text themselves keep none.
  virtual wxBitmap RenderLabel(const wxString&) const { return wxBitmap(); }

  // The usable tab at p: the hovered one first where tabs overlap; -1 for none.
  int HitTest(const wxPoint& p) const;
  // After a selection moved from one tab to another (not the first ever): the choice event.
  void SendSelectionEvent(int index);
  // Resizes the window; returns the client size asked for when it differs from the old one, else
  // wxDefaultSize. The strip has no border, and the toolkit may report a new client size only later.
  wxSize ResizeTo(int x, int y, int width, int height, int sizeFlags);
  // Refreshes a part of the strip; nothing for an empty one (a strip narrower than its margins).
  void RefreshPart(const wxRect& r);

  std::vector<std::unique_ptr<TabItem>> tabs;
  wxRect stripRect{0, 0, 0, 0};
  int selection = -1;
  int hoverIndex = -1;
  int pressedIndex = -1;
  bool pressed = false;
  NotebookInterface* listener = nullptr;

 private:
  void OnMouse(wxMouseEvent& event);
  void OnMouseCaptureLost(wxMouseCaptureLostEvent&) { pressed = false; }
  void OnPaint(wxPaintEvent& event);
  void OnEraseBackground(wxEraseEvent&) {}
  void HoverFromPointer(bool inside, const wxPoint& p);

  bool showsHover;
  HoverAfterModal hoverAfterModal{this, [this](bool inside, const wxPoint& p) { HoverFromPointer(inside, p); }};

  wxDECLARE_EVENT_TABLE();
};
