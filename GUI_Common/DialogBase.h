// The common base of the program's modal dialogs: frame style and window name, the 13-pixel Arial
// dialog font, a background painted only through PaintBackground, a record of the dialog's outer
// rectangle, and saving and restoring that rectangle in a configuration.
// DialogBaseNative is its twin for the palette: the same, without following the user's moves.
#pragma once

#include <wx/config.h>
#include <wx/dialog.h>
#include <wx/timer.h>

#include "DialogGeometry.h"
#include "WindowPlacement.h"

class DialogBase : public PlacedWindow<wxDialog> {
 public:
  DialogBase() = default;
  DialogBase(wxWindow* parent, wxWindowID id, const wxBitmap& icon, const wxString& title, bool noMaximize,
             const wxPoint& pos, const wxSize& size);
  ~DialogBase() override = default;

  // The icon is accepted and not used.
  void Create(wxWindow* parent, wxWindowID id, const wxBitmap& icon, const wxString& title, bool noMaximize,
              const wxPoint& pos, const wxSize& size);

  // Paints the dialog's background into rect (the client area); draws nothing here.
  virtual void PaintBackground(wxDC& dc, const wxRect& rect);

  // The outer rectangle as last recorded (all 0 before Create); while the dialog is maximised, the
  // one it had before.
  wxRect GetRecordedRect() const { return windowRect; }

  // Writes the recorded rectangle and the main display's size under prefix + "DialogX" ...
  // "DisplayHeight"; sets an existing prefix + "DialogState" to false.
  void SaveGeometry(wxConfigBase* config, const wxString& prefix);
  // Computes the rectangle the caller should apply (see DialogGeometry.h); moves nothing. Each
  // pointer is written only when not null.
  static void RestoreGeometry(wxConfigBase* config, const wxString& prefix, const wxSize& minSize, int* x, int* y,
                              double defaultWidth, double defaultHeight, int* width, int* height);
  // The display arrangement now, as RestoreGeometry sees it.
  static dialoggeom::Displays CurrentDisplays();

  // Showing starts the placement (PlacedWindow): until the window is on the screen, the rectangle
  // the program gave is what the dialog records, and the window is put there once it is on the
  // screen.

 protected:
  void DoSetSize(int x, int y, int width, int height, int sizeFlags) override;

 private:
  void Record();
  void AllowMaximize();
  void OnPaint(wxPaintEvent& event);
  void OnEraseBackground(wxEraseEvent&) {}
  void OnSize(wxSizeEvent& event);
  void OnMove(wxMoveEvent& event);

  wxRect windowRect{0, 0, 0, 0};

  wxDECLARE_EVENT_TABLE();
};

class DialogBaseNative : public PlacedWindow<wxDialog> {
 public:
  DialogBaseNative() = default;
  DialogBaseNative(wxWindow* parent, wxWindowID id, const wxBitmap& icon, const wxString& title, bool noMaximize,
                   const wxPoint& pos, const wxSize& size);
  ~DialogBaseNative() override = default;

  void Create(wxWindow* parent, wxWindowID id, const wxBitmap& icon, const wxString& title, bool noMaximize,
              const wxPoint& pos, const wxSize& size);
  virtual void PaintBackground(wxDC& dc, const wxRect& rect);
  wxRect GetRecordedRect() const { return windowRect; }

 protected:
  void DoSetSize(int x, int y, int width, int height, int sizeFlags) override;

 private:
  void Record();
  void AllowMaximize();
  void OnPaint(wxPaintEvent& event);
  void OnEraseBackground(wxEraseEvent&) {}

  wxRect windowRect{0, 0, 0, 0};

  wxDECLARE_EVENT_TABLE();
};
