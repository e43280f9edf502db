// The kit's self-drawn, read-only drop-down list on the toolkit's owner-drawn combo box: a skinned
// face of three pictures in four looks, flat list rows, per-item enabled flags and tool tips,
// empty items drawn as separators that the keys skip, a live preview (every row the pointer or
// the keys reach is reported to the owner; closing without a pick reports the committed item
// again), a fixed caption (look 2), and the role of a notebook's tab control.
#pragma once

#include <cstdint>
#include <vector>

#include <wx/odcombo.h>

#include "HoverAfterModal.h"
#include "KitPaintable.h"
#include "NotebookInterfaces.h"

class ComboBoxPopup;

// A key meant for an open list below root acts on that list only: with pick (Return) the list's
// highlighted row is committed, otherwise (Escape) the list closes and keeps the committed item.
// False when no list below root is open. Every dialog with lists sends both keys here first.
bool CloseOpenDropDown(wxWindow* root, bool pick);

class ComboBox : public wxOwnerDrawnComboBox, public NotebookControlInterface, public KitPaintable {
  friend class ComboBoxPopup;

 public:
  // Pictures of the closed control in one state.
  struct FaceGroup {
    wxBitmap leftCap, rightCap;
    wxImage middle;  // one pixel wide, stretched between the caps
  };
  enum { kNormal = 0, kHover = 1, kOpen = 2, kOpenHover = 3, kDisabled = 4 };

  ComboBox();
  ComboBox(wxWindow* parent, wxWindowID id, const wxString& value, const wxArrayString& choices, int look,
           bool sizeToWidestItem, const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
           const wxString& name = "comboBox");
  ComboBox(wxWindow* parent, wxWindowID id, const wxString& value, int n, const wxString choices[], int look,
           bool sizeToWidestItem, const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize);
  ComboBox(wxWindow* parent, wxWindowID id, const wxString& value, const wxArrayString& choices,
           const wxArrayString& toolTips, int look, bool sizeToWidestItem, const wxPoint& pos = wxDefaultPosition,
           const wxSize& size = wxDefaultSize, const wxString& name = "comboBox");
  ~ComboBox() override;

  void SetMinTextWidth(int width) { minTextWidth = width; }
  int GetWidestItemWidth() override;
  void SetItemEnabled(int index, bool enabled);
  bool IsItemEnabled(int index) const;
  void SetItemToolTip(int index, const wxString& text);
  wxString GetItemToolTip(int index) const;
  virtual void DeleteItem(unsigned int index);
  bool HasItemToolTips() const { return hasItemToolTips; }

  // Tells the listener first, then shows the item as committed (SelectTab).
  void Select(int index) override;
  void SetSelection(int index) override { Select(index); }
  using wxOwnerDrawnComboBox::SetSelection;  // the text-range form

  // NotebookControlInterface: SelectTab shows an item as committed without any event.
  void SelectTab(int index) override;
  void AddTab(const wxString& label) override;
  void SetListener(NotebookInterface* listener) override;

  bool AcceptsFocusFromKeyboard() const override { return false; }
  // The list's own window, a top-level window the toolkit makes a child of the face, is no content
  // of the face. Counted as content, it has the toolkit take the face for a container of focusable
  // windows from the list's first opening on, and make the platform refuse the face the focus: a
  // click or a pick then left the keys with the window that had them, while the face was reported
  // as focused.
  bool IsClientAreaChild(const wxWindow* child) const override;
  // After the list was closed from the keyboard the next press opens it again at once: the
  // toolkit's short guard after a close is meant for the press that closed the list.
  void AcceptNextClick() { m_timeCanAcceptClick = 0; }
  // True when the next press is let through at once (AcceptNextClick since the last close); false
  // while a close keeps the toolkit's guard.
  bool NextClickAccepted() const { return m_timeCanAcceptClick == 0; }
  bool IsKeyPopupToggle(const wxKeyEvent& event) const override;

  // State, for the owner and for tests.
  int GetLook() const { return look; }
  bool IsHover() const { return hover; }
  // Sets hover from where the pointer really is: while the list is open the face sees no pointer
  // leaving it, so its hover is stale when the list closes.
  void UpdateHoverFromPointer();
  const wxColour& GetLookColour(int index) const { return colours[index]; }
  const FaceGroup& GetFaceGroup(int group) const { return facePictures[group]; }
  // The face's skin group now (see the table of states).
  int CurrentFaceGroup() const;
  // The popup's highlighted row (the row under the pointer or reached with the keys), -1 for none.
  int HighlightedRow() const;
  ComboBoxPopup* GetPopup();

  void PaintTo(wxDC& dc) override;

  // Measuring and drawing, called by the toolkit's popup and by PaintTo.
  void OnDrawItem(wxDC& dc, const wxRect& rect, int item, int flags) const override;
  void OnDrawBackground(wxDC& dc, const wxRect& rect, int item, int flags) const override;
  wxCoord OnMeasureItem(size_t item) const override;
  wxCoord OnMeasureItemWidth(size_t item) const override;

