/*
 * Computes scale, visible image rectangle and window rectangles from stored inputs by plain
 * arithmetic. Setters merely store their values, so results follow in steps: ComputeViewSize
 * derives the view from the client size, SetScale picks num:denom for it, and ScrollTo places the
 * visible rectangle and then lays out the image areas. Hit tests and coordinate mapping read what
 * the last of these steps left behind, so a changed input needs the later steps run again. The
 * grid, frame and caption functions further down keep no state and work from their arguments
 * alone.
 */
#include "PreviewGeometry.h"

#include <algorithm>
#include <cmath>

#include <wx/defs.h>

namespace {

// Integers divide toward zero throughout, as the window arithmetic expects.
int CeilPos(int a, int b) { return (a + b - 1) / b; }

}  // namespace

// An invalid image resets the scale to 1:1 and empties the visible rectangle. A valid one leaves
// the old scale and visible rectangle standing until SetScale and ScrollTo run.
void PreviewGeometry::SetImage(const wxRect& imageRect) {
  m_image = imageRect;
  m_valid = imageRect.width > 0 && imageRect.height > 0;
  if (!m_valid) {
    m_num = m_denom = 1;
    m_visible = wxRect();
    m_offset = wxPoint();
  }
}

// The entries are copied, and a null table means no table. The current scale is not snapped again
// here.
void PreviewGeometry::SetZoomTable(const PreviewZoom* table, size_t count) {
  m_table.clear();
  if (table) m_table.assign(table, table + count);
}

void PreviewGeometry::ComputeViewSize() {
  int w = m_client.x, h = m_client.y;
  // Room for the frame is held back in zoom mode 1 alone. A framed client of 440 x 340 with both
  // caption lines leaves 400 x 286.
  if (m_framed && m_zoomMode == 1) {
    // Left and right strips of the frame and of the border; the same above and below.
    w -= 4 * kPreviewStripThickness;
    h -= 4 * kPreviewStripThickness;
    if (m_hasTitle) h -= 8;
    if (m_hasInfo) h -= 6;
  }
  if (IsSideBySide()) w = (w - kPreviewImageGap) / 2;
  if (IsOneAboveOther()) h = (h - kPreviewImageGap) / 2;
  // A window smaller than the frame's strips or the gap between two images (as it is for a moment
  // while a dialog is first sized) has room for nothing: a view of no size, never a negative one,
  // whose image areas would be negative rectangles to repaint.
  m_view = wxSize(std::max(0, w), std::max(0, h));
}

// Takes the larger of the two rounded-up ratios so that both sides fit: 1000 x 600 in a 300 x 300
// view gives max(4, 2) = 4. A small image gives 1, so fitting never enlarges.
int PreviewGeometry::GetFitDenominator() const {
  if (!m_valid || m_view.x <= 0 || m_view.y <= 0) return 1;
  return std::max(CeilPos(m_image.width, m_view.x), CeilPos(m_image.height, m_view.y));
}

namespace {

// Index of the table entry that the wanted num:denom snaps to (both positive, one of them 1).
size_t SnapToTable(const std::vector<PreviewZoom>& table, int num, int denom) {
  // The table must not be empty, and must run from most reduced to most enlarged. A leading 0/0
  // entry is skipped as a candidate but is the answer when the wanted scale lies below the first
  // real entry. With 0/0, 1/4, 1/2, 1/1 a wanted 1:3 stops at 1/4, the next smaller scale, and 1:8
  // gives index 0.
  const size_t s = (table[0].num == 0 && table[0].denom == 0) ? 1 : 0;
  if (s >= table.size() || table[s].denom < denom || table[s].num > num) return 0;
  size_t i = s;
  while (i + 1 < table.size() && table[i + 1].denom >= denom && table[i + 1].num <= num) ++i;
  return i;
}

}  // namespace

