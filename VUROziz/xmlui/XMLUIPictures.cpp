// The pipette pictures of the control-point and eyedropper buttons, drawn on first use: a
// diagonal pipette (rubber bulb top right, glass tube down to a tip bottom left) on a dark
// rounded square; the darker picture is the pressed look, the lighter one the hover look.
#include <algorithm>
#include <cmath>

#include <wx/image.h>

#include "XMLUIElements.h"

namespace {

struct Shade {
  int square, squareEdge, bulb, tube, tip;
};

wxImage DrawPipette(const Shade& s) {
  constexpr int kW = 19, kH = 17;
  wxImage image(kW, kH, true);
  image.InitAlpha();
  auto put = [&](int x, int y, int v, int a = 255) {
    if (x < 0 || y < 0 || x >= kW || y >= kH) return;
    image.SetRGB(x, y, v, v, v);
    image.SetAlpha(x, y, a);
  };
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      image.SetAlpha(x, y, 0);
      const bool edge = x == 0 || y == 0 || x == kW - 1 || y == kH - 1;
      const bool corner = (x == 0 || x == kW - 1) && (y == 0 || y == kH - 1);
      if (!corner) put(x, y, edge ? s.squareEdge : s.square);
    }
  // The pipette runs from (5, 13) to (13, 5): tube two pixels wide, bulb a 3 x 3 knob with a
  // collar, tip one pixel.
  for (int i = 0; i <= 6; ++i) {
    put(5 + i, 12 - i, s.tube);
    put(6 + i, 12 - i, s.tube);
  }
  put(4, 13, s.tip);
  put(3, 14, s.tip);
  for (int i = -1; i <= 1; ++i) put(11 + i, 5 + i + 0, s.bulb);  // collar across the tube
  put(12, 6, s.bulb);
  put(10, 4, s.bulb);
  for (int y = 2; y <= 5; ++y)
    for (int x = 12; x <= 15; ++x)
      if (!((x == 12 || x == 15) && (y == 2 || y == 5))) put(x, y, s.bulb);
  return image;
}

// A light ring of radius 5 around (9, 8) with a cross through its centre, on the dark square.
wxImage DrawPosition(const Shade& s) {
  wxImage image = DrawPipette({s.square, s.squareEdge, s.square, s.square, s.square});
  auto put = [&](int x, int y, int v) { image.SetRGB(x, y, v, v, v); };
  for (int y = 1; y < 16; ++y)
    for (int x = 1; x < 18; ++x) {
      const double d = std::hypot(x - 9.0, y - 8.0);
      if (d > 4.4 && d < 5.6) put(x, y, s.bulb);
    }
  for (int k = -3; k <= 3; ++k) {
    put(9 + k, 8, s.tip);
    put(9, 8 + k, s.tip);
  }
  return image;
}

}  // namespace

namespace xmlui {

wxBitmap PositionPicture(int which) {
  static const Shade kShades[3] = {
      {58, 24, 206, 0, 236},
      {34, 16, 150, 0, 180},
      {78, 30, 240, 0, 255},
  };
  return wxBitmap(DrawPosition(kShades[std::clamp(which, 0, 2)]), 32);
}


wxBitmap PipettePicture(int which) {
  static const Shade kShades[3] = {
      {58, 24, 206, 168, 236},   // plain
      {34, 16, 150, 122, 180},   // darker: pressed
      {78, 30, 240, 204, 255},   // lighter: hover
  };
  const Shade& s = kShades[std::clamp(which, 0, 2)];
  return wxBitmap(DrawPipette(s), 32);
}

}  // namespace xmlui
