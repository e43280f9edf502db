// The kit's self-drawn text list: a dark box with one row per item, selected with the mouse
// (several at once with Command or Shift). It does not scroll: it asks for the height of all rows.
// As a parameter listener it follows an integer "selectedIndex" part of its parameter.
#pragma once

#include <vector>

#include <wx/control.h>

#include "DynamicControlInterface.h"
#include "KitPaintable.h"

class ListBox : public wxControl, public DynamicControlInterface, public KitPaintable {
 public:
  ListBox(wxWindow* parent, int id, const wxPoint& position, const wxSize& size, const wxArrayString& choices,
          long style = wxBORDER_NONE, const wxValidator& validator = wxDefaultValidator,
          const wxString& name = "listBox");
  ListBox(wxWindow* parent, int id, const wxPoint& position, const wxSize& size, int n, const wxString choices[],
          long style = wxBORDER_NONE, const wxValidator& validator = wxDefaultValidator,
          const wxString& name = "listBox");
  ~ListBox() override;

  int Append(const wxString& text);
  void Clear();
  int GetCount() const { return int(items.size()); }
  // The row's text, "" for an index without a row.
  wxString GetString(int index) const {
    return index >= 0 && index < GetCount() ? items[size_t(index)].text : wxString();
  }
  bool IsSelected(int index) const;
  int GetSelections(wxArrayInt& out) const;
  void SetSelection(int index);
  void Deselect(int index);
  // The rectangle of a row after the last layout (an empty one for an index without a row).
  wxRect GetRowRect(int index) const;
  const wxFont& GetDrawingFont() const { return drawingFont; }
  // Pixel height asked of the drawing font: 12 for Japanese, else 13.
  int GetDrawingPixelHeight() const { return drawingPixels; }

  wxSize GetMinSize() const override { return DoGetBestSize(); }

  void SetValue(const wxString& name, int type, const void* value) override;
  bool GetValue(const wxString& name, int type, void* out) override;
  void EnableControl(bool enable) override { Enable(enable); }

  void PaintTo(wxDC& dc) override;

 protected:
  wxSize DoGetBestSize() const override;

 private:
  struct Item {
    wxString text;
    bool selected = false;
  };
  void Init(const wxArrayString& choices);
  void LayoutRows();
  int RowHeight() const;
  void OnPaint(wxPaintEvent& event);
  void OnEraseBackground(wxEraseEvent&) {}
  void OnMouse(wxMouseEvent& event);
  void OnChildFocus(wxChildFocusEvent&) {}

  std::vector<Item> items;
  std::vector<wxRect> rows;
  wxFont drawingFont;
  wxColour background{53, 53, 53};
  int anchor = -1;
  int drawingPixels = 13;

  wxDECLARE_EVENT_TABLE();
};
