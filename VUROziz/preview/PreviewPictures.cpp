// The Preview's skin pictures, made in code: frame and border pieces for each appearance, the gap of
// the separate view with its arrangement icon, the divider markers, the zoom label and the working
// indicator's backdrop.
#include "Preview.h"

#include <algorithm>
#include <cmath>

// The frame pictures: a recessed frame that darkens toward the image, a border that darkens
// toward the window edge, rounded at the frame's outer corners.

namespace {

wxColour Mix(const wxColour& a, const wxColour& b, double t) {
  auto m = [t](int x, int y) { return static_cast<unsigned char>(std::lround(x + (y - x) * t)); };
  return wxColour(m(a.Red(), b.Red()), m(a.Green(), b.Green()), m(a.Blue(), b.Blue()));
}

// Shade of the frame at distance d (1 next to the image .. 10 outermost) from the image.
wxColour FrameShade(const wxColour& bg, double d) {
  const double t = std::max(0.0, (10.5 - d) / 10.0);
  return Mix(bg, wxColour(0, 0, 0), 0.55 * t * t);
}

// Shade of the border at distance d (0 at the window edge .. 9) from the edge.
wxColour BorderShade(const wxColour& bg, int d) {
  const double t = (9 - d) / 9.0;
  return Mix(bg, wxColour(0, 0, 0), 0.28 * t * t);
}

}  // namespace

void BuildPreviewFramePieces(int appearance, wxBitmap corners[8], wxImage strips[8], wxColour* background,
                             wxRegion cornerShapes[4]) {
  wxColour bg;
  switch (appearance) {
    case 0:
      bg = wxColour(177, 177, 177);
      break;
    case 2:
      bg = wxColour(48, 46, 52);
      break;
    default:
      bg = wxColour(129, 129, 129);
      break;
  }
  if (background) *background = bg;
  // Strips: top (rows, outer first), right (columns, inner first), bottom (rows, inner first),
  // left (columns, outer first).
  strips[0] = wxImage(1, 10);
  strips[1] = wxImage(10, 1);
  strips[2] = wxImage(1, 10);
  strips[3] = wxImage(10, 1);
  for (int i = 0; i < 10; ++i) {
    const wxColour outerFirst = FrameShade(bg, 10 - i), innerFirst = FrameShade(bg, i + 1);
    strips[0].SetRGB(0, i, outerFirst.Red(), outerFirst.Green(), outerFirst.Blue());
    strips[1].SetRGB(i, 0, innerFirst.Red(), innerFirst.Green(), innerFirst.Blue());
    strips[2].SetRGB(0, i, innerFirst.Red(), innerFirst.Green(), innerFirst.Blue());
    strips[3].SetRGB(i, 0, outerFirst.Red(), outerFirst.Green(), outerFirst.Blue());
  }
  // Border strips: top and left start at the window edge, right and bottom end there.
  strips[4] = wxImage(1, 10);
  strips[5] = wxImage(10, 1);
  strips[6] = wxImage(1, 10);
  strips[7] = wxImage(10, 1);
  for (int i = 0; i < 10; ++i) {
    const wxColour fromEdge = BorderShade(bg, i), toEdge = BorderShade(bg, 9 - i);
    strips[4].SetRGB(0, i, fromEdge.Red(), fromEdge.Green(), fromEdge.Blue());
    strips[5].SetRGB(i, 0, toEdge.Red(), toEdge.Green(), toEdge.Blue());
    strips[6].SetRGB(0, i, toEdge.Red(), toEdge.Green(), toEdge.Blue());
    strips[7].SetRGB(i, 0, fromEdge.Red(), fromEdge.Green(), fromEdge.Blue());
  }
  // Frame corners, 20 x 20: the image covers the inner quarter; outside, the shade follows the
  // distance to the image's corner, transparent beyond the frame's 10 pixels.
  // Corner order: top-left, top-right, bottom-right, bottom-left; (ix, iy) is the image side.
  const int innerX[4] = {10, 0, 0, 10}, innerY[4] = {10, 10, 0, 0};
  for (int c = 0; c < 4; ++c) {
    // The opaque pixels also as a region: the frame corner is drawn clipped to it.
    wxImage img(20, 20);
    if (cornerShapes) cornerShapes[c] = wxRegion();
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 20; ++x) {
        const int dx = innerX[c] == 10 ? std::max(0, 10 - x) : std::max(0, x - 9);
        const int dy = innerY[c] == 10 ? std::max(0, 10 - y) : std::max(0, y - 9);
        const double d = std::sqrt(double(dx * dx + dy * dy));
        const wxColour s = FrameShade(bg, std::max(1.0, d));
        if (d <= 10.0) {
          img.SetRGB(x, y, s.Red(), s.Green(), s.Blue());
          if (cornerShapes) cornerShapes[c].Union(x, y, 1, 1);
        } else {
          img.SetRGB(x, y, 255, 0, 255);
        }
      }
    img.SetMaskColour(255, 0, 255);
    corners[c] = wxBitmap(img);
  }
  // Border corners, 10 x 10: the shade of the nearer window edge.
  for (int c = 0; c < 4; ++c) {
    wxImage img(10, 10);
    for (int y = 0; y < 10; ++y)
      for (int x = 0; x < 10; ++x) {
        const int ex = (c == 0 || c == 3) ? x : 9 - x, ey = (c == 0 || c == 1) ? y : 9 - y;
        const wxColour s = BorderShade(bg, std::min(ex, ey));
        img.SetRGB(x, y, s.Red(), s.Green(), s.Blue());
      }
    corners[4 + c] = wxBitmap(img);
  }
}

