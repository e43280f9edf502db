// One entry of a tab strip: its label, the label rendered as a bitmap (round-edge strips only),
// whether it is enabled, and its rectangle in the strip.
#pragma once

#include <wx/bitmap.h>
#include <wx/gdicmn.h>
#include <wx/string.h>

class TabItem {
 public:
  explicit TabItem(const wxString& label_) : label(label_) {}

  const wxString& GetLabel() const { return label; }
  void SetLabel(const wxString& l) { label = l; }
  const wxBitmap& GetBitmap() const { return labelBitmap; }
  void SetBitmap(const wxBitmap& b) { labelBitmap = b; }
  const wxRect& GetRect() const { return rect; }
  void SetRect(const wxRect& r) { rect = r; }
  bool IsEnabled() const { return enabled != 0; }
  void SetEnabled(bool on) { enabled = on ? 1 : 0; }

 private:
  wxString label;
  wxBitmap labelBitmap;
  int32_t enabled = 1;
  wxRect rect{0, 0, 0, 0};
};