void PreviewGeometry::SetScale(int num, int denom) {
  if (!m_valid) {
    m_num = m_denom = 1;
    return;
  }
  // Fit remains the choice for 0/0, for a ratio such as 2:3 where neither side is 1, and when the
  // table lookup lands on the fit entry. It needs an up-to-date view size.
  bool fit = true;
  if (num > 0 && denom > 0 && (num == 1 || denom == 1)) {
    if (m_table.empty()) {
      m_num = num;
      m_denom = denom;
      fit = false;
    } else {
      const PreviewZoom e = m_table[SnapToTable(m_table, num, denom)];
      if (e.num > 0 && e.denom > 0 && (e.num == 1 || e.denom == 1)) {
        m_num = e.num;
        m_denom = e.denom;
        fit = false;
      }
    }
  }
  if (fit) {
    m_num = 1;
    m_denom = GetFitDenominator();
  }
}

int PreviewGeometry::GetZoomIndex() const {
  if (!m_valid || m_table.empty()) return -1;
  return int(SnapToTable(m_table, m_num, m_denom));
}

// Inverts the display mapping: at 1:2 with the visible rectangle starting at 100, no offset and an
// area 200 wide, x is 100 + 100 * 2 = 300. Either pointer may be null.
void PreviewGeometry::GetViewCentre(double* x, double* y) const {
  if (x) *x = m_visible.x + (m_offset.x + m_area.width * 0.5) * m_denom / m_num;
  if (y) *y = m_visible.y + (m_offset.y + m_area.height * 0.5) * m_denom / m_num;
}

namespace {

// One axis of ScrollTo: the visible start, length and display offset for the wanted position.
void PlaceAxis(double c, int imageStart, int imageLength, int viewLength, int num, int denom, bool centre,
               bool end, int* start, int* length, int* offset) {
  const double x = std::min(std::max(c, double(imageStart)), double(imageStart + imageLength));
  // The extent is the exact, possibly fractional, image length the view covers: 250 view pixels at
  // 4:1 cover 62.5. The whole-pixel count below rounds this up to 63.
  const double extent = std::min(double(imageLength), double(viewLength * denom) / num);
  double low, high;
  if (centre) {
    low = x - extent / 2;
    high = low + extent;
  } else if (end) {
    low = x - extent;
    high = x;
  } else {
    low = x;
    high = x + extent;
  }
  // A view narrower than nothing shows nothing.
  const int full = std::max(0, std::min(imageLength, (viewLength + num - 1) * denom / num));
  if (low <= imageStart) {
    *start = imageStart;
    *length = full;
    *offset = 0;
  } else if (high >= imageStart + imageLength) {
    *length = full;
    *start = imageStart + imageLength - full;
    // At the far end the last pixel must finish flush with the view. A view of 250 at 4:1 shows 63
    // pixels, 252 wide, so the first 2 display pixels are hidden by the offset.
    const int rest = viewLength > 0 ? viewLength % num : 0;
    *offset = rest != 0 ? num - rest : 0;
    // An image that fits completely has nothing to hide, so the offset just computed is dropped.
    if (viewLength >= CeilPos(full, denom) * num) *offset = 0;
  } else {
    // The fraction of the start becomes the display offset: a low of 10.3 at 4:1 starts at pixel
    // 10 with offset 1.
    const int whole = int(low);
    *start = whole;
    *offset = int(num * (low - whole));
    *length = int(std::ceil(high)) - whole;
  }
}

}  // namespace

// Without an alignment flag the position is the left or top edge of the view; centring wins over
// right or bottom. View size and scale must be current beforehand.
void PreviewGeometry::ScrollTo(double cx, double cy, int flags) {
  if (!m_valid) {
    m_visible = wxRect();
    m_offset = wxPoint();
  } else {
    PlaceAxis(cx, m_image.x, m_image.width, m_view.x, m_num, m_denom, (flags & wxALIGN_CENTER_HORIZONTAL) != 0,
              (flags & wxALIGN_RIGHT) != 0, &m_visible.x, &m_visible.width, &m_offset.x);
    PlaceAxis(cy, m_image.y, m_image.height, m_view.y, m_num, m_denom, (flags & wxALIGN_CENTER_VERTICAL) != 0,
              (flags & wxALIGN_BOTTOM) != 0, &m_visible.y, &m_visible.height, &m_offset.y);
  }
  LayoutImageAreas();
}

