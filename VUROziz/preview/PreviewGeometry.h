// The view geometry of a Preview window without the window: zoom and its table, the fitted
// denominator, the visible rectangle with its sub-pixel display offset, the view size, where the
// one or two image areas lie in the client area, which image a window point belongs to, and the
// window positions of tiles and of image rectangles. The Preview owns one and keeps it in step
// with its client size, layout, captions and image; everything here is plain integer and double
// arithmetic, so it is tested headless.
#ifndef TAV_PREVIEW_GEOMETRY_H
#define TAV_PREVIEW_GEOMETRY_H

#include <cstdint>
#include <utility>
#include <vector>

#include <wx/gdicmn.h>

// One zoom step: num:denom, with 0/0 for fit.
struct PreviewZoom {
  int32_t num;
  int32_t denom;
};

// Thickness of the frame strips and of the window border strips (the frame pieces' size).
constexpr int kPreviewStripThickness = 10;
// Gap between the two images of the two-image layouts.
constexpr int kPreviewImageGap = 25;

class PreviewGeometry {
 public:
  // ---- inputs ----
  // A rectangle with a width or height of 0 or less is no valid image.
  void SetImage(const wxRect& imageRect);
  void SetClientSize(const wxSize& size) { m_client = size; }
  void SetFramed(bool framed) { m_framed = framed; }
  void SetZoomMode(int mode) { m_zoomMode = mode; }
  // Caption lines; only a framed Preview has them.
  void SetCaptions(bool title, bool info) {
    m_hasTitle = m_framed && title;
    m_hasInfo = m_hasTitle && info;
  }
  // Layouts 0-8; arrangement 2 (side by side) or 3 (one above the other) of layout 4.
  void SetViewLayout(int layout) { m_layout = layout; }
  void SetArrangement(int arrangement) { m_arrangement = arrangement; }
  void SetZoomTable(const PreviewZoom* table, size_t count);
  void SetIconSize(const wxSize& size) { m_iconSize = size; }
  void SetDisplayFactor(double factor) { m_displayFactor = factor; }

  // ---- the geometry's operations ----
  void ComputeViewSize();
  // Chooses the scale for a wanted num:denom (0/0 = fit) through the table when there is one.
  void SetScale(int num, int denom);
  int GetFitDenominator() const;
  int GetZoomIndex() const;
  // Places the visible rectangle around (cx, cy) by the alignment flags, then the image areas.
  void ScrollTo(double cx, double cy, int flags);
  void ScrollToPoint(int x, int y, int flags);
  void LayoutImageAreas();

  // ---- queries ----
  bool IsImageValid() const { return m_valid; }
  wxRect GetImageRect() const { return m_image; }
  wxRect GetVisibleRect() const { return m_visible; }
  wxPoint GetDisplayOffset() const { return m_offset; }
  wxSize GetViewSize() const { return m_view; }
  wxSize GetClientSize() const { return m_client; }
  wxRect GetImageArea() const { return m_area; }
  wxRect GetSecondImageArea() const { return m_second; }
  wxRect GetIconRect() const { return m_icon; }
  int GetScaleNum() const { return m_num; }
  int GetScaleDenom() const { return m_denom; }
  double GetDisplayFactor() const { return m_displayFactor; }
  int GetViewLayout() const { return m_layout; }
  int GetArrangement() const { return m_arrangement; }
  int GetZoomMode() const { return m_zoomMode; }
  bool IsFramed() const { return m_framed; }
  bool HasTitle() const { return m_hasTitle; }
  bool HasInfo() const { return m_hasInfo; }
  bool HasZoomTable() const { return !m_table.empty(); }
  const std::vector<PreviewZoom>& GetZoomTable() const { return m_table; }
  bool IsTwoImages() const { return m_layout >= 2 && m_layout <= 4; }
  bool IsSideBySide() const { return m_layout == 2 || (m_layout == 4 && m_arrangement == 2); }
  bool IsOneAboveOther() const { return m_layout == 3 || (m_layout == 4 && m_arrangement == 3); }
  bool IsScrollable() const {
    return m_visible.width < m_image.width || m_visible.height < m_image.height;
  }
  // Image point at the centre of the image area.
  void GetViewCentre(double* x, double* y) const;
  // The image area widened to the second image (the decoration rectangle of the frame).
  wxRect GetDecorationRect() const;

