// Two page pickers with rounded tab ends. RoundEdgeControl: a dark vertical strip of tabs whose
// labels read from bottom to top, with spacer entries that push later tabs down, tabs that can be
// disabled and relabelled, and a look of its own for the last tab. HorizontalRoundEdgeControl: a
// light row of tabs sized to their labels, the selected one standing taller and joined to the
// baseline.
#pragma once

#include <algorithm>
#include <memory>
#include <vector>

#include <wx/bitmap.h>
#include <wx/control.h>
#include <wx/image.h>

#include "KitPaintable.h"
#include "NotebookInterfaces.h"
#include "TabItem.h"

class RoundEdgeControl : public wxControl, public NotebookControlInterface, public KitPaintable {
 public:
  // The position is not used; style bit 8 (wxVERTICAL) chooses the vertical strip, the only one
  // that lays out and draws tabs.
  RoundEdgeControl(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                   const wxSize& size = wxDefaultSize, long style = wxVERTICAL);
  ~RoundEdgeControl() override;

  void SelectTab(int index) override;
  void AddTab(const wxString& label) override { AddTab(label, false); }
  void AddTab(const wxString& label, bool select);
  void AddSpacer() { AddTab("@", true); }
  void SetTab(int index, const wxString& label, bool enabled);
  void SetListener(NotebookInterface* l) override { listener = l; }
  int GetSelection() const { return selection; }
  void SelectAndNotify(int index);

  bool AcceptsFocusFromKeyboard() const override { return false; }
  void PaintTo(wxDC& dc) override;

  size_t GetCount() const { return tabs.size(); }
  const TabItem* GetTab(size_t i) const { return i < tabs.size() ? tabs[i].get() : nullptr; }
  wxRect GetStripRect() const { return stripRect; }
  int GetHoverIndex() const { return hoverIndex; }
  int GetTabWidth() const { return tabWidth; }

 protected:
  wxSize DoGetBestSize() const override { return wxSize(tabWidth + 5, stripRect.height); }
  void DoSetSize(int x, int y, int width, int height, int sizeFlags) override;
  // The label as a bitmap: bold grey text turned to read from bottom to top.
  virtual wxBitmap RenderLabel(const wxString& label) const;

 private:
  void LayoutTabs(wxSize clientSize = wxDefaultSize);
  int HitTest(const wxPoint& p) const;
  void DrawTab(wxDC& dc, int index);
  void OnMouse(wxMouseEvent& event);
  void OnMouseCaptureLost(wxMouseCaptureLostEvent&) { pressed = false; }
  void OnPaint(wxPaintEvent& event);
  void OnEraseBackground(wxEraseEvent&) {}

  long orientation = wxHORIZONTAL;
  std::vector<std::unique_ptr<TabItem>> tabs;
  wxRect stripRect{0, 0, 0, 0};
  int selection = -1;
  int hoverIndex = -1;
  int tabWidth = 25;
  wxImage stripBackground;
  // Pieces by look: 0 normal, 1 selected, 2 last entry, 3 last entry selected.
  wxBitmap topCaps[4], bottomCaps[4];
  wxImage faces[4];
  int pressedIndex = -1;
  bool pressed = false;
  NotebookInterface* listener = nullptr;

  wxDECLARE_EVENT_TABLE();
};

class HorizontalRoundEdgeControl : public wxControl, public NotebookControlInterface, public KitPaintable {
 public:
  HorizontalRoundEdgeControl(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                             const wxSize& size = wxDefaultSize, long style = 0);
  ~HorizontalRoundEdgeControl() override;

  void SelectTab(int index) override;
  void AddTab(const wxString& label) override { AddTab(label, false); }
  void AddTab(const wxString& label, bool select);
  void SetListener(NotebookInterface* l) override { listener = l; }
  int GetSelection() const { return selection; }
  void SelectAndNotify(int index);

  void PaintTo(wxDC& dc) override;

  size_t GetCount() const { return tabs.size(); }
  const TabItem* GetTab(size_t i) const { return i < tabs.size() ? tabs[i].get() : nullptr; }
  wxRect GetStripRect() const { return stripRect; }
  int GetTabHeight() const { return tabHeight; }
  int GetHoverIndex() const { return hoverIndex; }

 protected:
  // Never negative, also before the first layout.
  wxSize DoGetBestSize() const override {
    return wxSize(std::max(0, stripRect.width), std::max(0, stripRect.height));
  }
  void DoSetSize(int x, int y, int width, int height, int sizeFlags) override;
  // The label as a bitmap: letter-spaced grey text.
  virtual wxBitmap RenderLabel(const wxString& label) const;

 private:
  void LayoutTabs(wxSize clientSize = wxDefaultSize);
  int HitTest(const wxPoint& p) const;
  void OnMouse(wxMouseEvent& event);
  void OnMouseCaptureLost(wxMouseCaptureLostEvent&) { pressed = false; }
  void OnPaint(wxPaintEvent& event);
  void OnEraseBackground(wxEraseEvent&) {}

  std::vector<std::unique_ptr<TabItem>> tabs;
  wxRect stripRect{0, 0, 0, 0};
  int selection = -1;
  int hoverIndex = -1;
  int tabHeight = 21;
  int pressedIndex = -1;
  bool pressed = false;
  NotebookInterface* listener = nullptr;

  wxDECLARE_EVENT_TABLE();
};