 protected:
  // Builds the look and creates the window (subclasses that create their own popup call this from
  // their constructor, so their overrides are in place).
  void CreateCombo(wxWindow* parent, wxWindowID id, const wxString& value, const wxArrayString& choices, int look,
                   bool sizeToWidestItem, const wxPoint& pos, const wxSize& size, const wxString& name);
  wxSize DoGetBestSize() const override;
  void DoSetPopupControl(wxComboPopup* popup) override;

  // The table's handlers are overridable: a subclass's override is the one that runs.
  virtual void PaintControl(wxPaintEvent& event);
  virtual void OnEnterWindow(wxMouseEvent& event);
  virtual void OnLeaveWindow(wxMouseEvent& event);
  virtual void OnChildFocus(wxChildFocusEvent& event);

  // The face text: the window name with a fixed caption, else the item's text.
  void DrawFaceText(wxDC& dc, const wxRect& rect, int item) const;
  // The background colour of the nearest ancestor that has one set (own colour without one).
  wxColour SurroundingColour() const;

  FaceGroup facePictures[5];
  wxColour colours[14];
  bool sizeToWidestItem = true;
  bool nameAsCaption = false;
  bool hover = false;
  bool hasItemToolTips = false;
  wxArrayString itemToolTips;
  std::vector<uint16_t> itemEnabled;
  int minTextWidth = 0;
  NotebookInterface* listener = nullptr;
  int look = 0;

 private:
  void SetUpLook(int look);
  void FixHeight();
  // Event-table entries call these, which call the virtual handlers.
  void HandlePaint(wxPaintEvent& e) { PaintControl(e); }
  void HandleEnter(wxMouseEvent& e) { OnEnterWindow(e); }
  void HandleLeave(wxMouseEvent& e) { OnLeaveWindow(e); }
  void HandleChildFocus(wxChildFocusEvent& e) { OnChildFocus(e); }

  HoverAfterModal hoverAfterModal{this, [this](bool, const wxPoint&) { UpdateHoverFromPointer(); }};

  wxDECLARE_DYNAMIC_CLASS(ComboBox);
  wxDECLARE_EVENT_TABLE();
};

// The list of a ComboBox: row heights without the toolkit's margins, the popup's size, the face
// painted through the combo box, the live preview, the pick order and the key steps.
class ComboBoxPopup : public wxVListBoxComboPopup {
 public:
  ComboBoxPopup() = default;
  ~ComboBoxPopup() override = default;

  // The list without the toolkit's border: the rows draw their own frame.
  bool Create(wxWindow* parent) override;
  wxSize GetAdjustedSize(int minWidth, int prefHeight, int maxHeight) override;
  void PaintComboControl(wxDC& dc, const wxRect& rect) override;
  void OnComboKeyEvent(wxKeyEvent& event) override;
  // Characters do not search the list, and no other key steps it from here.
  void OnComboCharEvent(wxKeyEvent& event) override;
  void OnComboDoubleClick() override;
  void OnDismiss() override;

  // Queues the selection event for an item with text that is enabled; changes nothing else.
  virtual void NotifySelection(int item);
  // The combo box's answer when it is a ComboBox and index >= 0; true otherwise.
  bool IsItemEnabled(int index) const;

  // The pick: close (which reports the committed item again), then commit the highlighted row.
  virtual void Pick();
  // One key step of the open list: the highlight moves and is reported; false when the key is not
  // one the list handles.
  bool KeyStep(int keyCode, bool saturate);
  // One key step of the closed list: the item reached is committed as by a pick (or nothing
  // changes); false when the key is not one the list handles.
  bool StepCommitted(int keyCode, bool saturate);
  // Whether a pick can commit the item: one with text that is enabled.
  virtual bool IsPickable(int item) const;

  // The highlighted row (-1 for none): the list's own selection once the list holds the items,
  // kept here before the list window exists (keys on the closed control move it too).
  int GetHighlighted() const;
  void SetHighlighted(int row);
  void OnPopup() override;
  int GetCommitted() const { return m_value; }
  int GetToolTipRow() const { return toolTipRow; }
  NotebookInterface* listener = nullptr;

  // Event handlers (public so tests and subclasses can drive them).
  void OnMotion(wxMouseEvent& event);
  void OnLeaveWindow(wxMouseEvent& event);
  void OnLeftUp(wxMouseEvent& event);
  void OnKeyDown(wxKeyEvent& event);
  void OnChar(wxKeyEvent& event);

 protected:
  wxCoord OnGetRowHeight(size_t line) const override;
  using wxVListBoxComboPopup::OnDrawItem;
  void OnDrawItem(wxDC& dc, const wxRect& rect, size_t n) const override;
  bool IsEmptyItem(int item) const;
  ComboBox* Combo() const;

  int toolTipRow = -1;

  // Commits item a as a pick does after closing the list; an item that cannot be picked changes
  // nothing.
  void Commit(int a);

 private:
  bool ListHoldsItems() const;
  // Where a key step from row n leads (clamped or wrapped into the list); false for a key the
  // list does not step with.
  bool StepFrom(int n, int keyCode, bool saturate, int* to) const;
  int highlighted = -1;

  wxDECLARE_EVENT_TABLE();
};
