// The dark strip along the bottom of the kit's dialogs: creates the requested buttons in one fixed
// order, right-aligns the dialog buttons with one common width, makes OK or Yes the default, keeps
// an optional Prev/Next group with a text centred in the strip, and turns affirmative and negative
// clicks into yes-to-all and no-to-all while its do-not-show-again box is ticked.
#pragma once

#include <wx/hashmap.h>
#include <wx/image.h>
#include <wx/panel.h>

#include "KitPaintable.h"

class CheckBox;
class DialogButton;
class SizerPosition;

// One requested button of the row.
struct DialogButtonDesc {
  DialogButtonDesc(int kind_, int id_, const wxString& label_, const wxString& tooltip_, bool enabled_)
      : kind(kind_), id(id_), label(label_), tooltip(tooltip_), enabled(enabled_) {}
  int kind;
  int id;
  wxString label;
  wxString tooltip;
  bool enabled;
};

// Button kinds.
enum DialogButtonKind {
  kDlgOK = 0,
  kDlgCancel = 1,
  kDlgHelp = 2,
  kDlgPrefs = 3,
  kDlgBrush = 4,
  kDlgSizeGrip = 5,
  kDlgClose = 8,
  kDlgYes = 9,
  kDlgNo = 10,
  kDlgNotAgain = 11,
  kDlgPrev = 12,
  kDlgNext = 13,
  kDlgPrevNextText = 14,
  kDlgCloseImage = 15,
  kDlgSaveImage = 16,
};

WX_DECLARE_HASH_MAP(int, DialogButtonDesc*, wxIntegerHash, wxIntegerEqual, DialogButtonDescMap);

class DialogButtonPanel : public wxPanel, public KitPaintable {
 public:
  // flags bit 0: small buttons (18 px) in a 34 px strip; bit 1: normal buttons in a 34 px strip;
  // neither: normal buttons in a 39 px strip.
  DialogButtonPanel(wxWindow* parent, const DialogButtonDescMap& buttons, int flags);
  ~DialogButtonPanel() override = default;

  void EnableButton(int id, bool enable);
  void SetButton(int id, const wxString& label, const wxString& tooltip, bool enable);
  void ShowPrevNext(bool show);
  void SetPrevNext(bool enablePrev, bool enableNext, const wxString& text);

  bool AcceptsFocus() const override { return false; }
  void PaintTo(wxDC& dc) override;

  CheckBox* GetCheckBox() const { return checkBox; }
  // The id an affirmative answer ends with: 5113 while the do-not-show-again box is ticked.
  int AffirmativeId(int id) const;
  DialogButton* GetPrev() const { return prev; }
  DialogButton* GetNext() const { return next; }
  SizerPosition* GetTextPlace() const { return textPlace; }
  const wxString& GetPrevNextText() const { return prevNextText; }
  const wxImage& GetBackgroundPicture() const { return background; }

 private:
  void OnPaint(wxPaintEvent& event);
  void OnEraseBackground(wxEraseEvent&) {}
  void OnAffirmative(wxCommandEvent& event);
  void OnNegative(wxCommandEvent& event);

  wxImage background;
  CheckBox* checkBox = nullptr;
  DialogButton* prev = nullptr;
  DialogButton* next = nullptr;
  wxString prevNextText;
  SizerPosition* textPlace = nullptr;
  bool prevNextShown = true;

  wxDECLARE_EVENT_TABLE();
};
