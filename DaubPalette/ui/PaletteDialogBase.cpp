/*
 * Frames a borderless dialog with stretched pictures, clips it to a matching outline, moves it
 * with the mouse and stores its geometry. FramePiecesFor keeps one decoded set of pictures per
 * style, and the outline, the layout borders and the painting all take their measures from it.
 * Create has to run before SetFrameSizer, which needs the style, the pieces and the title buttons.
 * Calls to SetSize arrive in DoSetSize, which renews the shape, refreshes the changed border,
 * records the rectangle and lays out again; SaveGeometry later writes that recorded rectangle.
 */
#include "PaletteDialogBase.h"

#include <wx/dcclient.h>
#include <wx/module.h>
#include <wx/region.h>
#include <wx/sizer.h>

#include "DialogStore.h"
#include "KitArt.h"
#include "KitFocus.h"
#include "KitEvents.h"
#include "KitFont.h"
#include "PaletteArtData.h"
#include "TextBitmap.h"
#include "TitleBarButton.h"

namespace daub {

wxBEGIN_EVENT_TABLE(DialogBase, wxDialog)
  EVT_KIT_MOUSE_GROUP(DialogBase::OnMouse)
  EVT_MOUSE_CAPTURE_LOST(DialogBase::OnMouseCaptureLost)
  EVT_MOUSE_CAPTURE_CHANGED(DialogBase::OnMouseCaptureChanged)
  EVT_ERASE_BACKGROUND(DialogBase::OnEraseBackground)
  EVT_PAINT(DialogBase::OnPaint)
wxEND_EVENT_TABLE()

namespace {

FramePieces LoadPieces(int style) {
  using namespace paletteart;
  FramePieces p;
  auto bmp = [](const char* const* xpm) { return KitArt::Bitmap(xpm); };
  auto img = [](const char* const* xpm) { return KitArt::Image(xpm); };
  switch (style) {
    // The icon and text styles share the bottom corners and the outline pictures, so a change to
    // those shows in both.
    case FrameStyleIconTitle:
      p.titleLeft = bmp(iconTitleLeft);
      p.titleRight = bmp(iconTitleRight);
      p.bottomLeft = bmp(frameBottomLeft);
      p.bottomRight = bmp(frameBottomRight);
      p.titleStrip = img(iconTitleStrip);
      p.bottomStrip = img(iconBottomStrip);
      p.leftStrip = img(iconLeftStrip);
      p.rightStrip = img(iconRightStrip);
      p.shapeLeft = bmp(textShapeLeft);
      p.shapeRight = bmp(textShapeRight);
      break;
    case FrameStyleTextTitle:
      p.titleLeft = bmp(textTitleLeft);
      p.titleRight = bmp(textTitleRight);
      p.bottomLeft = bmp(frameBottomLeft);
      p.bottomRight = bmp(frameBottomRight);
      p.titleStrip = img(textTitleStrip);
      p.bottomStrip = img(textBottomStrip);
      p.leftStrip = img(textLeftStrip);
      p.rightStrip = img(textRightStrip);
      p.shapeLeft = bmp(textShapeLeft);
      p.shapeRight = bmp(textShapeRight);
      break;
    // Both tool styles use the same pictures, and they are the ones that fill collapsedStrip; for
    // the others its height counts as 0.
    case FrameStyleToolButtons:
    case FrameStyleTool:
      p.titleLeft = bmp(toolTitleLeft);
      p.titleRight = bmp(toolTitleRight);
      p.bottomLeft = bmp(toolBottomLeft);
      p.bottomRight = bmp(toolBottomRight);
      p.titleStrip = img(toolTitleStrip);
      p.bottomStrip = img(toolBottomStrip);
      p.leftStrip = img(toolLeftStrip);
      p.rightStrip = img(toolRightStrip);
      p.collapsedStrip = img(toolCollapsedStrip);
      p.shapeLeft = bmp(toolShapeLeft);
      p.shapeRight = bmp(toolShapeRight);
      break;
    // A style without a case yields pieces whose pictures are all invalid, which is why users of
    // the pieces test IsOk.
    default:
      break;
  }
  return p;
}

wxColour PixelColour(const wxImage& image, int x, int y) {
  return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
}

// A picture that was not loaded measures 0, so the border it belongs to simply vanishes from the
// arithmetic.
int HeightOf(const wxImage& i) { return i.IsOk() ? i.GetHeight() : 0; }
int WidthOf(const wxImage& i) { return i.IsOk() ? i.GetWidth() : 0; }

FramePieces* cachedPieces[4] = {nullptr, nullptr, nullptr, nullptr};

// Drops the decoded pieces when the toolkit cleans up, so no picture outlives it.
class DaubPaletteFrameModule : public wxModule {
 public:
  bool OnInit() override { return true; }
  void OnExit() override {
    for (FramePieces*& p : cachedPieces) {
      delete p;
      // Resetting the pointer lets FramePiecesFor decode the set again if the toolkit is started a
      // second time.
      p = nullptr;
    }
  }