namespace {

// A picture with alpha from a shape function: each pixel's colour and opacity.
template <typename F>
wxBitmap AlphaPicture(int w, int h, F pixel) {
  wxImage img(w, h);
  img.InitAlpha();
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      unsigned char grey = 0, alpha = 0;
      pixel(x, y, &grey, &alpha);
      img.SetRGB(x, y, grey, grey, grey);
      img.SetAlpha(x, y, alpha);
    }
  return wxBitmap(img, 32);
}

// Shade of the gap trough at column j (0..24): darkest next to the images.
wxColour GapShade(const wxColour& bg, int j) {
  const double d = std::min(j, kPreviewImageGap - 1 - j);  // 0 at the image edges
  const double t = std::max(0.0, (10.5 - (d + 1)) / 10.0);
  return Mix(bg, wxColour(0, 0, 0), 0.55 * t * t);
}

}  // namespace

void BuildPreviewGapPieces(int appearance, wxBitmap caps[4], wxImage strips[2], wxBitmap icons[2]) {
  const wxColour bg = appearance == 2 ? wxColour(48, 46, 52) : appearance == 1 ? wxColour(129, 129, 129)
                                                                  : wxColour(177, 177, 177);
  strips[0] = wxImage(kPreviewImageGap, 1);
  strips[1] = wxImage(1, kPreviewImageGap);
  for (int j = 0; j < kPreviewImageGap; ++j) {
    const wxColour c = GapShade(bg, j);
    strips[0].SetRGB(j, 0, c.Red(), c.Green(), c.Blue());
    strips[1].SetRGB(0, j, c.Red(), c.Green(), c.Blue());
  }
  // Caps join the gap's trough to the frame: the trough's shades across, faded out at the frame's
  // rounded ends (transparent beyond them).
  auto cap = [&](int w, int h, bool across, bool atStart) {
    wxImage img(w, h);
    img.SetMaskColour(255, 0, 255);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const int along = across ? y : x, over = across ? x : y;  // over: 0..44 across the gap
        const int j = over - 10;
        const int depth = atStart ? along : (across ? h : w) - 1 - along;  // from the frame's edge
        const bool inside = j >= 0 && j < kPreviewImageGap && depth >= std::abs(j - 12) / 3;
        if (!inside) {
          img.SetRGB(x, y, 255, 0, 255);
          continue;
        }
        const wxColour c = GapShade(bg, j);
        img.SetRGB(x, y, c.Red(), c.Green(), c.Blue());
      }
    return wxBitmap(img);
  };
  caps[0] = cap(45, 20, true, true);
  caps[1] = cap(45, 18, true, false);
  caps[2] = cap(20, 45, false, true);
  caps[3] = cap(20, 45, false, false);
  // The arrangement icon: two small frames, the second one toggling side.
  for (int k = 0; k < 2; ++k) {
    const unsigned char ink = k ? 250 : 205;
    icons[k] = AlphaPicture(19, 16, [&](int x, int y, unsigned char* g, unsigned char* a) {
      const bool box1 = x >= 1 && x <= 8 && y >= 3 && y <= 12;
      const bool box2 = x >= 10 && x <= 17 && y >= 3 && y <= 12;
      const bool edge1 = box1 && (x == 1 || x == 8 || y == 3 || y == 12);
      const bool edge2 = box2 && (x == 10 || x == 17 || y == 3 || y == 12);
      *g = edge1 || edge2 ? ink : 60;
      *a = edge1 || edge2 ? 255 : (box1 || box2 ? 120 : 0);
    });
    // No mask on drawing: the icon is made opaque over the gap colour.
    wxImage opaque = icons[k].ConvertToImage();
    const wxColour under = GapShade(bg, 12);
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 19; ++x) {
        const int al = opaque.GetAlpha(x, y);
        auto blend = [al](int c, int u) { return static_cast<unsigned char>((c * al + u * (255 - al)) / 255); };
        opaque.SetRGB(x, y, blend(opaque.GetRed(x, y), under.Red()), blend(opaque.GetGreen(x, y), under.Green()),
                      blend(opaque.GetBlue(x, y), under.Blue()));
      }
    opaque.ClearAlpha();
    icons[k] = wxBitmap(opaque);
  }
}

