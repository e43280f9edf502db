// Two page pickers with rounded tab ends. RoundEdgeControl: a dark vertical strip of tabs whose
// labels read from bottom to top, with spacer entries that push later tabs down, tabs that can be
// disabled and relabelled, and a look of its own for the last tab. HorizontalRoundEdgeControl: a
// light row of tabs sized to their labels, the selected one standing taller and joined to the
// baseline.
#pragma once

#include <algorithm>

#include <wx/bitmap.h>
#include <wx/image.h>

#include "TabStrip.h"

class RoundEdgeControl : public TabStrip {
 public:
  // The position is not used; style bit 8 (wxVERTICAL) chooses the vertical strip, the only one
  // that lays out and draws tabs.
  RoundEdgeControl(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                   const wxSize& size = wxDefaultSize, long style = wxVERTICAL);

  void SelectTab(int index) override;
  void AddSpacer() { AddTab("@", true); }
  void SetTab(int index, const wxString& label, bool enabled);

  void PaintTo(wxDC& dc) override;

  int GetTabWidth() const { return tabWidth; }

 protected:
  wxSize DoGetBestSize() const override { return wxSize(tabWidth + 5, stripRect.height); }
  void DoSetSize(int x, int y, int width, int height, int sizeFlags) override;
  // The label as a bitmap: bold grey text turned to read from bottom to top.
  wxBitmap RenderLabel(const wxString& label) const override;
  void Relayout() override { LayoutTabs(); }

 private:
  void LayoutTabs(wxSize clientSize = wxDefaultSize);
  void DrawTab(wxDC& dc, int index);

  long orientation = wxHORIZONTAL;
  int tabWidth = 25;
  wxImage stripBackground;
  // Pieces by look: 0 normal, 1 selected, 2 last entry, 3 last entry selected.
  wxBitmap topCaps[4], bottomCaps[4];
  wxImage faces[4];
};

class HorizontalRoundEdgeControl : public TabStrip {
 public:
  HorizontalRoundEdgeControl(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                             const wxSize& size = wxDefaultSize, long style = 0);

  void SelectTab(int index) override;

  void PaintTo(wxDC& dc) override;

  int GetTabHeight() const { return tabHeight; }

 protected:
  // Never negative, also before the first layout.
  wxSize DoGetBestSize() const override {
    return wxSize(std::max(0, stripRect.width), std::max(0, stripRect.height));
  }
  void DoSetSize(int x, int y, int width, int height, int sizeFlags) override;
  // The label as a bitmap: letter-spaced grey text.
  wxBitmap RenderLabel(const wxString& label) const override;
  void Relayout() override { LayoutTabs(); }

 private:
  void LayoutTabs(wxSize clientSize = wxDefaultSize);

  int tabHeight = 21;
};