void PreviewGeometry::ScrollToPoint(int x, int y, int flags) {
  double cx = x, cy = y;
  // A pixel spans x to x + 1, so its middle is x + 0.5 and its right edge x + 1. Right-aligning
  // pixel 7 therefore keeps it visible.
  if (flags & wxALIGN_CENTER_HORIZONTAL)
    cx += 0.5;
  else if (flags & wxALIGN_RIGHT)
    cx += 1;
  if (flags & wxALIGN_CENTER_VERTICAL)
    cy += 0.5;
  else if (flags & wxALIGN_BOTTOM)
    cy += 1;
  ScrollTo(cx, cy, flags);
}

void PreviewGeometry::LayoutImageAreas() {
  // At factor 1 this rounds a reduced length up: 10 pixels at 1:4 give floor(13 / 4) = 3. The cap
  // trims the partial pixel of an enlarged view, 252 to 250.
  const int dw = std::min(
      m_view.x, int(std::floor((m_visible.width + m_denom - 1) * m_displayFactor / m_denom * m_num)));
  const int dh = std::min(
      m_view.y, int(std::floor((m_visible.height + m_denom - 1) * m_displayFactor / m_denom * m_num)));
  // Moves the image up by half the rows ComputeViewSize held back for captions, which leaves those
  // rows free below the image.
  int shift = 0;
  if (m_framed && m_zoomMode == 1) {
    if (m_hasTitle) shift -= 4;
    if (m_hasInfo) shift -= 3;
  }
  const int cw = m_client.x, ch = m_client.y;
  m_icon = wxRect();
  if (IsOneAboveOther()) {
    // Both images and the gap are centred as one block: two heights of 200 in a client of 425 put
    // the second image at 225.
    m_area = wxRect((cw - dw) / 2, shift + (ch - 2 * dh - kPreviewImageGap) / 2, dw, dh);
    m_second = wxRect(m_area.x, m_area.y + dh + kPreviewImageGap, dw, dh);
    m_icon = wxRect((cw - m_iconSize.x) / 2, m_area.y + dh + (kPreviewImageGap - m_iconSize.y) / 2, m_iconSize.x,
                    m_iconSize.y);
  } else if (IsSideBySide()) {
    m_area = wxRect((cw - 2 * dw - kPreviewImageGap) / 2, shift + (ch - dh) / 2, dw, dh);
    m_second = wxRect(m_area.x + dw + kPreviewImageGap, m_area.y, dw, dh);
    m_icon = wxRect(m_area.x + dw + (kPreviewImageGap - m_iconSize.x) / 2, m_area.y + dh / 2, m_iconSize.x,
                    m_iconSize.y);
  } else {
    m_area = wxRect((cw - dw) / 2, shift + (ch - dh) / 2, dw, dh);
    m_second = wxRect(m_area.x, m_area.y, dw, dh);
  }
}

wxRect PreviewGeometry::GetDecorationRect() const {
  wxRect d = m_area;
  if (IsSideBySide()) d.width += m_second.width + kPreviewImageGap;
  if (IsOneAboveOther()) d.height += m_second.height + kPreviewImageGap;
  return d;
}

// Images are tested before the icon, so an icon reaching over an image edge does not take that
// part of the image.
int PreviewGeometry::HitTest(const wxPoint& p) const {
  if (p.x < 0 || p.y < 0 || p.x >= m_client.x || p.y >= m_client.y) return 0;
  if (m_area.Contains(p)) return 2;
  if (IsTwoImages() && m_second.Contains(p)) return 2;
  // The icon is drawn only in the separate view, so only there is it a target.
  if (m_layout == 4 && m_icon.Contains(p)) return 6;
  return 1;
}

