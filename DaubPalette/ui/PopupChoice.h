// The palette's pop-up choice: a self-drawn face (left cap, stretched middle, arrow button) in a
// dark or light scheme that lights up under the pointer, showing the selected entry; a click
// drops a list of its entries (empty texts are separators). Picking an entry selects it and sends
// the toolkit's combo-box-selected command event with the entry's index and text.
#pragma once

#include <wx/arrstr.h>
#include <wx/control.h>

#include "KitPaintable.h"

namespace daub {

class TavWXCocoaComboBox : public wxControl, public KitPaintable {
 public:
  TavWXCocoaComboBox() = default;
  bool Create(wxWindow* parent, wxWindowID id, const wxArrayString& choices, int selection, int scheme,
              const wxPoint& position, const wxSize& size, long style, const wxValidator& validator,
              const wxString& name);

  unsigned int GetCount() const { return unsigned(entries.size()); }
  int GetSelection() const { return selection; }
  // Selects an entry without an event; an index outside the entries changes nothing.
  void SetSelection(int index);
  wxString GetStringSelection() const;
  // A user's pick of an entry (from the list): selects it and sends the event, also when it was
  // selected already. Separators cannot be picked.
  void PickEntry(int index);
  // Sends the selected event for the current selection; nothing before any selection.
  bool HandleNativeClick(double timestamp);
  void Command(wxCommandEvent& event) override;

  // Tab passes a list by: it shows no keyboard and takes no keys.
  bool AcceptsFocusFromKeyboard() const override { return false; }

  int GetScheme() const { return scheme; }
  int GetHoverState() const { return hover; }
  void PaintTo(wxDC& dc) override;

 protected:
  wxSize DoGetBestSize() const override;

 private:
  void OnPaint(wxPaintEvent& event);
  void OnEraseBackground(wxEraseEvent&) {}
  void OnMouse(wxMouseEvent& event);
  void OnMenu(wxCommandEvent& event);
  // Lit when the pointer is on the face, else plain.
  void UpdateHoverFromPointer();

  wxArrayString entries;
  int selection = -1;
  int scheme = 0;
  int hover = 0;

  wxDECLARE_EVENT_TABLE();
};

}  // namespace daub