void BuildPreviewMarkers(wxBitmap handles[4], wxBitmap* labelCap, wxBitmap* labelMiddle) {
  // Handle markers, 17 x 14: a tab with an arrow showing the quarter turn; top-edge markers point
  // down, right-edge markers point left.
  for (int k = 0; k < 4; ++k) {
    const bool right = k >= 2, hot = k % 2 == 1;
    const wxColour body = hot ? wxColour(255, 168, 29) : wxColour(215, 215, 215);
    wxImage img(17, 14);
    for (int y = 0; y < 14; ++y)
      for (int x = 0; x < 17; ++x) {
        const bool border = x == 0 || y == 0 || x == 16 || y == 13;
        // Arrow: a triangle centred in the tab.
        const int cx = 8, cy = 7;
        const bool arrow = right ? (x >= 4 && x <= 11 && std::abs(y - cy) <= (x - 4) / 2)
                                 : (y >= 3 && y <= 10 && std::abs(x - cx) <= (10 - y) * 2 / 3);
        const wxColour c = border ? wxColour(40, 40, 40) : arrow ? wxColour(30, 30, 30) : body;
        img.SetRGB(x, y, c.Red(), c.Green(), c.Blue());
      }
    handles[k] = wxBitmap(img);
  }
  // Zoom label: a dark translucent tab with a rounded left end.
  if (labelCap)
    *labelCap = AlphaPicture(18, 15, [](int x, int y, unsigned char* g, unsigned char* a) {
      const int dx = 7 - x, dy = y < 7 ? 7 - y : y - 7;
      const bool in = x >= 7 || dx * dx + dy * dy <= 56;
      *g = 0;
      *a = in ? 150 : 0;
    });
  if (labelMiddle)
    *labelMiddle = AlphaPicture(1, 15, [](int, int, unsigned char* g, unsigned char* a) {
      *g = 0;
      *a = 150;
    });
}

wxBitmap BuildPreviewWorkingBackdrop(int width) {
  // Left cap, middle and right cap of a rounded bar, stretched to the width (at least the caps).
  const int w = std::max(12, width), h = 33;
  return AlphaPicture(w, h, [w, h](int x, int y, unsigned char* g, unsigned char* a) {
    const int r = 6;
    const int cx = x < r ? r : (x >= w - r ? w - r - 1 : x), cy = y < r ? r : (y >= h - r ? h - r - 1 : y);
    const int dx = x - cx, dy = y - cy;
    const bool in = dx * dx + dy * dy <= r * r;
    *g = 20;
    *a = in ? 200 : 0;
  });
}