// The result is not clamped and may be negative. Latching the pressed image during a drag keeps
// coordinates continuous when the pointer crosses the gap.
wxPoint PreviewGeometry::ToImageAreaPoint(const wxPoint& p, bool dragging, bool pressInFirst, bool* first) const {
  bool inFirst = true;
  if (dragging) {
    inFirst = pressInFirst;
  } else if (IsTwoImages()) {
    // Half the divider margin of a framed Preview.
    const int half = m_framed ? 1 : 0;
    if (IsSideBySide() && p.x >= m_second.x - half) inFirst = false;
    if (IsOneAboveOther() && p.y >= m_second.y - half) inFirst = false;
  }
  if (first) *first = inFirst;
  const wxRect& a = inFirst || !IsTwoImages() ? m_area : m_second;
  return wxPoint(p.x - a.x, p.y - a.y);
}

std::vector<wxRect> PreviewGeometry::WindowRectsOf(const wxRect& imageRect) const {
  std::vector<wxRect> out;
  const wxRect r = imageRect.Intersect(m_visible);
  if (r.width < 1 || r.height < 1 || imageRect.width < 1 || imageRect.height < 1) return out;
  // Dividing before multiplying finds the display block a pixel belongs to. At 1:4, image pixels 6
  // to 10 cover display pixels 1 to 2. The rectangles are not clipped to the image area.
  const int left = (r.x - m_visible.x) / m_denom * m_num - m_offset.x;
  const int top = (r.y - m_visible.y) / m_denom * m_num - m_offset.y;
  const int right = (r.x + r.width - m_visible.x - 1) / m_denom * m_num - m_offset.x + m_num - 1;
  const int bottom = (r.y + r.height - m_visible.y - 1) / m_denom * m_num - m_offset.y + m_num - 1;
  out.push_back(wxRect(left + m_area.x, top + m_area.y, right - left + 1, bottom - top + 1));
  if (IsTwoImages()) out.push_back(wxRect(left + m_second.x, top + m_second.y, right - left + 1, bottom - top + 1));
  return out;
}

wxPoint PreviewGeometry::TilePosition(const wxRect& tile) const {
  using PreviewGrid::FloorDiv;
  // With denominator 4 a tile 3 pixels left of the visible start must land at -1; truncation would
  // give 0, on top of its neighbour.
  return wxPoint(FloorDiv(tile.x - m_visible.x, m_denom) * m_num - m_offset.x,
                 FloorDiv(tile.y - m_visible.y, m_denom) * m_num - m_offset.y);
}

namespace PreviewGrid {

// Last indices are inclusive: pixels 100 to 299 in blocks of 64 give columns 1 to 4.
BlockRange VisibleBlocks(const wxRect& image, const wxRect& visible, int block) {
  if (visible.width < 1 || visible.height < 1 || block < 1) return {0, -1, 0, -1};
  return {(visible.x - image.x) / block, (visible.x + visible.width - image.x - 1) / block,
          (visible.y - image.y) / block, (visible.y + visible.height - image.y - 1) / block};
}

wxRect BlockRect(const wxRect& image, int column, int row, int block) {
  const int u0 = column * block, v0 = row * block;
  // A 150 pixel wide image cut in blocks of 64 has a column 2 of 22 pixels. Indices must lie
  // within the image.
  const int u1 = std::min(image.width - 1, (column + 1) * block - 1);
  const int v1 = std::min(image.height - 1, (row + 1) * block - 1);
  return wxRect(image.x + u0, image.y + v0, u1 - u0 + 1, v1 - v0 + 1);
}

std::vector<wxRect> TilePieces(const wxRect& b, int num, int block) {
  std::vector<wxRect> out;
  if (b.width < 1 || b.height < 1 || num < 1 || block < 1) return out;
  // Enough pieces are made that one enlarged piece fits a block. At 4:1 and block size 64, 64
  // pixels split into 4 pieces of 16, and 22 pixels into 2 of 11.
  const int n = std::min(num, CeilDiv(num * b.width, block));
  const int m = std::min(num, CeilDiv(num * b.height, block));
  for (int j = 0; j < m; ++j)
    for (int i = 0; i < n; ++i) {
      // Taking both edges from the same formula leaves no gaps or overlaps; 23 pixels in two
      // pieces become 11 and 12.
      const int x0 = b.x + i * b.width / n, x1 = b.x + (i + 1) * b.width / n;
      const int y0 = b.y + j * b.height / m, y1 = b.y + (j + 1) * b.height / m;
      out.push_back(wxRect(x0, y0, x1 - x0, y1 - y0));
    }
  return out;
}

ScreenBlocks SplitScreen(const wxSize& screen) {
  ScreenBlocks s{0, 0, 0, 0};
  if (screen.x < 1 || screen.y < 1) return s;
  // A width of 257 gives two blocks of 129, the second cut to 128 by Block.
  s.across = CeilDiv(screen.x, 256);
  s.down = CeilDiv(screen.y, 256);
  s.width = CeilDiv(screen.x, s.across);
  s.height = CeilDiv(screen.y, s.down);
  return s;
}

wxRect ScreenBlocks::Block(int index, const wxSize& screen) const {
  if (across < 1 || down < 1) return wxRect();
  const wxRect b(width * (index % across), height * (index / across), width, height);
  return b.Intersect(wxRect(0, 0, screen.x, screen.y));
}

}  // namespace PreviewGrid