 private:
  wxDECLARE_DYNAMIC_CLASS(DaubPaletteFrameModule);
};
wxIMPLEMENT_DYNAMIC_CLASS(DaubPaletteFrameModule, wxModule);

}  // namespace

const FramePieces* FramePiecesFor(int style) {
  // The bounds match the four cache slots. The cache owns the result, so callers must not delete
  // it, and a null return means a dialog without a frame.
  if (style < 0 || style > 3) return nullptr;
  if (!cachedPieces[style]) cachedPieces[style] = new FramePieces(LoadPieces(style));
  return cachedPieces[style];
}

const wxBitmap& PaletteTitleIcon() { return KitArt::Bitmap(paletteart::paletteTitleIcon); }

// ---- geometry ----

dialoggeom::Stored ReadStoredGeometry(wxConfigBase* config, const wxString& prefix) {
  dialoggeom::Stored s = dialogstore::Read(config, prefix);
  bool state = false;
  // A dialog saved while collapsed has the height of its title bar stored as its size. The
  // expanded size kept beside it replaces that, so the dialog is restored at full height.
  if (config && config->Read(prefix + "DialogState", &state) && state) {
    dialogstore::ReadValue(config, prefix + "DialogOWidth", s.width);
    dialogstore::ReadValue(config, prefix + "DialogOHeight", s.height);
  }
  return s;
}

dialoggeom::Rect RestoreRect(const dialoggeom::Stored& stored, const dialoggeom::Displays& displays,
                             const wxSize& minimum, double defaultWidth, double defaultHeight) {
  return dialoggeom::Restore(stored, displays, minimum.x, minimum.y, defaultWidth, defaultHeight);
}

dialoggeom::Displays CurrentDisplays() { return dialogstore::CurrentDisplays(); }

wxPoint CorrectTopEdge(const wxPoint& position, const wxRect& clientDisplay) {
  const int y = position.y;
  // When the client area starts at 0, any y up to 21 becomes 22, negative ones included. When it
  // starts lower, just 0 to 9 is moved: y = 15 or y = -5 then stays as it is.
  const bool move = clientDisplay.y == 0 ? y <= 21 : (y >= 0 && y <= 9);
  return move ? wxPoint(position.x, 22) : position;
}

std::vector<wxRect> ResizeRefreshRects(const wxSize& o, const wxSize& n, const BorderMetrics& m) {
  std::vector<wxRect> r;
  if (n.x > o.x) {
    // Growing from 300 to 340 wide, with a right title piece of 10 by 20 and a right border of 4,
    // gives (290, 0, 50, 20) and (296, 20, 44, ...). Both reach back over the old border, which
    // would otherwise stay visible inside the wider window.
    r.emplace_back(o.x - m.titleRightWidth, 0, n.x - o.x + m.titleRightWidth, m.titleRightHeight);
    r.emplace_back(o.x - m.rightWidth, m.titleRightHeight, n.x - o.x + m.rightWidth, n.y - m.titleRightHeight);
  } else if (n.x < o.x) {
    // When narrowing, the right border alone has to be drawn again at its new place.
    r.emplace_back(n.x - m.rightWidth, 0, m.rightWidth, n.y);
  }
  if (n.y > o.y)
    r.emplace_back(0, o.y - m.bottomHeight, n.x, n.y - o.y + m.bottomHeight);
  else
    r.emplace_back(0, n.y - m.bottomHeight, n.x, m.bottomHeight);
  return r;
}

wxRegion FrameOutline(int style, int W, int H) {
  wxRegion region;
  // An empty size gives an empty region, and RebuildShape returns earlier so that it is not set as
  // the window's shape.
  if (W <= 0 || H <= 0) return region;
  const FramePieces* p = FramePiecesFor(style);
  if (!p || !p->shapeLeft.IsOk() || !p->shapeRight.IsOk()) {
    // Without outline pictures the window stays a plain rectangle.
    region.Union(0, 0, W, H);
    return region;
  }
  const int wL = p->shapeLeft.GetWidth(), hL = p->shapeLeft.GetHeight();
  // White pixels of the shape picture, matched with no tolerance, are left out of the region and
  // so form the rounded top corner.
  region = wxRegion(p->shapeLeft, *wxWHITE, 0);
  if (W - 2 * wL > 0) region.Union(wL, 0, W - 2 * wL, hL);
  wxRegion right(p->shapeRight, *wxWHITE, 0);
  // The offset uses the left picture's width, and the body below starts at the left picture's
  // height, so the two shape pictures have to be equal in size.
  right.Offset(W - wL, 0);
  region.Union(right);
  if (H - hL > 0) region.Union(0, hL, W, H - hL);
  if (style == FrameStyleToolButtons || style == FrameStyleTool) {
    region.Subtract(wxRect(0, H - 1, 1, 1));
    region.Subtract(wxRect(W - 1, H - 1, 1, 1));
  } else {
    // Each bottom corner loses a 2 by 2 square and gets its inner upper pixel back, so three
    // pixels are cut. At 200 by 100 the right square covers columns 198 and 199 of rows 98 and 99,
    // and (198, 98) returns.
    region.Subtract(wxRect(0, H - 2, 2, 2));
    region.Subtract(wxRect(W - 2, H - 2, 2, 2));
    region.Union(1, H - 2, 1, 1);
    region.Union(W - 2, H - 2, 1, 1);
  }
  // Keep the region inside the window (the masks may be wider than a very narrow window).
  region.Intersect(0, 0, W, H);
  return region;
}

// ---- the dialog ----

DialogBase::DialogBase() = default;

DialogBase::DialogBase(wxWindow* parent, wxWindowID id, const wxBitmap& icon, const wxString& title, int style,
                       const wxPoint& position, const wxSize& size, long extraStyle) {
  Create(parent, id, icon, title, style, position, size, extraStyle);
}

// The title buttons are child windows that the toolkit destroys; the title label is not a window
// and has to be deleted here.
DialogBase::~DialogBase() { delete titleLabel; }

void DialogBase::Create(wxWindow* parent, wxWindowID id, const wxBitmap& icon, const wxString& title, int style,
                        const wxPoint& position, const wxSize& size, long extraStyle) {
  wxDialog::Create(parent, id, title, position, size, extraStyle | wxBORDER_NONE | wxFRAME_SHAPED, "dialog");
  // With flags 0 an argument of -1 keeps the present value, so a default position leaves the
  // dialog where the toolkit put it.
  SetSize(position.x, position.y, -1, -1, 0);
  // The font is set before the title label is made, because the label is drawn with GetFont().
  SetFont(KitArialFont(GetFont(), 13, false));
  kitfocus::OwnKeyboard(this);
  frameStyle = style;
  pieces = FramePiecesFor(style);
  if (pieces) {
    // The text style takes its title as a picture of the text, and the other styles take the icon,
    // so a dialog has at most one of the two.
    if (style == FrameStyleTextTitle) {
      if (!title.empty())
        titleLabel = new TextBitmap(title, wxColour(53, 53, 53), GetFont(), false, 4, 10.5, 5, 6, true);
    } else {
      titleIcon = icon;
    }
    if (style == FrameStyleToolButtons) {
      using namespace paletteart;
      closeButton = new TitleBarButton(this, wxID_CANCEL, titleClose, titleCloseHover, titleClosePressed, "");
      collapseButton =
          new TitleBarButton(this, wxID_ICONIZE_FRAME, titleCollapse, titleCollapseHover, titleCollapsePressed, "");
      expandButton =
          new TitleBarButton(this, wxID_RESTORE_FRAME, titleExpand, titleExpandHover, titleExpandPressed, "");
      // The collapse and expand buttons share one place in the title bar. The dialog starts
      // expanded, so the expand button is hidden, and a hidden window takes no room in a sizer.
      expandButton->Hide();
    }
  }
  const wxSize now = GetSize();
  // DoSetSize renews the shape just when the size changes, so the size the dialog was created with
  // needs its outline set here.
  RebuildShape(now.x, now.y);
  StoreRect();
}

void DialogBase::RebuildShape(int width, int height) {
  if (width <= 0 || height <= 0) return;
  SetShape(FrameOutline(frameStyle, width, height));
}

void DialogBase::StoreRect() { storedRect = wxRect(GetPosition(), GetSize()); }

void DialogBase::GetFrameBorders(int* top, int* bottom, int* left, int* right) const {
  // If a strip is missing the outputs are left untouched, so callers have to initialise them, as
  // SetFrameSizer does with zeros. Any of the pointers may be null.
  if (!pieces || !pieces->titleStrip.IsOk() || !pieces->bottomStrip.IsOk() || !pieces->leftStrip.IsOk() ||
      !pieces->rightStrip.IsOk())
    return;
  if (top) *top = pieces->titleStrip.GetHeight();
  if (bottom) *bottom = pieces->bottomStrip.GetHeight();
  if (left) *left = pieces->leftStrip.GetWidth();
  if (right) *right = pieces->rightStrip.GetWidth();
}

void DialogBase::SetFrameSizer(wxSizer* content) {
  int top = 0, bottom = 0, left = 0, right = 0;
  GetFrameBorders(&top, &bottom, &left, &right);
  auto* titleRow = new wxBoxSizer(wxHORIZONTAL);
  // The stretching spacer holds the row at the title strip's height and pushes the buttons to the
  // right.
  titleRow->Add(0, top, 1);
  if (frameStyle == FrameStyleToolButtons && closeButton) {
    titleRow->Add(collapseButton, 0, wxTOP, 1);
    titleRow->Add(expandButton, 0, wxTOP, 1);
    titleRow->Add(closeButton, 0, wxTOP, 1);
    titleRow->Add(3, 0);
  }
  auto* middle = new wxBoxSizer(wxHORIZONTAL);
  middle->Add(left, 0, 0, wxEXPAND);
  middle->Add(content, 1, wxEXPAND);
  middle->Add(right, 0, 0, wxEXPAND);
  auto* outer = new wxBoxSizer(wxVERTICAL);
  outer->Add(titleRow, 0, wxEXPAND);
  outer->Add(middle, 1, wxEXPAND);
  outer->Add(0, bottom, 0, wxEXPAND);
  // The second argument deletes a sizer set earlier.
  SetSizer(outer, true);
}

void DialogBase::Collapse(int width) {
  if (frameStyle != FrameStyleToolButtons || !pieces) return;
  // The size is noted before the resize, because SaveGeometry stores it as the one to come back
  // to.
  expandedSize = GetSize();
  const int height = HeightOf(pieces->titleStrip) + HeightOf(pieces->collapsedStrip);
  // The base's own resize: a subclass's size limits must not hold the title bar taller.
  DialogBase::DoSetSize(-1, -1, width, height, 0);
  // The flag is set after the resize since DoSetSize clears it.
  collapsed = true;
  Refresh(true);
}

void DialogBase::DoSetSize(int x, int y, int width, int height, int sizeFlags) {
  const wxSize old = GetSize();
  collapsed = false;
  wxDialog::DoSetSize(x, y, width, height, sizeFlags);
  placement.Asked(x, y, width, height, sizeFlags);
  // The size the window really has: -1 arguments keep a dimension.
  const wxSize now = GetSize();
  // A pure move leaves the size alone and skips the outline and the refresh, but its new position
  // is still recorded below.
  if (now != old && pieces) {
    RebuildShape(now.x, now.y);
    BorderMetrics m;
    m.titleRightWidth = pieces->titleRight.IsOk() ? pieces->titleRight.GetWidth() : 0;
    m.titleRightHeight = pieces->titleRight.IsOk() ? pieces->titleRight.GetHeight() : 0;
    m.rightWidth = WidthOf(pieces->rightStrip);
    m.bottomHeight = HeightOf(pieces->bottomStrip);
    for (const wxRect& r : ResizeRefreshRects(old, now, m))
      if (r.width > 0 && r.height > 0) RefreshRect(r, false);
  }
  StoreRect();
  Layout();
}

bool DialogBase::Layout() {
  // Laid out over the whole window, which has no decorations: the toolkit reports the client
  // size only once the display has allocated it, which lags a resize (and never comes for a
  // window collapsed below its sizer's minimum height).
  if (wxSizer* sizer = GetSizer()) {
    sizer->SetDimension(wxPoint(0, 0), GetSize());
    return true;
  }
  return wxDialog::Layout();
}

void DialogBase::RestoreGeometry(wxConfigBase* config, const wxString& prefix, const wxSize& minimum, int* x, int* y,
                                 double defaultWidth, double defaultHeight, int* width, int* height) {
  // The stored rectangle is read, fitted to the displays and the minimum size, then passed on with
  // the caller's pointers. The dialog itself is not moved or resized here.
  dialogstore::HandOut(
      RestoreRect(ReadStoredGeometry(config, prefix), CurrentDisplays(), minimum, defaultWidth, defaultHeight), x, y,
      width, height);
}

void DialogBase::SaveGeometry(wxConfigBase* config, const wxString& prefix) {
  if (!config) return;
  dialogstore::Write(config, prefix, storedRect);
  if (collapsed) {
    config->Write(prefix + "DialogState", true);
    config->Write(prefix + "DialogOWidth", long(expandedSize.x));
    config->Write(prefix + "DialogOHeight", long(expandedSize.y));
  } else {
    bool state = false;
    // The state is set to false just where an entry exists, so a dialog that was never saved
    // collapsed adds no such entry. The old expanded size may remain, as ReadStoredGeometry
    // ignores it while the state is false.
    if (config->Read(prefix + "DialogState", &state)) config->Write(prefix + "DialogState", false);
  }
}

// The base paints nothing inside the frame; a subclass overrides this to fill the area within the
// borders.
void DialogBase::PaintBackground(wxDC&, const wxRect&) {}

wxRect DialogBase::TitleIconRect() const {
  // An empty rectangle means there is no icon to click, and OnMouse tests for that.
  if (!titleIcon.IsOk() || !pieces || !pieces->titleLeft.IsOk()) return wxRect();
  return wxRect(pieces->titleLeft.GetWidth(), 0, titleIcon.GetWidth(), HeightOf(pieces->titleStrip));
}

void DialogBase::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  PaintFrame(dc);
  placement.Painted();
}

