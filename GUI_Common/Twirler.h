// A collapsible section: a header with a disclosure indicator and a caption that shows or hides a
// content window (and shows an optional alternate window while the content is hidden).
#pragma once

#include <wx/panel.h>
#include <wx/sizer.h>

#include "BaseButton.h"

class Separator;

// The header of a twirler; toggled means expanded.
class TwirlerButton : public BaseButton {
 public:
  TwirlerButton(wxWindow* parent, wxWindowID id, const wxString& label, bool expanded, bool boxed);

  void UpdateLayout();
  void PaintTo(wxDC& dc) override;
  bool AcceptsFocusFromKeyboard() const override { return false; }

  const wxRect& GetLabelRect() const { return labelRect; }
  const wxRect& GetIndicatorRect() const { return indicatorRect; }
  const wxRect& GetLineRect() const { return lineRect; }
  // Which indicator picture the boxed look draws now (0 collapsed, 1 collapsed hover, 2 expanded,
  // 3 expanded hover).
  int IndicatorIndex() const { return (IsToggled() ? 2 : 0) + (IsHoverStateCode(state) ? 1 : 0); }
  // Number of layouts run so far (for tests: a resize to the same size runs none).
  int LayoutCount() const { return layoutCount; }

 protected:
  wxSize DoGetBestSize() const override;
  void DoSetSize(int x, int y, int width, int height, int sizeFlags) override;

 private:
  void OnPaint(wxPaintEvent& event);
  void OnEraseBackground(wxEraseEvent&) {}

  wxRect labelRect, indicatorRect, lineRect;
  wxString caption;
  bool boxed;
  wxBitmap indicatorImages[4];
  wxFont font;
  int layoutCount = 0;

  wxDECLARE_EVENT_TABLE();
};

class Twirler : public wxPanel {
 public:
  enum { kHeaderId = 1000 };

  Twirler() = default;
  Twirler(wxWindow* parent, wxWindowID id, int leftSeparatorLength, int rightSeparatorLength);
  Twirler(wxWindow* parent, wxWindowID id, int separatorLength);
  bool Create(wxWindow* parent, wxWindowID id, int leftSeparatorLength, int rightSeparatorLength);

  void SetContent(const wxString& label, wxWindow* content, wxWindow* alternate, bool fitContent, bool expanded,
                  bool headerFirst);
  void SetCompactContent(const wxString& label, wxWindow* content, bool fitContent, bool expanded);
  void SetExpanded(bool expand);
  bool IsExpanded() const { return content && content->IsShown(); }

  bool AcceptsFocusFromKeyboard() const override { return false; }

  TwirlerButton* GetHeader() const { return header; }
  wxBoxSizer* GetBoxSizer() const { return sizer; }

 private:
  void OnHeaderClicked(wxCommandEvent& event);
  void OnMouse(wxMouseEvent& event) { event.Skip(); }
  void ApplyFit();

  int leftSeparatorLength = 0;
  int rightSeparatorLength = 0;
  bool fitContent = false;
  TwirlerButton* header = nullptr;
  wxBoxSizer* sizer = nullptr;
  wxWindow* content = nullptr;
  wxWindow* alternate = nullptr;

  wxDECLARE_DYNAMIC_CLASS(Twirler);
  wxDECLARE_EVENT_TABLE();
};
