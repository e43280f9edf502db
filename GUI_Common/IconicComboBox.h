// The drop-down choice control of the filter panels: the kit's ComboBox with item images (the
// first image fixes the control's height and the face skin is stretched to it), a grouped mode
// (header rows whose name is drawn beside the first item of their group and that can be neither
// chosen nor selected), a dark list skin with a gradient hover bar and a selection mark, and
// parameter binding (the selected index; a whole new item list as text).
#pragma once

#include <set>
#include <vector>

#include "ComboBox.h"
#include "DynamicControlInterface.h"

class IconicComboBox : public ComboBox, public DynamicControlInterface {
 public:
  // Grouped form: items whose text holds '@' are header rows (when grouped).
  IconicComboBox(wxWindow* parent, wxWindowID id, const wxString& value, const wxArrayString& choices, int look,
                 bool itemToolTipsOn, const wxArrayString& groupLabels, bool grouped, const wxString& name);
  IconicComboBox(wxWindow* parent, wxWindowID id, const wxString& value, const wxArrayString& choices, int look,
                 bool itemToolTipsOn, const wxString& name);
  IconicComboBox(wxWindow* parent, wxWindowID id, const wxString& value, const wxArrayString& choices,
                 const wxArrayString& toolTips, int look, bool itemToolTipsOn, const wxString& name);
  ~IconicComboBox() override;

  void SetItemImage(int index, wxBitmap* bitmap);
  void SetOwnsItemImages(bool owns) { ownsItemImages = owns; }
  wxBitmap* GetItemImage(int index) const;
  int AppendItem(const wxString& text, const wxString& toolTip, wxBitmap* bitmap);
  void SelectTab(int index) override;
  void DeleteItem(unsigned int index) override;

  bool IsGrouped() const { return grouped; }
  bool IsHeaderRow(int index) const { return grouped && headerRows.count(index) != 0; }
  bool HasItemImages() const { return hasItemImages; }
  int GetGroupColumnWidth() const { return groupColumnWidth; }
  const wxBitmap& GetSelectionMark(bool hovered) const { return hovered ? hoveredSelectionMark : selectionMark; }

  // The row-stretching rule of the face pictures: old height H to new height N (same width), the
  // rows q = N / 4 .. N - H + q repeating old row q; writes outside the picture are dropped.
  static wxImage StretchRows(const wxImage& image, int newHeight);

  wxSize GetMinSize() const override { return DoGetBestSize(); }

  // The text value of the combo box stays reachable beside the parameter exchange.
  using ComboBox::GetValue;
  using ComboBox::SetValue;
  void SetValue(const wxString& name, int type, const void* value) override;
  bool GetValue(const wxString& name, int type, void* out) override;
  void EnableControl(bool enable) override { Enable(enable); }

  void OnDrawItem(wxDC& dc, const wxRect& rect, int item, int flags) const override;
  void OnDrawBackground(wxDC& dc, const wxRect& rect, int item, int flags) const override;
  wxCoord OnMeasureItem(size_t item) const override;
  wxCoord OnMeasureItemWidth(size_t item) const override;

 protected:
  wxSize DoGetBestSize() const override;
  void DoSetPopupControl(wxComboPopup* popup) override;
  // The closed face in the control's font, with the popup made first so the face can be drawn
  // before the list was ever opened.
  void PaintControl(wxPaintEvent& event) override;

 private:
  void Init();
  void LoadListSkin();
  void DeleteOwnedImages();
  static bool IsHeaderText(const wxString& text) { return text.Find('@') != wxNOT_FOUND; }
  // Widest text extent among the items without '@' (plain) or with one (headers).
  int WidestText(bool headers) const;

  bool ownsItemImages = false;
  wxArrayString groupLabels;
  bool grouped = false;
  bool hasItemImages = false;
  int imageWidth = 0, imageHeight = 0;
  int groupColumnWidth = 0;
  std::set<int> headerRows;
  // One picture per item (null without); beyond its end items have none. Kept here rather than in
  // the toolkit's client data, which the toolkit does not keep for the initial choices.
  std::vector<wxBitmap*> itemImages;
  wxBitmap hoverLeftCap;
  wxImage referenceColumn;
  wxBitmap hoverRightCap;
  wxBitmap selectionMark, hoveredSelectionMark;
};

// The iconic combo box's list: header rows and texts with '@' send no hover event and cannot be
// chosen; the face is painted with the focus flag.
class IconicComboBoxPopup : public ComboBoxPopup {
 public:
  void PaintComboControl(wxDC& dc, const wxRect& rect) override;
  void NotifySelection(int item) override;
  void Pick() override;
  // Rows with "@" in their text are headings: never picked.
  bool IsPickable(int item) const override;

  // Own rows ahead of the base list's table (which keeps pointer motion and leaving): a release
  // picks through the overridden Pick, keys follow the base list's rules.
  void OnLeftUp(wxMouseEvent& event);
  void OnKeyDown(wxKeyEvent& event);

 private:
  wxDECLARE_EVENT_TABLE();
};