void DialogBase::PaintFrame(wxDC& dc) {
  if (!pieces || !pieces->titleStrip.IsOk() || !pieces->titleLeft.IsOk() || !pieces->titleRight.IsOk()) return;
  const wxSize size = GetSize();
  const int W = size.x, H = size.y;
  const int wL = pieces->titleLeft.GetWidth(), wR = pieces->titleRight.GetWidth();
  const int tH = pieces->titleStrip.GetHeight();
  const int lW = WidthOf(pieces->leftStrip), rW = WidthOf(pieces->rightStrip), bH = HeightOf(pieces->bottomStrip);
  // The inside is painted first so the frame lies over it. A window of 300 by 200 with side
  // borders of 4, a title of 20 and a bottom of 5 passes (4, 20, 292, 175).
  if (!collapsed) PaintBackground(dc, wxRect(lW, tH, W - lW - rW, H - tH - bH));
  dc.DrawBitmap(pieces->titleLeft, 0, 0, true);
  dc.SetPen(*wxTRANSPARENT_PEN);
  // The strip is one column stretched between the two title pieces, row by row. The side borders
  // below work the other way, stretching the first pixel of each column downwards.
  for (int y = 0; y < tH; ++y) {
    dc.SetBrush(wxBrush(PixelColour(pieces->titleStrip, 0, y)));
    dc.DrawRectangle(wL, y, W - wL - wR, 1);
  }
  dc.DrawBitmap(pieces->titleRight, W - wR, 0, true);
  if (titleLabel) {
    dc.DrawBitmap(titleLabel->GetBitmap(), 21, 8, true);
  } else if (titleIcon.IsOk()) {
    dc.DrawBitmap(titleIcon, wL, (tH - titleIcon.GetHeight()) / 2, true);
  }
  if (collapsed) {
    // The strip under the title bar, from the collapsed strip's rows.
    const int cH = HeightOf(pieces->collapsedStrip);
    for (int y = 0; y < cH; ++y) {
      dc.SetBrush(wxBrush(PixelColour(pieces->collapsedStrip, 0, y)));
      dc.DrawRectangle(0, tH + y, W, 1);
    }
    // A collapsed window ends below this strip, so it has no sides or bottom border to draw.
    return;
  }
  for (int x = 0; x < lW; ++x) {
    dc.SetBrush(wxBrush(PixelColour(pieces->leftStrip, x, 0)));
    dc.DrawRectangle(x, tH, 1, H - tH - bH);
  }
  for (int i = 0; i < rW; ++i) {
    dc.SetBrush(wxBrush(PixelColour(pieces->rightStrip, i, 0)));
    dc.DrawRectangle(W - rW + i, tH, 1, H - tH - bH);
  }
  if (pieces->bottomLeft.IsOk()) dc.DrawBitmap(pieces->bottomLeft, 0, H - bH, true);
  for (int y = 0; y < bH; ++y) {
    dc.SetBrush(wxBrush(PixelColour(pieces->bottomStrip, 0, y)));
    dc.DrawRectangle(lW, H - bH + y, W - lW - rW, 1);
  }
  if (pieces->bottomRight.IsOk()) dc.DrawBitmap(pieces->bottomRight, W - rW, H - bH, true);
}

