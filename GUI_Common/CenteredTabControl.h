// A dark strip of equal-width tabs filling its window between fixed margins, with a short groove
// line in each margin; a page picker for a Notebook. CenteredNotebookPanel puts one above a notebook.
#pragma once

#include <wx/panel.h>

#include "TabStrip.h"

class Notebook;

class CenteredTabControl : public TabStrip {
 public:
  CenteredTabControl(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                     const wxSize& size = wxDefaultSize, long style = 0);

  void SelectTab(int index) override;

  void PaintTo(wxDC& dc) override;

 protected:
  wxSize DoGetBestSize() const override { return stripRect.GetSize(); }
  void DoSetSize(int x, int y, int width, int height, int sizeFlags) override;
  void Relayout() override;

 private:
  void LayoutTabs(int clientWidth);

  int tabHeight = 19;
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
