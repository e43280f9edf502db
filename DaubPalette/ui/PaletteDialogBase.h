// The palette's own dialog frame: a borderless, shaped dialog that draws its frame from shared
// pictures (four frame styles), shows an icon or a drawn title in its title bar and, in the tool
// style, collapse, expand and close buttons; it is moved by dragging its own surface, can collapse
// to its title bar, and saves and restores its rectangle in the preferences.
//
// It has the same name as the widget kit's dialog base of the filter plug-in and lives in the
// palette's namespace, so the two never meet; the palette deliverable exports only its entry.
#pragma once

#include <vector>

#include <wx/bitmap.h>
#include <wx/config.h>
#include <wx/dialog.h>
#include <wx/image.h>

#include "DialogGeometry.h"
#include "WindowPlacement.h"

class TextBitmap;
class TitleBarButton;
class wxSizer;

namespace daub {

enum FrameStyle {
  FrameStyleIconTitle = 0,
  FrameStyleTextTitle = 1,
  FrameStyleToolButtons = 2,
  FrameStyleTool = 3,
};

// The shared pictures of one frame style.
struct FramePieces {
  wxBitmap titleLeft, titleRight, bottomLeft, bottomRight;
  wxImage titleStrip, bottomStrip, leftStrip, rightStrip, collapsedStrip;
  wxBitmap shapeLeft, shapeRight;
};

// The pieces of a style, decoded once; null for a style outside 0 to 3.
const FramePieces* FramePiecesFor(int style);

// The palette's 30 x 16 title icon.
const wxBitmap& PaletteTitleIcon();

// ---- geometry rules without a window ----

// The stored geometry under a key prefix, as RestoreGeometry reads it: while "DialogState" is true
// the width and height come from "DialogOWidth" and "DialogOHeight".
dialoggeom::Stored ReadStoredGeometry(wxConfigBase* config, const wxString& prefix);

// Where a dialog reopens for that stored geometry and that display arrangement.
dialoggeom::Rect RestoreRect(const dialoggeom::Stored& stored, const dialoggeom::Displays& displays,
                             const wxSize& minimum, double defaultWidth, double defaultHeight);

// The display arrangement now (main display, its usable rectangle, every display's bounds).
dialoggeom::Displays CurrentDisplays();

// After a drag: a window top that would sit under the top edge is moved to y 22. With no menu bar
// (usable area starting at 0) every top up to 21 moves; otherwise only tops from 0 to 9.
wxPoint CorrectTopEdge(const wxPoint& position, const wxRect& clientDisplay);

// What a size change of a framed window repaints: the title-bar end and the right border that a
// widening uncovers, the right border after a narrowing, and the bottom band.
struct BorderMetrics {
  int titleRightWidth = 0, titleRightHeight = 0, rightWidth = 0, bottomHeight = 0;
};
std::vector<wxRect> ResizeRefreshRects(const wxSize& oldSize, const wxSize& newSize, const BorderMetrics& m);

// The outline of a window of that size: the two top corner masks (non-white inside) joined by the
// title rows and the body, with the bottom corners trimmed.
wxRegion FrameOutline(int style, int width, int height);

class DialogBase : public PlacedWindow<wxDialog> {
 public:
  DialogBase();
  DialogBase(wxWindow* parent, wxWindowID id, const wxBitmap& icon, const wxString& title, int frameStyle,
             const wxPoint& position, const wxSize& size, long extraStyle);
  ~DialogBase() override;

  void Create(wxWindow* parent, wxWindowID id, const wxBitmap& icon, const wxString& title, int frameStyle,
              const wxPoint& position, const wxSize& size, long extraStyle);

  // Wraps the caller's content in the frame's borders and title row; the dialog owns the sizers.
  void SetFrameSizer(wxSizer* content);

  // Shrinks a tool-style window to its title bar at that width (other styles: nothing). The caller
  // swaps the collapse and expand buttons; any later size setting expands it again.
  void Collapse(int width);
  bool IsIconized() const override { return collapsed; }
  bool Layout() override;

  void GetFrameBorders(int* top, int* bottom, int* left, int* right) const;

  static void RestoreGeometry(wxConfigBase* config, const wxString& prefix, const wxSize& minimum, int* x, int* y,
                              double defaultWidth, double defaultHeight, int* width, int* height);
  void SaveGeometry(wxConfigBase* config, const wxString& prefix);

  // The client area inside the frame; does nothing here.
  virtual void PaintBackground(wxDC& dc, const wxRect& inner);

  // Paints the frame and, unless collapsed, the inner area into dc (what the paint handler draws).
  void PaintFrame(wxDC& dc);

  int GetFrameStyle() const { return frameStyle; }
  wxRect GetStoredRect() const { return storedRect; }
  wxSize GetExpandedSize() const { return expandedSize; }
  bool IsDragging() const { return dragging; }
  TitleBarButton* GetCloseButton() const { return closeButton; }
  TitleBarButton* GetCollapseButton() const { return collapseButton; }
  TitleBarButton* GetExpandButton() const { return expandButton; }
  // Where a click on the title icon asks for the about box (empty without an icon).
  wxRect TitleIconRect() const;

 protected:
  void DoSetSize(int x, int y, int width, int height, int sizeFlags) override;
  // Only the position is put again: a size setting would expand a collapsed window.
  void ApplyPlacement(const wxRect& r) override { SetSize(r.x, r.y, -1, -1, 0); }

  TitleBarButton* closeButton = nullptr;
  TitleBarButton* collapseButton = nullptr;
  TitleBarButton* expandButton = nullptr;

 private:
  void RebuildShape(int width, int height);
  void StoreRect();
  void OnPaint(wxPaintEvent& event);
  void OnEraseBackground(wxEraseEvent&) {}
  void OnMouse(wxMouseEvent& event);
  void OnMouseCaptureLost(wxMouseCaptureLostEvent&) { dragging = false; }
  void OnMouseCaptureChanged(wxMouseCaptureChangedEvent&) { dragging = false; }

  int frameStyle = -1;
  const FramePieces* pieces = nullptr;
  wxBitmap titleIcon;
  TextBitmap* titleLabel = nullptr;
  bool dragging = false;
  wxPoint dragStartMouse{0, 0};
  wxPoint dragStartPos{0, 0};
  bool collapsed = false;
  wxSize expandedSize{0, 0};
  wxRect storedRect{0, 0, 0, 0};

  wxDECLARE_EVENT_TABLE();
};

}  // namespace daub