void DialogBase::OnMouse(wxMouseEvent& event) {
  // Screen coordinates are used because the window moves under the pointer during a drag, which
  // would shift client coordinates along with it.
  const wxPoint m = wxGetMousePosition();
  if (event.LeftDown() && !dragging) {
    // The capture keeps the drag going when the pointer gets ahead of the window.
    CaptureMouse();
    dragging = true;
    dragStartMouse = m;
    dragStartPos = GetPosition();
    return;
  }
  if (event.LeftUp() && dragging) {
    if (HasCapture()) ReleaseMouse();
    dragging = false;
    const wxRect icon = TitleIconRect();
    // The press point is converted with the window's present position. If the window was dragged
    // 100 to the right, a press at client x 15 now maps to -85, outside the icon, so a real drag
    // does not count as a click on it.
    if (!icon.IsEmpty() && icon.Contains(ScreenToClient(dragStartMouse)) && icon.Contains(ScreenToClient(m))) {
      wxCommandEvent about(wxEVT_COMMAND_BUTTON_CLICKED, wxID_ABOUT);
      about.SetEventObject(this);
      GetEventHandler()->ProcessEvent(about);
    }
    // The top edge is corrected on release and not during the drag, so the window follows the
    // pointer freely until then.
    const wxPoint corrected = CorrectTopEdge(GetPosition(), wxGetClientDisplayRect());
    if (corrected != GetPosition()) SetSize(corrected.x, corrected.y, -1, -1, 0);
    return;
  }
  if (event.Dragging() && dragging) {
    // The target is computed from the start of the drag and not from the last step, so errors
    // cannot add up. Pressed at (500, 300) with the window at (400, 280), a pointer at (520, 310)
    // puts the window at (420, 290).
    const wxPoint to = dragStartPos + (m - dragStartMouse);
    SetSize(to.x, to.y, -1, -1, 0);
  }
}

}  // namespace daub