PreviewFrameLayout ComputeFrameLayout(const wxRect& d, const wxSize& client) {
  const int X = d.x, Y = d.y, W = d.width, H = d.height, cw = client.x, ch = client.y;
  PreviewFrameLayout f;
  f.corners[0] = wxPoint(X - 10, Y - 10);
  // The edges leave 20 pixels at a frame corner: with X = 30 and W = 400, the corner starts at 20,
  // the strip runs from 40 to 419, and the next corner starts at 420.
  f.edges[0] = wxRect(X + 10, Y - 10, W - 20, 0);
  f.corners[1] = wxPoint(X + W - 10, Y - 10);
  f.edges[1] = wxRect(X + W, Y + 10, 0, H - 20);
  f.corners[2] = wxPoint(X + W - 10, Y + H - 10);
  f.edges[2] = wxRect(X + 10, Y + H, W - 20, 0);
  f.corners[3] = wxPoint(X - 10, Y + H - 10);
  f.edges[3] = wxRect(X - 10, Y + 10, 0, H - 20);
  f.corners[4] = wxPoint(0, 0);
  f.edges[4] = wxRect(10, 0, cw - 20, 0);
  f.corners[5] = wxPoint(cw - 10, 0);
  f.edges[5] = wxRect(cw - 10, 10, 0, ch - 20);
  f.corners[6] = wxPoint(cw - 10, ch - 10);
  f.edges[6] = wxRect(10, ch - 10, cw - 20, 0);
  f.corners[7] = wxPoint(0, ch - 10);
  f.edges[7] = wxRect(0, 10, 0, ch - 20);
  return f;
}

CaptionBackdropLayout ComputeCaptionBackdrop(int wc, int hc, const wxSize& caption) {
  CaptionBackdropLayout b;
  const int wd = std::max(wc, caption.x);
  const int hd = std::min(hc, caption.y);
  // A caption of 350 x 30 under a 300 wide decoration with 35 rows free gives wd 350, bw 290, bh
  // 25, d 60 and 5 border rows.
  const int bw = std::min(wd, wc - 10), bh = std::min(hd, hc - 10);
  // With 10 pixels or less below the image there is no room for a backdrop.
  if (wd < 1 || hd < 1 || bw < 1 || bh < 1) return b;
  b.valid = true;
  b.size = wxSize(wd, hd);
  b.stored = wxSize(bw, bh);
  b.d = wd - bw;
  b.leftCorner = b.d > 0;
  b.leftCornerAt = wxPoint(b.d - 20, -10);
  b.rightCornerAt = wxPoint(wd - 10, -10);
  b.stripRow = wxRect(b.d, 0, bw - 10, 1);
  b.borderRows = hd - bh;
  if (wd > wc) b.topBackground = wxRect(0, 0, wd - wc - 10, 10);
  b.background = wxRect(0, 10, wd, bh - 10);
  // The caption is aligned to the right edge of the backdrop.
  b.captionAt = caption.x < wd ? wxPoint(wd - caption.x, 0) : wxPoint(0, 0);
  return b;
}
