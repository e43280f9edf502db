// The framed notebook of the round-edge look: every page sits in a NotebookArea (a light grey panel
// with an 8-pixel margin and a frame with rounded left corners), picked by a round-edge tab strip
// above (or, with style 0x40, beside) the pages.
#pragma once

#include <wx/panel.h>

#include "KitPaintable.h"
#include "Notebook.h"

class NotebookArea : public wxPanel, public KitPaintable {
 public:
  NotebookArea(wxWindow* parent, wxWindow* page, int top, int left, int right, int bottom);
  void PaintTo(wxDC& dc) override;
  // The strip the last size change asked to repaint (empty when none), for tests.
  const wxRect& GetLastRepaint() const { return lastRepaint; }

 protected:
  void DoSetSize(int x, int y, int width, int height, int sizeFlags) override;

 private:
  void OnPaint(wxPaintEvent& event);
  void OnEraseBackground(wxEraseEvent&) {}

  wxRect lastRepaint;

  wxDECLARE_EVENT_TABLE();
};

class RoundEdgeNotebook : public Notebook {
 public:
  RoundEdgeNotebook(wxWindow* parent, NotebookControlInterface* picker, wxWindowID id)
      : Notebook(parent, picker, id) {}
  bool AcceptsFocusFromKeyboard() const override { return false; }
  wxWindow* PreparePage(wxWindow* page) override;
};

class RoundEdgeNotebookPanel : public wxPanel {
 public:
  // style bit 0x40: tabs in a column at the left; otherwise in a row on top.
  RoundEdgeNotebookPanel(wxWindow* parent, wxWindowID id, long style);
  void AddPage(wxWindow* page, const wxString& label, bool select);
  void SetSelection(int index);
  void LayoutNotebook();
  RoundEdgeNotebook* GetNotebook() const { return notebook; }
  wxWindow* GetPicker() const { return picker; }

 private:
  RoundEdgeNotebook* notebook = nullptr;
  wxWindow* picker = nullptr;
};
