// A dark strip of equal-width tabs filling its window between fixed margins, with a short groove
// line in each margin; a page picker for a Notebook. CenteredNotebookPanel puts one above a notebook.
#pragma once

#include <memory>
#include <vector>

#include <wx/control.h>
#include <wx/panel.h>

#include "KitPaintable.h"
#include "NotebookInterfaces.h"
#include "TabItem.h"

class Notebook;

class CenteredTabControl : public wxControl, public NotebookControlInterface, public KitPaintable {
 public:
  CenteredTabControl(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                     const wxSize& size = wxDefaultSize, long style = 0);
  ~CenteredTabControl() override;

  void SelectTab(int index) override;
  void AddTab(const wxString& label) override { AddTab(label, false); }
  void AddTab(const wxString& label, bool select);
  void SetListener(NotebookInterface* l) override { listener = l; }
  int GetSelection() const { return selection; }
  void SelectAndNotify(int index);

  // Entries (null for an "@" spacer) and their places, for tests and painting.
  size_t GetCount() const { return tabs.size(); }
  const TabItem* GetTab(size_t i) const { return i < tabs.size() ? tabs[i].get() : nullptr; }
  wxRect GetStripRect() const { return stripRect; }
  int GetHoverIndex() const { return hoverIndex; }
  bool IsPressed() const { return pressed; }

  void PaintTo(wxDC& dc) override;

 protected:
  wxSize DoGetBestSize() const override { return stripRect.GetSize(); }
  void DoSetSize(int x, int y, int width, int height, int sizeFlags) override;

 private:
  void LayoutTabs(int clientWidth);
  int HitTest(const wxPoint& p) const;
  void OnMouse(wxMouseEvent& event);
  void OnMouseCaptureLost(wxMouseCaptureLostEvent&) { pressed = false; }
  void OnPaint(wxPaintEvent& event);
  void OnEraseBackground(wxEraseEvent&) {}

  std::vector<std::unique_ptr<TabItem>> tabs;
  wxRect stripRect{0, 0, 0, 0};
  int selection = -1;
  int hoverIndex = -1;
  int tabHeight = 19;
  int pressedIndex = -1;
  bool pressed = false;
  NotebookInterface* listener = nullptr;

  wxDECLARE_EVENT_TABLE();
};

class CenteredNotebookPanel : public wxPanel {
 public:
  CenteredNotebookPanel(wxWindow* parent, wxWindowID id);
  void AddPage(wxWindow* page, const wxString& label, bool select);
  void SetSelection(int index);
  Notebook* GetNotebook() const { return notebook; }
  CenteredTabControl* GetTabControl() const { return tabs; }

 private:
  Notebook* notebook = nullptr;
  CenteredTabControl* tabs = nullptr;
};