  // 0 outside the client area, 2 over an image, 6 over the arrangement icon of layout 4, else 1.
  int HitTest(const wxPoint& p) const;
  // The point relative to the image area it belongs to; while dragging, the latched press decides.
  wxPoint ToImageAreaPoint(const wxPoint& p, bool dragging, bool pressInFirst, bool* first) const;

  // Window rectangles (client coordinates) showing an image rectangle, one per image shown in
  // two-image layouts; none when the rectangle is not visible.
  std::vector<wxRect> WindowRectsOf(const wxRect& imageRect) const;
  // Where a tile of image rectangle `tile` is drawn inside its image area (floored, so tiles
  // kept left of or above the visible rectangle land at negative positions).
  wxPoint TilePosition(const wxRect& tile) const;

 private:
  wxRect m_image;
  bool m_valid = false;
  wxSize m_client;
  bool m_framed = false;
  int m_zoomMode = 0;
  bool m_hasTitle = false;
  bool m_hasInfo = false;
  int m_layout = 0;
  int m_arrangement = 2;
  std::vector<PreviewZoom> m_table;
  wxSize m_iconSize;
  double m_displayFactor = 1.0;
  wxSize m_view;
  wxRect m_area;
  wxRect m_second;
  wxRect m_icon;
  wxPoint m_offset;
  wxRect m_visible;
  int m_num = 1;
  int m_denom = 1;
};

// Grid maths of the Preview's buffer and tile grids and of a tile's refresh blocks.
namespace PreviewGrid {

// Integer division rounding toward minus infinity.
inline int FloorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
inline int CeilDiv(int a, int b) { return (a + b - 1) / b; }

// The columns and rows of blocks of size `block` that meet `visible` (relative to the image's
// origin): first and last column, first and last row. Empty (first > last) for an empty visible
// rectangle.
struct BlockRange {
  int firstColumn, lastColumn, firstRow, lastRow;
  bool Empty() const { return firstColumn > lastColumn || firstRow > lastRow; }
};
BlockRange VisibleBlocks(const wxRect& image, const wxRect& visible, int block);
// The image rectangle of block (column, row), cut to the image.
wxRect BlockRect(const wxRect& image, int column, int row, int block);
// The tile pieces a block of `blockRect` is cut into at zoom num:1 (block size `block`), row by
// row, left to right.
std::vector<wxRect> TilePieces(const wxRect& blockRect, int num, int block);

// The equal blocks a tile's screen bitmap is converted in: ceil(width / 256) x ceil(height / 256)
// blocks of ceil(width / across) x ceil(height / down) pixels, the last ones cut to the bitmap.
struct ScreenBlocks {
  int across, down, width, height;
  int Count() const { return across * down; }
  wxRect Block(int index, const wxSize& screen) const;
};
ScreenBlocks SplitScreen(const wxSize& screen);

}  // namespace PreviewGrid

// Where the frame around the decoration rectangle and the window border go. Pieces in the order
// frame top-left / top, top-right / right, bottom-right / bottom, bottom-left / left, then the
// same four of the border. An edge rectangle of width 0 is a left or right strip (its height
// given), one of height 0 a top or bottom strip (its width given).
struct PreviewFrameLayout {
  wxPoint corners[8];
  wxRect edges[8];
};
PreviewFrameLayout ComputeFrameLayout(const wxRect& decoration, const wxSize& client);

// The caption backdrop for a decoration width wc, the space hc below it and a caption of
// captionSize: the bitmap size, its stored (inner) size and where its parts are drawn inside it.
// Not valid when the bitmap would be empty (no room below the image).
struct CaptionBackdropLayout {
  bool valid = false;
  wxSize size;         // Wd x Hd
  wxSize stored;       // (bw, bh)
  int d = 0;           // Wd - bw
  bool leftCorner = false;
  wxPoint leftCornerAt, rightCornerAt;
  wxRect stripRow;     // row 0 of the frame's bottom strip; rows 0-9 below it
  int borderRows = 0;  // rows from bh on that continue the border's bottom strip
  wxRect topBackground;  // empty when the backdrop is not wider than the decoration
  wxRect background;
  wxPoint captionAt;
};
CaptionBackdropLayout ComputeCaptionBackdrop(int wc, int hc, const wxSize& captionSize);

#endif  // TAV_PREVIEW_GEOMETRY_H
