// Draws the widget kit's skins, icons and fixed pictures and writes them as embedded XPM data.
// Run at build time: kitart <out-dir>. Writes KitArtData.h/.cpp (the kit's own art) and
// GalleryArtData.h/.cpp (sample icons the widget gallery and the tests put on the controls).
//
// One palette for everything: neutral greys for the dark panels, warm greys for the light
// dialog look, light greys for the palette's looks. Edges are whole pixels (no blur), corners are
// cut by one pixel, faces run a short vertical gradient with a one-pixel light top edge.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Rgb {
  int r, g, b;
};

Rgb Mix(Rgb a, Rgb b, double t) {
  return {int(a.r + (b.r - a.r) * t + 0.5), int(a.g + (b.g - a.g) * t + 0.5), int(a.b + (b.b - a.b) * t + 0.5)};
}

// An RGBA picture; alpha 0 pixels are written as the XPM "None" colour.
struct Img {
  int w = 0, h = 0;
  std::vector<Rgb> c;
  std::vector<int> a;
  Img() = default;
  Img(int w_, int h_) : w(w_), h(h_), c(size_t(w_) * h_, Rgb{0, 0, 0}), a(size_t(w_) * h_, 0) {}
  void Set(int x, int y, Rgb v, int alpha = 255) {
    if (x < 0 || y < 0 || x >= w || y >= h) return;
    c[size_t(y) * w + x] = v;
    a[size_t(y) * w + x] = alpha;
  }
  void Fill(int x0, int y0, int ww, int hh, Rgb v, int alpha = 255) {
    for (int y = y0; y < y0 + hh; ++y)
      for (int x = x0; x < x0 + ww; ++x) Set(x, y, v, alpha);
  }
  Img Crop(int x0, int ww) const {
    Img o(ww, h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < ww; ++x) {
        o.c[size_t(y) * ww + x] = c[size_t(y) * w + x0 + x];
        o.a[size_t(y) * ww + x] = a[size_t(y) * w + x0 + x];
      }
    return o;
  }
};

// ---- palette ----
const Rgb kPanelDark{40, 40, 40};      // the dark dialog panels behind opaque dark skins
const Rgb kOutlineDark{16, 16, 16};
const Rgb kPanelWarm{236, 230, 230};   // the light dialog look's panel
const Rgb kPanelLight{226, 226, 226};  // the palette's light panel

struct FaceStyle {
  Rgb outline, top, bottom, edge;  // edge: the one-pixel light line under the top outline
  bool sunken = false;             // pressed or toggled: inner shadow instead of the light edge
  Rgb ring{0, 0, 0};               // highlighted (default) buttons: a second outline inside
  bool hasRing = false;
};

// A face of w x h: outline with cut corners, gradient inside. Corners become `corner` (alpha
// cornerAlpha: 0 for masked caps, 255 for opaque skins painted on a known panel).
Img Face(int w, int h, const FaceStyle& s, Rgb corner, int cornerAlpha) {
  Img m(w, h);
  for (int y = 0; y < h; ++y) {
    double t = h > 3 ? double(y - 1) / double(h - 3) : 0.0;
    Rgb fill = Mix(s.top, s.bottom, std::clamp(t, 0.0, 1.0));
    m.Fill(0, y, w, 1, fill);
  }
  m.Fill(0, 0, w, 1, s.outline);
  m.Fill(0, h - 1, w, 1, s.outline);
  m.Fill(0, 0, 1, h, s.outline);
  m.Fill(w - 1, 0, 1, h, s.outline);
  if (s.sunken) {
    m.Fill(1, 1, w - 2, 1, Mix(s.outline, s.top, 0.35));
    m.Fill(1, 2, w - 2, 1, Mix(s.outline, s.top, 0.7));
    m.Fill(1, 1, 1, h - 2, Mix(s.outline, s.top, 0.5));
  } else {
    m.Fill(1, 1, w - 2, 1, s.edge);
  }
  if (s.hasRing) {
    m.Fill(1, 1, w - 2, 1, s.ring);
    m.Fill(1, h - 2, w - 2, 1, s.ring);
    m.Fill(1, 1, 1, h - 2, s.ring);
    m.Fill(w - 2, 1, 1, h - 2, s.ring);
  }
  for (int cx : {0, w - 1})
    for (int cy : {0, h - 1}) m.Set(cx, cy, corner, cornerAlpha);
  return m;
}

// Left cap, middle column and right cap of one face whose caps are lw and rw wide.
struct ThreePiece {
  Img left, middle, right;
};
ThreePiece Split(const Img& face, int lw, int rw) {
  return {face.Crop(0, lw), face.Crop(lw, 1), face.Crop(face.w - rw, rw)};
}
ThreePiece Pieces(int lw, int rw, int h, const FaceStyle& s, Rgb corner, int cornerAlpha) {
  return Split(Face(lw + 1 + rw, h, s, corner, cornerAlpha), lw, rw);
}

enum Look { kIdle, kHover, kDown, kOff, kHi, kHiHover, kHiDown, kHiOff };

FaceStyle DarkStyle(Look l) {
  FaceStyle s{kOutlineDark, {74, 74, 74}, {50, 50, 50}, {96, 96, 96}};
  switch (l) {
    case kIdle: break;
    case kHover: s.top = {88, 88, 88}; s.bottom = {62, 62, 62}; s.edge = {110, 110, 110}; break;
    case kDown: s.top = {30, 30, 30}; s.bottom = {42, 42, 42}; s.sunken = true; break;
    case kOff: s.outline = {28, 28, 28}; s.top = {48, 48, 48}; s.bottom = {44, 44, 44}; s.edge = {54, 54, 54}; break;
    case kHi: s.hasRing = true; s.ring = {112, 112, 112}; break;
    case kHiHover: s = DarkStyle(kHover); s.hasRing = true; s.ring = {132, 132, 132}; break;
    case kHiDown: s = DarkStyle(kDown); s.hasRing = true; s.ring = {100, 100, 100}; s.sunken = false; break;
    case kHiOff: s = DarkStyle(kOff); s.hasRing = true; s.ring = {60, 60, 60}; break;
  }
  return s;
}

FaceStyle WarmStyle(Look l) {
  FaceStyle s{{160, 154, 154}, {254, 245, 245}, {222, 214, 214}, {255, 250, 250}};
  switch (l) {
    case kIdle: break;
    case kHover: s.top = {255, 252, 252}; s.bottom = {234, 227, 227}; break;
    case kDown: s.top = {200, 193, 193}; s.bottom = {220, 212, 212}; s.sunken = true; break;
    case kOff: s.outline = {196, 190, 190}; s.top = {244, 238, 238}; s.bottom = {236, 230, 230}; s.edge = {248, 243, 243}; break;
    case kHi: s.hasRing = true; s.ring = {186, 178, 178}; break;
    case kHiHover: s = WarmStyle(kHover); s.hasRing = true; s.ring = {176, 168, 168}; break;
    case kHiDown: s = WarmStyle(kDown); s.hasRing = true; s.ring = {176, 168, 168}; s.sunken = false; break;
    case kHiOff: s = WarmStyle(kOff); s.hasRing = true; s.ring = {214, 208, 208}; break;
  }
  return s;
}

FaceStyle LightStyle(Look l) {
  FaceStyle s{{131, 131, 129}, {252, 252, 252}, {214, 214, 212}, {254, 254, 254}};
  switch (l) {
    case kIdle: break;
    case kHover: s.top = {254, 254, 254}; s.bottom = {230, 230, 228}; break;
    case kDown: s.top = {184, 184, 182}; s.bottom = {206, 206, 204}; s.sunken = true; break;
    case kOff: s.outline = {186, 186, 184}; s.top = {240, 240, 240}; s.bottom = {230, 230, 230}; s.edge = {244, 244, 244}; break;
    case kHi: s.hasRing = true; s.ring = {150, 150, 148}; break;
    case kHiHover: s = LightStyle(kHover); s.hasRing = true; s.ring = {150, 150, 148}; break;
    case kHiDown: s = LightStyle(kDown); s.hasRing = true; s.ring = {150, 150, 148}; s.sunken = false; break;
    case kHiOff: s = LightStyle(kOff); s.hasRing = true; s.ring = {200, 200, 198}; break;
  }
  return s;
}

// ---- writers ----
const char kChars[] = ".#abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789@$%&*=-;:+<>,'";

std::string Key(int i, int cpp) {
  const int n = int(sizeof(kChars)) - 1;
  std::string k;
  for (int d = 0; d < cpp; ++d) {
    k += kChars[i % n];
    i /= n;
  }
  return k;
}

std::string XpmBody(const Img& m) {
  std::map<int, int> index;  // packed rgb (or -1 for None) -> colour index
  std::vector<int> order;
  for (size_t i = 0; i < m.c.size(); ++i) {
    int k = m.a[i] == 0 ? -1 : (m.c[i].r << 16) | (m.c[i].g << 8) | m.c[i].b;
    if (!index.count(k)) {
      index[k] = int(order.size());
      order.push_back(k);
    }
  }
  const int n = int(sizeof(kChars)) - 1;
  int cpp = order.size() <= size_t(n) ? 1 : 2;
  std::ostringstream o;
  o << "  \"" << m.w << " " << m.h << " " << order.size() << " " << cpp << "\",\n";
  for (size_t i = 0; i < order.size(); ++i) {
    char hex[16];
    if (order[i] < 0)
      o << "  \"" << Key(int(i), cpp) << " c None\",\n";
    else {
      std::snprintf(hex, sizeof hex, "#%06X", order[i]);
      o << "  \"" << Key(int(i), cpp) << " c " << hex << "\",\n";
    }
  }
  for (int y = 0; y < m.h; ++y) {
    o << "  \"";
    for (int x = 0; x < m.w; ++x) {
      size_t i = size_t(y) * m.w + x;
      int k = m.a[i] == 0 ? -1 : (m.c[i].r << 16) | (m.c[i].g << 8) | m.c[i].b;
      o << Key(index[k], cpp);
    }
    o << "\"" << (y + 1 < m.h ? ",\n" : "\n");
  }
  return o.str();
}

// A grey shape with coverage, stored as the two-tone form: drawn over black into red (and green),
// over white into blue. Fully transparent pixels come out pure blue.
Img TwoTone(const Img& greyAlpha) {
  Img o(greyAlpha.w, greyAlpha.h);
  for (size_t i = 0; i < o.c.size(); ++i) {
    int a = greyAlpha.a[i], g = greyAlpha.c[i].r;
    int overBlack = g * a / 255;
    o.c[i] = {overBlack, overBlack, overBlack + 255 - a};
    o.a[i] = 255;
  }
  return o;
}

struct Out {
  std::ostringstream h, cpp;
  std::string ns;
  void Picture(const std::string& name, const Img& m) {
    h << "extern const char* const " << name << "[];  // " << m.w << " x " << m.h << "\n";
    cpp << "const char* const " << name << "[] = {\n" << XpmBody(m) << "};\n";
  }
  // A table of picture pointers, one per state code.
  void Table(const std::string& name, const std::vector<std::string>& entries) {
    h << "extern const char* const* const " << name << "[" << entries.size() << "];\n";
    cpp << "const char* const* const " << name << "[" << entries.size() << "] = {";
    for (size_t i = 0; i < entries.size(); ++i) cpp << (i ? ", " : "") << entries[i];
    cpp << "};\n";
  }
  bool Write(const std::string& dir, const std::string& base) {
    std::ofstream fh(dir + "/" + base + ".h"), fc(dir + "/" + base + ".cpp");
    fh << "// Generated by GUI_Common/art/kitart.cpp; do not edit.\n#pragma once\n\nnamespace " << ns << " {\n"
       << h.str() << "}  // namespace " << ns << "\n";
    fc << "// Generated by GUI_Common/art/kitart.cpp; do not edit.\n#include \"" << base << ".h\"\n\nnamespace " << ns
       << " {\n" << cpp.str() << "}  // namespace " << ns << "\n";
    return bool(fh) && bool(fc);
  }
};

// Emits the distinct three-piece faces of one skin family and the per-state-code tables.
// rows: for each distinct face, its look, cap widths and the state codes that use it.
struct Row {
  Look look;
  int lw, rw;
  std::vector<int> codes;
};
void SkinFamily(Out& o, const std::string& prefix, int h, const std::vector<Row>& rows, FaceStyle (*style)(Look),
                Rgb corner, int cornerAlpha) {
  std::vector<std::string> left(10), mid(10), right(10);
  for (size_t r = 0; r < rows.size(); ++r) {
    ThreePiece p = Pieces(rows[r].lw, rows[r].rw, h, style(rows[r].look), corner, cornerAlpha);
    std::string n = prefix + "_" + std::to_string(r);
    o.Picture(n + "_left", p.left);
    o.Picture(n + "_middle", p.middle);
    o.Picture(n + "_right", p.right);
    for (int code : rows[r].codes) {
      left[code] = n + "_left";
      mid[code] = n + "_middle";
      right[code] = n + "_right";
    }
  }
  for (auto& v : {&left, &mid, &right})
    for (auto& e : *v)
      if (e.empty()) e = "nullptr";
  o.Table(prefix + "Left", left);
  o.Table(prefix + "Middle", mid);
  o.Table(prefix + "Right", right);
}

// ---- kit pictures ----
Img CheckBox(bool enabled) {
  Img m(10, 10);
  Rgb out = enabled ? Rgb{0x60, 0x60, 0x60} : Rgb{0x42, 0x42, 0x42};
  Rgb top = enabled ? Rgb{0xC9, 0xC9, 0xC9} : Rgb{0x68, 0x68, 0x68};
  Rgb bot = enabled ? Rgb{0xA6, 0xA6, 0xA6} : Rgb{0x58, 0x58, 0x58};
  for (int y = 0; y < 10; ++y) m.Fill(0, y, 10, 1, Mix(top, bot, y / 9.0));
  m.Fill(0, 0, 10, 1, out);
  m.Fill(0, 9, 10, 1, out);
  m.Fill(0, 0, 1, 10, out);
  m.Fill(9, 0, 1, 10, out);
  return m;
}

// The tick: dark strokes on white; white becomes transparent when the mark is built.
Img CheckMark(bool enabled) {
  Img m(9, 9);
  m.Fill(0, 0, 9, 9, {255, 255, 255});
  Rgb ink = enabled ? Rgb{16, 16, 16} : Rgb{0xA8, 0xA8, 0xA8};
  Rgb soft = enabled ? Rgb{120, 120, 120} : Rgb{0xD4, 0xD4, 0xD4};
  const int pts[][2] = {{1, 4}, {2, 5}, {3, 6}, {4, 5}, {5, 4}, {6, 3}, {7, 2}, {8, 1}};
  for (auto& p : pts) {
    m.Set(p[0], p[1], ink);
    m.Set(p[0], p[1] + 1, ink);
    m.Set(p[0], p[1] + 2, soft);
  }
  return m;
}

// The slider's option buttons, 11 x 12: a round button with a dark rim, a lit dot when selected;
// the dimmed pair for an inactive slider is darker and flatter.
Img SliderOption(bool selected, bool active) {
  Img m(11, 12);
  const Rgb rim = active ? Rgb{16, 16, 16} : Rgb{30, 30, 30};
  const Rgb top = active ? Rgb{0x78, 0x78, 0x78} : Rgb{0x48, 0x48, 0x48};
  const Rgb bottom = active ? Rgb{0x50, 0x50, 0x50} : Rgb{0x3A, 0x3A, 0x3A};
  const Rgb dot = active ? Rgb{0xE6, 0xE6, 0xE6} : Rgb{0x80, 0x80, 0x80};
  const double cx = 5.0, cy = 6.0;
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 11; ++x) {
      const double d2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
      if (d2 > 26.0) continue;
      Rgb c = d2 > 16.0 ? rim : Mix(top, bottom, y / 11.0);
      if (selected && d2 <= 4.5) c = dot;
      m.Set(x, y, c);
    }
  return m;
}

// The proposed-range hatch, 5 x 5: magenta diagonals two pixels wide on black.
Img SliderHatch() {
  Img m(5, 5);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 5; ++x)
      m.Set(x, y, (x + y) % 5 < 2 ? Rgb{255, 0, 255} : Rgb{0, 0, 0});
  return m;
}

Img Grip(bool dark) {
  int w = dark ? 20 : 14, h = dark ? 20 : 13;
  Img m(w, h);
  Rgb bg = dark ? Rgb{0x2A, 0x2A, 0x2A} : Rgb{0xEE, 0xEE, 0xEE};
  Rgb hi = dark ? Rgb{0x54, 0x54, 0x54} : Rgb{0xFF, 0xFF, 0xFF};
  Rgb lo = dark ? Rgb{0x1A, 0x1A, 0x1A} : Rgb{0xBE, 0xBE, 0xBE};
  m.Fill(0, 0, w, h, bg);
  // Three diagonal ridges towards the bottom-right corner, each a dark and a light line.
  for (int k = 0; k < 3; ++k) {
    int d = (dark ? 5 : 3) + k * (dark ? 4 : 3);
    for (int i = 0; i <= d; ++i) {
      m.Set(w - 1 - d + i, h - 1 - i, lo);
      m.Set(w - d + i, h - 1 - i, hi);
    }
  }
  return m;
}

// Indicator of a twirler header: a framed dark square holding a triangle.
Img TwirlIndicator(bool expanded, bool hover) {
  Img m(11, 11);
  m.Fill(0, 0, 11, 11, {22, 22, 22}, 255);
  for (int i = 0; i < 11; ++i) {
    m.Set(i, 0, {8, 8, 8});
    m.Set(i, 10, {70, 70, 70});
    m.Set(0, i, {8, 8, 8});
    m.Set(10, i, {70, 70, 70});
  }
  m.Set(0, 0, {0, 0, 0}, 0);
  m.Set(10, 0, {0, 0, 0}, 0);
  m.Set(0, 10, {0, 0, 0}, 0);
  m.Set(10, 10, {0, 0, 0}, 0);
  Rgb tri = hover ? Rgb{214, 214, 214} : Rgb{140, 140, 140};
  for (int i = 0; i < 4; ++i) {
    if (expanded)
      m.Fill(2 + i, 4 + i, 7 - 2 * i, 1, tri);
    else
      m.Fill(4 + i, 2 + i, 1, 7 - 2 * i, tri);
  }
  return m;
}

Img ToolFace(Look l) {
  FaceStyle s = DarkStyle(l);
  if (l == kOff) s = DarkStyle(kIdle);
  Img m = Face(24, 18, s, {0, 0, 0}, 0);
  return m;
}

Img RadioPiece(int piece, int look) {
  // piece: 0 left end, 1 middle, 2 right end; look: 0 normal, 1 hover, 2 selected, 3 hover on selected/pressed.
  FaceStyle s = DarkStyle(look == 0 ? kIdle : look == 1 ? kHover : kDown);
  if (look == 3) {
    s = DarkStyle(kDown);
    s.top = {40, 40, 40};
    s.bottom = {54, 54, 54};
  }
  Img f = Face(27 * 3, 18, s, {0, 0, 0}, 0);
  Img p = f.Crop(piece * 27, 27);
  // Segment dividers: a dark line at the left of middle and right pieces.
  if (piece > 0) p.Fill(0, 1, 1, 16, kOutlineDark);
  return p;
}

Img TitleUnderlay() {
  Img m(15, 15);
  for (int y = 0; y < 15; ++y) {
    Rgb v = y < 7 ? Mix(Rgb{236, 236, 236}, Rgb{206, 206, 206}, y / 6.0) : Rgb{206, 206, 206};
    m.Fill(0, y, 15, 1, v);
  }
  return m;
}

Img ErrorImage(bool field) {
  Img m(50, 20);
  m.Fill(0, 0, 50, 20, {255, 0, 0});
  if (field) m.Fill(7, 4, 35, 13, {0x12, 0x00, 0xff});
  return m;
}

// ---- gallery sample icons (grey glyphs, the look every kit icon shares) ----
Img Glyph(int w, int h, const char* rows[], Rgb ink, bool transparentBackground = true, Rgb bg = {0, 0, 0}) {
  Img m(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      char ch = rows[y][x];
      if (ch == '#')
        m.Set(x, y, ink);
      else if (ch == '+')
        m.Set(x, y, Mix(ink, bg, 0.5), transparentBackground ? 160 : 255);
      else if (!transparentBackground)
        m.Set(x, y, bg);
    }
  return m;
}

// Binary glyphs only for plain XPM (mask): '+' becomes full ink there.
Img Solid(const Img& g) {
  Img o = g;
  for (size_t i = 0; i < o.a.size(); ++i)
    if (o.a[i]) o.a[i] = 255;
  return o;
}

}  // namespace


// ---- scroll bars ----
// One row of a picture from a list of column colours.
Img Row1(const std::vector<Rgb>& cols) {
  Img m(int(cols.size()), 1);
  for (int x = 0; x < m.w; ++x) m.Set(x, 0, cols[size_t(x)]);
  return m;
}
// The dark track's columns: a sunken groove with a light right edge.
std::vector<Rgb> DarkTrackColumns() {
  std::vector<Rgb> c = {{26, 26, 26}, {43, 43, 43}, {22, 22, 22}, {26, 26, 26}, {31, 31, 31}, {36, 36, 36}, {40, 40, 40}};
  for (int i = 0; i < 8; ++i) c.push_back({41, 41, 41});
  c.push_back({40, 40, 40});
  c.push_back({70, 70, 70});
  c.push_back({26, 26, 26});
  return c;
}
// A track end: the slice's columns, with the groove closing over the last rows (top) or the first
// rows (bottom).
Img DarkTrackEnd(int h, bool top) {
  const std::vector<Rgb> cols = DarkTrackColumns();
  Img m(int(cols.size()), h);
  for (int y = 0; y < h; ++y) {
    const int fromEdge = top ? y : h - 1 - y;  // rows from the bar's outer end
    for (int x = 0; x < m.w; ++x) {
      Rgb c = cols[size_t(x)];
      if (fromEdge < h - 4 && x >= 3 && x < 15) c = {41, 41, 41};  // flat beyond the groove's end
      if (fromEdge == h - 4 && x >= 3 && x < 15) c = top ? Rgb{31, 31, 31} : Rgb{56, 56, 56};
      m.Set(x, y, c);
    }
  }
  return m;
}
std::vector<Rgb> DarkThumbColumns() {
  std::vector<Rgb> c = {{148, 148, 148}, {148, 148, 148}, {148, 148, 148}, {148, 148, 148}, {143, 143, 143},
                        {135, 135, 135}, {127, 127, 127}, {118, 118, 118}, {111, 111, 111}};
  for (int i = 0; i < 3; ++i) c.push_back({106, 106, 106});
  return c;
}
// A rounded thumb end with coverage (for the two-tone form); top or bottom.
Img DarkThumbEnd(bool top) {
  const std::vector<Rgb> cols = DarkThumbColumns();
  Img m(12, 6);
  const int inset[6] = {3, 1, 1, 0, 0, 0};  // rows from the rounded end
  for (int y = 0; y < 6; ++y) {
    const int r = top ? y : 5 - y;
    for (int x = inset[r]; x < 12 - inset[r]; ++x) {
      Rgb c = cols[size_t(x)];
      if (r == 0) c = Mix(c, {200, 200, 200}, 0.3);
      const bool corner = (x == inset[r] || x == 11 - inset[r]) && r < 3;
      m.Set(x, y, {c.r, c.r, c.r}, corner ? 128 : 255);
    }
  }
  return m;
}
Img DarkGrip() {
  Img m = Row1(DarkThumbColumns());
  Img g(12, 8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 12; ++x) g.Set(x, y, m.c[size_t(x)]);
  for (int y = 1; y < 8; y += 2) {
    g.Fill(3, y, 6, 1, {84, 84, 84});
    g.Fill(3, y - 1, 6, 1, {170, 170, 170});
  }
  return g;
}
// The palette bar's arrows: a light face with an outline and a dark triangle; `fill` is the face.
Img PaletteArrow(bool up, Rgb fill) {
  Img m(14, 11);
  const Rgb edge{190, 190, 189}, outline{160, 160, 158}, ink{80, 80, 80};
  m.Fill(0, 0, 14, 11, fill);
  m.Fill(0, 0, 1, 11, edge);
  for (int x = 1; x < 14; ++x) {
    m.Set(x, up ? 0 : 10, outline);
  }
  for (int i = 0; i < 4; ++i) {
    const int y = up ? 3 + i : 7 - i;
    m.Fill(7 - i, y, 2 * i + 1, 1, ink);
  }
  return m;
}
Img PaletteGrip(Rgb face) {
  Img g(11, 11);
  const Rgb edge{190, 190, 189};
  g.Fill(0, 0, 11, 11, face);
  g.Fill(0, 0, 1, 11, edge);
  g.Fill(10, 0, 1, 11, edge);
  for (int y = 2; y < 9; y += 2) g.Fill(3, y, 5, 1, {150, 150, 150});
  return g;
}


// ---- fold section header icons ----
// Pictures on the header's dark bar, all opaque: drawn with coverage over the bar colour.
Img OverBar(Rgb bar, int w, int h, const std::function<double(double, double)>& cover,
            const std::function<Rgb(double, double)>& ink) {
  Img m(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // 4 x 4 samples per pixel for soft edges.
      double sum = 0;
      for (int sy = 0; sy < 4; ++sy)
        for (int sx = 0; sx < 4; ++sx) sum += cover(x + (sx + 0.5) / 4.0, y + (sy + 0.5) / 4.0);
      m.Set(x, y, Mix(bar, ink(x + 0.5, y + 0.5), sum / 16.0));
    }
  return m;
}
// The effect toggle: a round lamp. Off: a flat dark ring; on: a lit, shaded disc in a ring.
Img EffectToggle(bool on, bool hover) {
  const Rgb bar{32, 32, 32};
  const double cx = 7.0, cy = 7.0;
  auto dist = [=](double x, double y) { return std::sqrt((x - cx) * (x - cx) + (y - cy) * (y - cy)); };
  Img ring = OverBar(bar, 14, 14, [=](double x, double y) { double d = dist(x, y); return d <= 6.0 && d >= 4.6 ? 1.0 : 0.0; },
                     [=](double, double) { return hover ? Rgb{71, 71, 71} : Rgb{58, 58, 58}; });
  if (!on) return ring;
  const Rgb top = hover ? Rgb{160, 160, 160} : Rgb{130, 130, 130}, bottom{70, 70, 70};
  Img disc = ring;
  Img lit = OverBar(bar, 14, 14, [=](double x, double y) { return dist(x, y) <= 3.6 ? 1.0 : 0.0; },
                    [=](double, double y) { return Mix(top, bottom, std::clamp((y - 3.5) / 7.0, 0.0, 1.0)); });
  for (size_t i = 0; i < disc.c.size(); ++i)
    if (lit.c[i].r != bar.r) disc.c[i] = lit.c[i];
  return disc;
}
// The reset icon: a circular arrow on the header bar.
Img ResetIcon(bool hover) {
  const Rgb bar{53, 53, 53};
  const Rgb ink = hover ? Rgb{160, 160, 160} : Rgb{129, 129, 129};
  const double cx = 7.0, cy = 7.5, pi = 3.14159265358979;
  return OverBar(bar, 14, 14,
                 [=](double x, double y) {
                   const double dx = x - cx, dy = y - cy, d = std::sqrt(dx * dx + dy * dy);
                   const double a = std::atan2(dy, dx);  // the gap is at the upper right
                   if (d >= 3.4 && d <= 5.0 && !(a > -pi / 2 && a < -pi / 8)) return 1.0;
                   // the arrow head at the ring's upper end, pointing into the gap
                   const double hx = x - 7.0, hy = y - 3.4;
                   return (hx >= 0.0 && hx <= 3.6 && std::fabs(hy) <= 2.6 * (3.6 - hx) / 3.6) ? 1.0 : 0.0;
                 },
                 [=](double, double) { return ink; });
}
// The palette header's fold glyph (11 x 13): a grey triangle on the palette background.
Img PaletteFoldGlyph(bool expanded) {
  const Rgb bg{237, 237, 235}, ink{166, 166, 166};
  return OverBar(bg, 11, 13,
                 [=](double x, double y) {
                   if (expanded) return (y >= 4.0 && y <= 9.0 && std::fabs(x - 5.5) <= (9.0 - y)) ? 1.0 : 0.0;
                   return (x >= 3.0 && x <= 8.0 && std::fabs(y - 6.5) <= (8.0 - x)) ? 1.0 : 0.0;
                 },
                 [=](double, double) { return ink; });
}


// ---- message dialog ----
// The attention sign (38 x 38, grey and coverage for the two-tone form): a grey disc holding a
// light exclamation mark.
Img AttentionSign() {
  Img m(38, 38);
  for (int y = 0; y < 38; ++y)
    for (int x = 0; x < 38; ++x) {
      double disc = 0, mark = 0;
      for (int sy = 0; sy < 4; ++sy)
        for (int sx = 0; sx < 4; ++sx) {
          const double px = x + (sx + 0.5) / 4.0, py = y + (sy + 0.5) / 4.0;
          const double dx = px - 19.0, dy = py - 19.0;
          if (dx * dx + dy * dy <= 17.5 * 17.5) disc += 1;
          // the bar tapers from 5 px at the top to 3 px; the dot is a circle
          const bool bar = py >= 8.0 && py <= 23.5 && std::fabs(px - 19.0) <= 2.5 - (py - 8.0) / 15.5;
          const double ddx = px - 19.0, ddy = py - 28.5;
          if (bar || ddx * ddx + ddy * ddy <= 2.6 * 2.6) mark += 1;
        }
      disc /= 16.0;
      mark /= 16.0;
      const int grey = int(Mix(Rgb{128, 128, 128}, Rgb{246, 246, 246}, mark).r);
      m.Set(x, y, {grey, grey, grey}, int(disc * 255 + 0.5));
    }
  return m;
}


// ---- tab strips and notebook frames ----
Img GreyColumn(const std::vector<int>& rows) {
  Img m(1, int(rows.size()));
  for (int y = 0; y < m.h; ++y) m.Set(0, y, {rows[size_t(y)], rows[size_t(y)], rows[size_t(y)]});
  return m;
}
// The centred strip's faces by state (normal, hover, selected, selected and hover), top to bottom.
const std::vector<int> kTabFace[4] = {
    {22, 88, 75, 75, 72, 69, 67, 62, 60, 47, 47, 47, 47, 47, 47, 47, 47, 42, 22},
    {22, 68, 52, 52, 49, 45, 43, 38, 36, 25, 25, 25, 25, 25, 25, 25, 25, 22, 22},
    {22, 47, 51, 56, 58, 58, 57, 55, 54, 53, 54, 55, 57, 58, 58, 58, 59, 62, 22},
    {22, 35, 39, 44, 46, 46, 45, 43, 42, 41, 42, 43, 45, 46, 46, 46, 47, 51, 22}};
int Clamp255(int v) { return std::max(0, std::min(255, v)); }
// One end piece of a centred tab, w columns, for a state: `outlineAt` is the column of the grey-22
// outline (-1 for none); the other columns continue the face, lit by `lift` per column from the
// outline (a bevel on the left, a shadow on the right); rounded ends clear their corner pixels.
Img TabEnd(int w, int state, int outlineAt, int lift, bool rounded) {
  Img m(w, 19);
  const std::vector<int>& f = kTabFace[state];
  for (int x = 0; x < w; ++x)
    for (int y = 0; y < 19; ++y) {
      int g = f[size_t(y)];
      if (x == outlineAt || y == 0 || y == 18) {
        g = 22;
      } else {
        const int d = std::abs(x - (outlineAt < 0 ? (lift > 0 ? -1 : w) : outlineAt));
        if (d == 1) g = Clamp255(g + lift);
      }
      m.Set(x, y, {g, g, g});
    }
  if (rounded) {
    const int cx = outlineAt == 0 ? 0 : w - 1;
    m.Set(cx, 0, {0, 0, 0}, 0);
    m.Set(cx, 18, {0, 0, 0}, 0);
    const int inner = outlineAt == 0 ? 1 : w - 2;
    m.Set(inner, 1, {22, 22, 22});
    m.Set(inner, 17, {22, 22, 22});
  }
  return m;
}
// A vertical round-edge tab's cap: columns of the face with a round outer (left) corner of radius
// r and a small inner one; `top` puts the round end at row 0. Grey and coverage for the two-tone
// form, or colour and coverage for a colour-and-mask pair.
Img RoundCap(const std::vector<Rgb>& cols, int h, int r, bool top, Rgb rim) {
  const int w = int(cols.size());
  Img m(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      double cover = 0;
      for (int sy = 0; sy < 4; ++sy)
        for (int sx = 0; sx < 4; ++sx) {
          const double px = x + (sx + 0.5) / 4.0, py0 = y + (sy + 0.5) / 4.0;
          const double py = top ? py0 : h - py0;  // distance from the round end
          bool in = true;
          if (px < r && py < r) in = (r - px) * (r - px) + (r - py) * (r - py) <= double(r) * r;
          const double r2 = 3.0;
          if (px > w - r2 && py < r2) in = in && (px - (w - r2)) * (px - (w - r2)) + (r2 - py) * (r2 - py) <= r2 * r2;
          if (in) cover += 1;
        }
      cover /= 16.0;
      const int fromEnd = top ? y : h - 1 - y;
      Rgb c = cols[size_t(x)];
      if (fromEnd == 0 || (x == 0 && fromEnd < r)) c = rim;
      m.Set(x, y, c, int(cover * 255 + 0.5));
    }
  return m;
}
std::vector<Rgb> Greys(std::initializer_list<std::pair<int, int>> runs) {
  std::vector<Rgb> v;
  for (auto [g, n] : runs)
    for (int i = 0; i < n; ++i) v.push_back({g, g, g});
  return v;
}
Img Row1Of(const std::vector<Rgb>& cols, int h) {
  Img m(int(cols.size()), h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < m.w; ++x) m.Set(x, y, cols[size_t(x)]);
  return m;
}
Img AlphaAsGrey(const Img& m) {
  Img o(m.w, m.h);
  for (size_t i = 0; i < o.c.size(); ++i) o.c[i] = {m.a[i], m.a[i], m.a[i]}, o.a[i] = 255;
  return o;
}
Img Opaque(const Img& m) {
  Img o = m;
  for (size_t i = 0; i < o.a.size(); ++i) o.a[i] = 255;
  return o;
}
// The horizontal strip's top caps (5 x 17): a rounded top corner with a dark outline over the face
// grey 233; the right one carries a shadow column of grey 186.
Img HorizontalCap(bool left) {
  Img m(5, 17);
  const Rgb outline{150, 150, 150}, face{233, 233, 233}, light{246, 246, 246}, shadow{186, 186, 186};
  for (int y = 0; y < 17; ++y)
    for (int x = 0; x < 5; ++x) {
      const int ox = left ? x : 4 - x;  // distance from the outer edge
      Rgb c = face;
      if (ox == 0) c = outline;
      else if (!left && ox == 1) c = shadow;
      else if (y == 1) c = light;
      if (y == 0) c = outline;
      m.Set(x, y, c);
    }
  // round the outer top corner
  const int ox0 = left ? 0 : 4, ox1 = left ? 1 : 3, ox2 = left ? 2 : 2;
  m.Set(ox0, 0, {0, 0, 0}, 0);
  m.Set(ox1, 0, {0, 0, 0}, 0);
  m.Set(ox0, 1, {0, 0, 0}, 0);
  m.Set(ox1, 1, outline);
  m.Set(ox2, 0, outline);
  m.Set(ox0, 2, outline);
  return m;
}
// The flares joining the selected tab to the baseline (2 rows).
Img HorizontalFlare(int w, bool left) {
  Img m(w, 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < w; ++x) {
      const int fromTab = left ? w - 1 - x : x;  // 0 next to the tab
      const bool in = fromTab <= (y == 0 ? 1 : w - 1);
      if (in) m.Set(x, y, fromTab == (y == 0 ? 1 : w - 1) ? Rgb{201, 201, 201} : Rgb{233, 233, 233});
    }
  return m;
}


// ---- fold section area frames ----
// A nine-piece frame from its rows (top, bottom) and columns (left, right): corners take the
// darker of the row and the column they sit in.
struct FramePieces {
  Img tl, tr, bl, br, top, left, right, bottom;
};
FramePieces Frame9(const std::vector<Rgb>& topRows, const std::vector<Rgb>& leftCols, const std::vector<Rgb>& rightCols,
                   const std::vector<Rgb>& bottomRows) {
  auto darker = [](Rgb a, Rgb b) { return a.r < b.r ? a : b; };
  auto corner = [&](const std::vector<Rgb>& cols, const std::vector<Rgb>& rows) {
    Img m(int(cols.size()), int(rows.size()));
    for (int y = 0; y < m.h; ++y)
      for (int x = 0; x < m.w; ++x) m.Set(x, y, darker(cols[size_t(x)], rows[size_t(y)]));
    return m;
  };
  auto column = [](const std::vector<Rgb>& rows) {
    Img m(1, int(rows.size()));
    for (int y = 0; y < m.h; ++y) m.Set(0, y, rows[size_t(y)]);
    return m;
  };
  return {corner(leftCols, topRows), corner(rightCols, topRows), corner(leftCols, bottomRows),
          corner(rightCols, bottomRows), column(topRows), Row1(leftCols), Row1(rightCols), column(bottomRows)};
}
void FramePictures(Out& o, const std::string& prefix, const FramePieces& f) {
  o.Picture(prefix + "TopLeft", f.tl);
  o.Picture(prefix + "TopRight", f.tr);
  o.Picture(prefix + "BottomLeft", f.bl);
  o.Picture(prefix + "BottomRight", f.br);
  o.Picture(prefix + "Top", f.top);
  o.Picture(prefix + "Left", f.left);
  o.Picture(prefix + "Right", f.right);
  o.Picture(prefix + "Bottom", f.bottom);
}


// ---- combo boxes ----
// One face of the closed combo box: a face with the drop arrow in its right cap, behind a short
// divider; opaque (the control paints its corner pixels in the surrounding colour).
ThreePiece ComboPieces(int lw, int rw, int h, const FaceStyle& s, Rgb arrow, Rgb divider) {
  Img f = Face(lw + 1 + rw, h, s, s.outline, 255);
  const int x0 = f.w - rw;
  for (int y = 4; y < h - 4; ++y) f.Set(x0 + 1, y, divider);
  const int cx = x0 + 2 + (rw - 3) / 2;
  const int ay = (h - 4) / 2;
  for (int r = 0; r < 4; ++r)
    for (int dx = -(3 - r); dx <= 3 - r; ++dx) f.Set(cx + dx, ay + r, arrow);
  return Split(f, lw, rw);
}

// The five face groups of one look (normal, hover, open, open-hover, disabled) and their tables;
// `shared` looks reuse normal for disabled and open for open-hover.
void ComboLook(Out& o, int look, int h, const int lw[5], int rw, FaceStyle (*style)(Look), bool shared,
               Rgb arrow, Rgb arrowLit, Rgb divider) {
  const Look looks[5] = {kIdle, kHover, kDown, kDown, kOff};
  std::vector<std::string> l(5), m(5), r(5);
  for (int g = 0; g < 5; ++g) {
    const int from = shared ? (g == 4 ? 0 : g == 3 ? 2 : g) : g;
    if (from != g) {
      l[g] = l[from], m[g] = m[from], r[g] = r[from];
      continue;
    }
    FaceStyle st = style(looks[g]);
    if (g == 3) {  // open and under the pointer: the pressed face, a touch lighter
      st.top = Mix(st.top, st.edge, 0.25);
      st.bottom = Mix(st.bottom, st.edge, 0.25);
    }
    const Rgb a = g == 4 ? Mix(arrow, st.bottom, 0.6) : (g == 1 || g == 3) ? arrowLit : arrow;
    ThreePiece p = ComboPieces(lw[g], rw, h, st, a, divider);
    const std::string n = "combo" + std::to_string(look) + "_" + std::to_string(g);
    o.Picture(n + "_left", p.left);
    o.Picture(n + "_middle", p.middle);
    o.Picture(n + "_right", p.right);
    l[g] = n + "_left", m[g] = n + "_middle", r[g] = n + "_right";
  }
  const std::string t = "combo" + std::to_string(look);
  o.Table(t + "Left", l);
  o.Table(t + "Middle", m);
  o.Table(t + "Right", r);
}

FaceStyle DeepStyle(Look l) {  // the dark look of the filter panels' choice boxes
  FaceStyle s = DarkStyle(l);
  s.top = Mix(s.top, {0, 0, 0}, 0.2);
  s.bottom = Mix(s.bottom, {0, 0, 0}, 0.2);
  return s;
}


// ---- curve editor marks ----
// A point mark of w x h: an ellipse with a one-pixel rim, its inside shaded with 33 greys from
// #424242 (lower right) to #FFFFFF (upper left); transparent around it.
Img CurveMark(int w, int h, Rgb rim) {
  Img m(w, h);
  const double cx = (w - 1) / 2.0, cy = (h - 1) / 2.0, rx = w / 2.0, ry = h / 2.0;
  auto inside = [&](int x, int y) {
    if (x < 0 || y < 0 || x >= w || y >= h) return false;
    const double dx = (x - cx) / rx, dy = (y - cy) / ry;
    return dx * dx + dy * dy <= 1.0;
  };
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      if (!inside(x, y)) continue;
      const bool edge = !inside(x - 1, y) || !inside(x + 1, y) || !inside(x, y - 1) || !inside(x, y + 1);
      if (edge) {
        m.Set(x, y, rim);
        continue;
      }
      // Light from the upper left: 0 at the upper-left edge, 1 at the lower right.
      const double t = std::clamp(((x - cx) / rx + (y - cy) / ry + 1.2) / 2.4, 0.0, 1.0);
      const int k = 32 - int(t * 32 + 0.5);
      const int g = 0x42 + (k * (0xFF - 0x42) + 16) / 32;
      m.Set(x, y, {g, g, g});
    }
  return m;
}


// ---- iconic combo box list skin ----
// A two-tone picture from premultiplied grey / alpha pairs, one per pixel (red = grey over black,
// blue = grey + 255 - alpha over white).
Img GreyAlpha(int w, int h, const std::vector<std::pair<int, int>>& ga) {
  Img m(w, h);
  for (int i = 0; i < w * h; ++i) {
    const int g = ga[size_t(i)].first, a = ga[size_t(i)].second;
    m.c[size_t(i)] = {g, g, g + 255 - a};
    m.a[size_t(i)] = 255;
  }
  return m;
}
// Rows of three columns (left edge to centre) mirrored into five.
Img MirroredMark(const std::vector<std::vector<std::pair<int, int>>>& rows) {
  std::vector<std::pair<int, int>> px;
  for (const auto& r : rows)
    for (int x = 0; x < 5; ++x) px.push_back(r[size_t(x < 3 ? x : 4 - x)]);
  return GreyAlpha(5, int(rows.size()), px);
}


// ---- the palette deliverable's frame pieces, title buttons, title icon and button skins ----

// A top-left outline mask: inside pixels (black) counted from the right edge, row by row; white
// outside. The top-right mask is its mirror image.
Img OutlineMask(const std::vector<int>& inside, bool right) {
  const int n = int(inside.size());
  Img m(n, n);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      const int fromRight = right ? x : n - 1 - x;
      m.Set(x, y, fromRight < inside[size_t(y)] ? Rgb{0, 0, 0} : Rgb{255, 255, 255});
    }
  return m;
}

// A one-pixel column from row colours.
Img Column(const std::vector<Rgb>& rows) {
  Img m(1, int(rows.size()));
  for (int y = 0; y < m.h; ++y) m.Set(0, y, rows[size_t(y)]);
  return m;
}

Img PixelRow(const std::vector<Rgb>& cols) {
  Img m(int(cols.size()), 1);
  for (int x = 0; x < m.w; ++x) m.Set(x, 0, cols[size_t(x)]);
  return m;
}

// A title-bar corner: the title rows' colours, cut to the outline mask (transparent outside or,
// when opaque, in the outside colour) with a rim colour on the first inside pixel of each row.
Img TitleCorner(int w, const std::vector<Rgb>& rows, const std::vector<int>& inside, bool right, bool opaque,
                Rgb outside, Rgb rim) {
  const int h = int(rows.size()), n = int(inside.size());
  Img m(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int fromEdge = right ? w - 1 - x : x;  // distance from the window's outer edge
      m.Set(x, y, rows[size_t(y)]);
      if (y >= n || fromEdge >= n) continue;
      const int firstInside = n - inside[size_t(y)];  // columns from the outer edge that lie outside
      if (fromEdge < firstInside) {
        if (opaque)
          m.Set(x, y, outside);
        else
          m.Set(x, y, outside, 0);
      } else if (fromEdge == firstInside || (y > 0 && fromEdge < n - inside[size_t(y - 1)])) {
        m.Set(x, y, rim);
      }
    }
  return m;
}

// A bottom corner: a diagonal line with the inner colour on its inner side, transparent outside.
Img BottomCorner(int size, bool right, Rgb line, Rgb inner, Rgb fill) {
  Img m(size, size);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const int fromEdge = right ? size - 1 - x : x;
      const int k = fromEdge - (size - 1 - y);  // 0 on the diagonal from the bottom-outer corner
      if (k < 0)
        m.Set(x, y, {0, 0, 0}, 0);
      else if (k == 0)
        m.Set(x, y, line);
      else if (k == 1)
        m.Set(x, y, inner);
      else
        m.Set(x, y, fill);
    }
  return m;
}

void PaletteArt(Out& o) {
  // Styles 2 and 3: the tool look, 16 pixels of title.
  const std::vector<Rgb> toolTitle{{237, 235, 233}, {235, 233, 232}, {233, 231, 229}, {230, 228, 227},
                                   {228, 226, 224}, {225, 223, 221}, {221, 220, 218}, {218, 216, 215},
                                   {215, 213, 212}, {213, 211, 210}, {212, 210, 209}, {212, 210, 209},
                                   {212, 210, 209}, {212, 210, 209}, {212, 210, 209}, {212, 210, 209}};
  const Rgb toolBorder{212, 212, 212}, toolRim{160, 158, 156};
  const std::vector<int> smallMask{2, 4, 5, 5, 6, 6};
  o.Picture("toolTitleLeft", TitleCorner(7, toolTitle, smallMask, false, false, {0, 0, 0}, toolRim));
  o.Picture("toolTitleRight", TitleCorner(6, toolTitle, smallMask, true, false, {0, 0, 0}, toolRim));
  {
    Img c(2, 2);
    c.Fill(0, 0, 2, 2, toolBorder);
    o.Picture("toolBottomLeft", c);
    o.Picture("toolBottomRight", c);
  }
  o.Picture("toolTitleStrip", Column(toolTitle));
  o.Picture("toolBottomStrip", Column({toolBorder, toolBorder}));
  o.Picture("toolLeftStrip", PixelRow({toolBorder, toolBorder}));
  o.Picture("toolRightStrip", PixelRow({toolBorder, toolBorder}));
  o.Picture("toolCollapsedStrip",
            Column({{211, 210, 208}, {211, 210, 206}, {210, 210, 208}, {128, 128, 128}, {229, 229, 229}, {212, 212, 212}}));
  o.Picture("toolShapeLeft", OutlineMask(smallMask, false));
  o.Picture("toolShapeRight", OutlineMask(smallMask, true));

  // Style 1: the text-title look, 26 pixels of title.
  const int greys[] = {234, 255, 246, 247, 246, 246, 246, 245, 244, 243, 241, 239, 239,
                       238, 236, 234, 232, 231, 229, 228, 227, 226, 225, 226, 225, 225};
  std::vector<Rgb> textTitle;
  for (int g : greys) textTitle.push_back({g, g, g});
  const std::vector<int> largeMask{0, 2, 4, 6, 7, 8, 8, 9, 9, 10, 10};
  const Rgb nearBlack{40, 40, 40}, white{255, 255, 255};
  o.Picture("textTitleLeft", TitleCorner(12, textTitle, largeMask, false, true, white, nearBlack));
  o.Picture("textTitleRight", TitleCorner(12, textTitle, largeMask, true, true, white, nearBlack));
  o.Picture("textTitleStrip", Column(textTitle));
  o.Picture("textBottomStrip", Column({{219, 219, 219}, {236, 236, 236}, {191, 193, 192}}));
  o.Picture("textLeftStrip", PixelRow({{189, 189, 189}, {223, 223, 223}, {223, 223, 223}}));
  o.Picture("textRightStrip", PixelRow({{223, 223, 223}, {223, 223, 223}, {189, 189, 189}}));
  o.Picture("textShapeLeft", OutlineMask(largeMask, false));
  o.Picture("textShapeRight", OutlineMask(largeMask, true));

  // Style 0: the icon-title look (no palette window uses it), 30 pixels of title.
  std::vector<Rgb> iconTitle;
  for (int y = 0; y < 30; ++y) iconTitle.push_back(y == 0 ? Rgb{189, 189, 189} : Mix({230, 230, 230}, {221, 221, 221}, y / 29.0));
  const Rgb outer{189, 189, 189}, innerLine{223, 223, 223}, body{226, 226, 226};
  o.Picture("iconTitleLeft", TitleCorner(13, iconTitle, largeMask, false, false, {0, 0, 0}, outer));
  o.Picture("iconTitleRight", TitleCorner(12, iconTitle, largeMask, true, false, {0, 0, 0}, outer));
  o.Picture("iconTitleStrip", Column(iconTitle));
  o.Picture("iconBottomStrip", Column({body, innerLine, outer}));
  o.Picture("iconLeftStrip", PixelRow({outer, innerLine, body}));
  o.Picture("iconRightStrip", PixelRow({body, innerLine, outer}));
  o.Picture("frameBottomLeft", BottomCorner(3, false, outer, innerLine, body));
  o.Picture("frameBottomRight", BottomCorner(3, true, outer, innerLine, body));

  // Title buttons: 15 x 15 two-tone glyphs, normal, pressed and hover.
  const char* cross[] = {"...............", "...............", "...............", "...............", "....#.....#....",
                         ".....#...#.....", "......#.#......", ".......#.......", "......#.#......", ".....#...#.....",
                         "....#.....#....", "...............", "...............", "...............", "..............."};
  const char* bar[] = {"...............", "...............", "...............", "...............", "...............",
                       "...............", "...............", "...............", "...............", "...............",
                       "....#######....", "....#######....", "...............", "...............", "..............."};
  const char* box[] = {"...............", "...............", "...............", "...............", "....#######....",
                       "....#######....", "....#.....#....", "....#.....#....", "....#.....#....", "....#.....#....",
                       "....#######....", "...............", "...............", "...............", "..............."};
  const struct {
    const char* name;
    const char** rows;
  } glyphs[] = {{"Close", cross}, {"Collapse", bar}, {"Expand", box}};
  for (const auto& g : glyphs) {
    o.Picture(std::string("title") + g.name, TwoTone(Glyph(15, 15, g.rows, {110, 108, 106})));
    o.Picture(std::string("title") + g.name + "Pressed", TwoTone(Glyph(15, 15, g.rows, {0, 0, 0})));
    o.Picture(std::string("title") + g.name + "Hover", TwoTone(Glyph(15, 15, g.rows, {40, 40, 40})));
  }

  // The palette's title icon, 30 x 16: three brush strokes in warm colours over transparency.
  {
    Img icon(30, 16);
    const Rgb strokes[] = {{196, 98, 45}, {222, 170, 60}, {92, 132, 176}};
    for (int s = 0; s < 3; ++s)
      for (int x = 0; x < 8; ++x) {
        const int cx = 4 + s * 8 + x / 2, cy = 12 - x;
        icon.Set(cx, cy, strokes[s]);
        icon.Set(cx + 1, cy, Mix(strokes[s], {255, 255, 255}, 0.3));
        icon.Set(cx, cy + 1, Mix(strokes[s], {0, 0, 0}, 0.25));
      }
    o.Picture("paletteTitleIcon", icon);
  }

  // Filter button skin: 18 rows; per look edge E, face F and shadow S.
  struct Look3 {
    Rgb e, f, s;
  };
  const Look3 filterLooks[5] = {{{255, 255, 255}, {237, 237, 235}, {190, 190, 189}},
                                {{255, 255, 255}, {253, 253, 253}, {248, 248, 247}},
                                {{228, 228, 225}, {228, 228, 225}, {228, 228, 225}},
                                {{252, 252, 252}, {252, 252, 252}, {252, 252, 252}},
                                {{246, 246, 245}, {237, 237, 235}, {214, 214, 212}}};
  std::vector<std::string> fl, fm, fr;
  for (int i = 0; i < 5; ++i) {
    const Look3& k = filterLooks[i];
    Img l(3, 18), m(1, 18), r(3, 18);
    for (int y = 0; y < 18; ++y) {
      const bool top = y == 0, bottom = y == 17;
      l.Set(0, y, top ? k.e : bottom ? k.s : k.e);
      l.Set(1, y, top ? k.e : bottom ? k.s : k.f);
      l.Set(2, y, top ? k.e : bottom ? k.s : k.f);
      m.Set(0, y, top ? k.e : bottom ? k.s : k.f);
      r.Set(0, y, top ? k.e : bottom ? k.s : k.f);
      r.Set(1, y, top ? k.e : bottom ? k.s : k.f);
      r.Set(2, y, top ? k.e : bottom ? k.f : k.s);
    }
    const std::string n = std::to_string(i);
    o.Picture("filterButtonLeft" + n, l);
    o.Picture("filterButtonMiddle" + n, m);
    o.Picture("filterButtonRight" + n, r);
  }
  for (int code = 0; code < 10; ++code) {
    const std::string n = std::to_string(code % 5);
    fl.push_back("filterButtonLeft" + n);
    fm.push_back("filterButtonMiddle" + n);
    fr.push_back("filterButtonRight" + n);
  }
  o.Table("filterButtonLefts", fl);
  o.Table("filterButtonMiddles", fm);
  o.Table("filterButtonRights", fr);

  // Control button skin: 13 rows, raised, hover and sunken.
  const Rgb W{255, 255, 255}, D{190, 190, 189}, raisedFace{237, 237, 235}, hoverFace{254, 254, 254},
      sunkenFace{233, 233, 230};
  struct CtrlLook {
    const char* name;
    Rgb top, face, rightTop, rightEdge;
  } ctrl[3] = {{"Raised", W, raisedFace, raisedFace, D},
               {"Hover", W, hoverFace, raisedFace, D},
               {"Sunken", D, sunkenFace, {237, 237, 235}, W}};
  for (const CtrlLook& k : ctrl) {
    Img l(3, 13), m(1, 13), r(3, 13);
    for (int y = 0; y < 13; ++y) {
      if (y == 0) {
        l.Fill(0, 0, 3, 1, k.top);
        m.Set(0, 0, k.top);
        r.Set(0, 0, k.top);
        r.Set(1, 0, k.top);
        r.Set(2, 0, k.rightTop);
      } else {
        l.Set(0, y, k.top);
        l.Set(1, y, k.face);
        l.Set(2, y, k.face);
        m.Set(0, y, k.face);
        r.Set(0, y, k.face);
        r.Set(1, y, k.face);
        r.Set(2, y, k.rightEdge);
      }
    }
    o.Picture(std::string("ctrlButtonLeft") + k.name, l);
    o.Picture(std::string("ctrlButtonMiddle") + k.name, m);
    o.Picture(std::string("ctrlButtonRight") + k.name, r);
  }
  std::vector<std::string> cl, cm, cr;
  for (int code = 0; code < 10; ++code) {
    const int c = code % 5;
    const char* n = (c == 1) ? "Hover" : (c == 2 || c == 3) ? "Sunken" : "Raised";
    cl.push_back(std::string("ctrlButtonLeft") + n);
    cm.push_back(std::string("ctrlButtonMiddle") + n);
    cr.push_back(std::string("ctrlButtonRight") + n);
  }
  o.Table("ctrlButtonLefts", cl);
  o.Table("ctrlButtonMiddles", cm);
  o.Table("ctrlButtonRights", cr);

  // The about box's banner, 447 x 51 on the dialog's background: a row of soft brush strokes
  // fading from warm to cool, and a thin rule under them.
  {
    const Rgb bg{237, 237, 235};
    Img banner(447, 51);
    banner.Fill(0, 0, 447, 51, bg);
    const Rgb warm{196, 98, 45}, gold{222, 170, 60}, cool{92, 132, 176};
    for (int k = 0; k < 9; ++k) {
      const double t = k / 8.0;
      const Rgb ink = t < 0.5 ? Mix(warm, gold, t * 2) : Mix(gold, cool, (t - 0.5) * 2);
      for (int x = 0; x < 22; ++x) {
        const int cx = 14 + k * 27 + x, cy = 38 - x * 26 / 22;
        for (int d = -2; d <= 2; ++d) {
          const double cover = 1.0 - (d < 0 ? -d : d) * 0.3;
          banner.Set(cx + d, cy, Mix(bg, ink, cover));
        }
      }
    }
    banner.Fill(14, 44, 420, 1, {200, 200, 198});
    o.Picture("aboutBanner", banner);
  }

  // The pop-up choice's faces, dark and light, normal and under the pointer. The left cap and
  // middle do not change under the pointer; the arrow button does.
  auto vertical = [](Img& m, int x0, int w, Rgb top, Rgb bottom, int y0, int y1) {
    for (int y = y0; y <= y1; ++y) m.Fill(x0, y, w, 1, Mix(top, bottom, y1 > y0 ? double(y - y0) / (y1 - y0) : 0));
  };
  auto face = [&](int h, Rgb edge, Rgb top, Rgb bottom, bool darkScheme) {
    Img left(4, h), mid(1, h);
    left.Fill(0, 0, 1, h, edge);
    left.Set(0, 0, edge, 0);
    left.Set(0, h - 1, edge, 0);
    left.Fill(1, 0, 3, 1, edge);
    left.Fill(1, h - 1, 3, 1, edge);
    vertical(left, 1, 3, top, bottom, 1, h - 2);
    mid.Set(0, 0, edge);
    mid.Set(0, h - 1, edge);
    vertical(mid, 0, 1, top, bottom, 1, h - 2);
    (void)darkScheme;
    return std::make_pair(left, mid);
  };
  auto button = [&](int w, int h, Rgb edge, Rgb top, Rgb bottom, Rgb arrow) {
    Img b(w, h);
    b.Fill(0, 0, w, 1, edge);
    b.Fill(0, h - 1, w, 1, edge);
    b.Fill(w - 1, 0, 1, h, edge);
    b.Set(w - 1, 0, edge, 0);
    b.Set(w - 1, h - 1, edge, 0);
    vertical(b, 0, w - 1, top, bottom, 1, h - 2);
    for (int r = 0; r < 4; ++r) b.Fill(6 - (3 - r), 8 + r, 2 * (3 - r) + 1, 1, arrow);
    return b;
  };
  {
    auto dark = face(18, {0x16, 0x16, 0x16}, {0x58, 0x58, 0x58}, {0x2a, 0x2a, 0x2a}, true);
    o.Picture("comboDarkLeft", dark.first);
    o.Picture("comboDarkMid", dark.second);
    o.Picture("comboDarkButton", button(14, 18, {0x16, 0x16, 0x16}, {0x91, 0x91, 0x91}, {0x76, 0x76, 0x76},
                                        {0x31, 0x31, 0x31}));
    o.Picture("comboDarkHoverButton", button(14, 18, {0x16, 0x16, 0x16}, {0xbf, 0xbf, 0xbf}, {0x99, 0x99, 0x99},
                                             {0x31, 0x31, 0x31}));
    auto light = face(19, {0xa1, 0xa1, 0xa1}, {0xfc, 0xfc, 0xfc}, {0xe8, 0xe8, 0xe8}, false);
    o.Picture("comboLightLeft", light.first);
    o.Picture("comboLightMid", light.second);
    o.Picture("comboLightButton", button(13, 19, {0x9f, 0x9f, 0x9f}, {0xb9, 0xb9, 0xb9}, {0xa9, 0xa9, 0xa9},
                                         {0xf7, 0xf7, 0xf7}));
    o.Picture("comboLightHoverButton", button(13, 19, {0x9f, 0x9f, 0x9f}, {0x9d, 0x9d, 0x9d}, {0x90, 0x90, 0x90},
                                              {0xff, 0xff, 0xff}));
  }
}

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: kitart <out-dir>\n");
    return 2;
  }
  const std::string dir = argv[1];
  Out kit;
  kit.ns = "kitart";

  kit.Picture("checkBoxEnabled", CheckBox(true));
  kit.Picture("checkBoxDisabled", CheckBox(false));
  kit.Picture("checkMarkEnabled", CheckMark(true));
  kit.Picture("checkMarkDisabled", CheckMark(false));
  kit.Picture("sliderOptionOn", SliderOption(true, true));
  kit.Picture("sliderOptionOff", SliderOption(false, true));
  kit.Picture("sliderOptionOnDimmed", SliderOption(true, false));
  kit.Picture("sliderOptionOffDimmed", SliderOption(false, false));
  kit.Picture("sliderHatch", SliderHatch());
  kit.Picture("gripDark", Grip(true));
  kit.Picture("gripLight", Grip(false));
  kit.Picture("twirlCollapsed", TwoTone(TwirlIndicator(false, false)));
  kit.Picture("twirlCollapsedHover", TwoTone(TwirlIndicator(false, true)));
  kit.Picture("twirlExpanded", TwoTone(TwirlIndicator(true, false)));
  kit.Picture("twirlExpandedHover", TwoTone(TwirlIndicator(true, true)));
  kit.Picture("toolFaceIdle", ToolFace(kIdle));
  kit.Picture("toolFaceHover", ToolFace(kHover));
  kit.Picture("toolFaceOn", [] {
    FaceStyle s = DarkStyle(kDown);
    s.top = {38, 38, 38};
    s.bottom = {46, 46, 46};
    return Face(24, 18, s, {0, 0, 0}, 0);
  }());
  kit.Picture("toolFacePushed", ToolFace(kDown));
  const char* pieceName[] = {"Left", "Middle", "Right"};
  for (int piece = 0; piece < 3; ++piece)
    for (int look = 0; look < 4; ++look)
      kit.Picture(std::string("radio") + pieceName[piece] + std::to_string(look), RadioPiece(piece, look));
  kit.Picture("titleUnderlay", TitleUnderlay());
  kit.Picture("textErrorCanvas", ErrorImage(false));
  kit.Picture("textErrorOutput", ErrorImage(true));

  // Big icon buttons: five faces per set (idle, hover, toggled, pressed, disabled), plain XPM with
  // transparent corners; 5..9 repeat 0..4.
  {
    auto bigSet = [&](const std::string& prefix, int h, const int lw[5], const int rw[5]) {
      std::vector<std::string> l(10), m(10), r(10);
      const Look looks[5] = {kIdle, kHover, kDown, kDown, kOff};
      for (int s = 0; s < 5; ++s) {
        FaceStyle st = DarkStyle(looks[s]);
        if (s == 2) {  // toggled, pointer outside: sunken but lighter than a press
          st.top = {40, 40, 40};
          st.bottom = {56, 56, 56};
        }
        ThreePiece p = Pieces(lw[s], rw[s], h, st, {0, 0, 0}, 0);
        std::string n = prefix + "_" + std::to_string(s);
        kit.Picture(n + "_left", p.left);
        kit.Picture(n + "_middle", p.middle);
        kit.Picture(n + "_right", p.right);
        l[s] = l[s + 5] = n + "_left";
        m[s] = m[s + 5] = n + "_middle";
        r[s] = r[s + 5] = n + "_right";
      }
      kit.Table(prefix + "Left", l);
      kit.Table(prefix + "Middle", m);
      kit.Table(prefix + "Right", r);
    };
    const int stdL[5] = {4, 4, 7, 7, 4}, stdR[5] = {3, 4, 4, 4, 4}, cmp[5] = {3, 3, 3, 3, 3};
    bigSet("bigStandard", 27, stdL, stdR);
    bigSet("bigCompact", 19, cmp, cmp);
  }

  // Dialog buttons: opaque pieces, corners in the panel colour of the look.
  SkinFamily(kit, "dialog0", 28,
             {{kIdle, 5, 5, {0}}, {kHover, 5, 5, {1}}, {kDown, 14, 7, {2, 3}}, {kOff, 5, 5, {4}},
              {kHi, 6, 6, {5, 9}}, {kHiHover, 6, 6, {6}}, {kHiDown, 15, 8, {7, 8}}},
             DarkStyle, kPanelDark, 255);
  SkinFamily(kit, "dialog1", 23,
             {{kIdle, 4, 4, {0}}, {kHover, 4, 4, {1}}, {kDown, 7, 4, {2, 3}}, {kOff, 4, 4, {4}}, {kHi, 5, 6, {5}},
              {kHiHover, 6, 6, {6}}, {kHiDown, 9, 6, {7, 8}}, {kHiOff, 6, 5, {9}}},
             WarmStyle, kPanelWarm, 255);
  SkinFamily(kit, "dialog2", 18, {{kIdle, 4, 4, {0, 4, 5, 9}}, {kHover, 4, 4, {1, 6}}, {kDown, 4, 3, {2, 3, 7, 8}}},
             DarkStyle, kPanelDark, 255);

  // Text buttons: caps with transparent corners (drawn with their mask), opaque middles.
  SkinFamily(kit, "textual0", 18,
             {{kIdle, 4, 4, {0, 5}}, {kHover, 4, 4, {1, 6}}, {kOff, 4, 4, {4, 9}}, {kDown, 5, 4, {2, 7}},
              {kHiDown, 5, 4, {3, 8}}},
             DarkStyle, {0, 0, 0}, 0);
  SkinFamily(kit, "textual1", 27,
             {{kIdle, 4, 4, {0, 5}}, {kHover, 4, 4, {1, 6}}, {kOff, 4, 4, {4, 9}}, {kDown, 7, 4, {2, 3, 7, 8}}},
             DarkStyle, {0, 0, 0}, 0);
  SkinFamily(kit, "textual2", 18,
             {{kIdle, 4, 4, {0, 5}}, {kHover, 4, 4, {1, 6}}, {kOff, 4, 4, {4, 9}}, {kDown, 5, 4, {2, 3, 7, 8}}},
             LightStyle, {0, 0, 0}, 0);
  SkinFamily(kit, "textual3", 27,
             {{kIdle, 3, 5, {0, 5}}, {kHover, 3, 5, {1, 6}}, {kOff, 3, 5, {4, 9}}, {kDown, 4, 5, {2, 3, 7, 8}}},
             LightStyle, {0, 0, 0}, 0);
  SkinFamily(kit, "textual4", 21,
             {{kIdle, 3, 5, {0}}, {kHover, 3, 5, {1}}, {kOff, 3, 5, {4}}, {kHiOff, 3, 5, {9}}, {kDown, 4, 5, {2, 3}},
              {kHi, 4, 5, {5}}, {kHiHover, 4, 5, {6}}, {kHiDown, 5, 5, {7, 8}}},
             LightStyle, {0, 0, 0}, 0);

  // Scroll bars: the dark skin (no arrows) and the palette skin (arrows; pictures by state).
  kit.Picture("sbDarkTrackTop", DarkTrackEnd(13, true));
  kit.Picture("sbDarkTrack", Row1(DarkTrackColumns()));
  kit.Picture("sbDarkTrackBottom", DarkTrackEnd(14, false));
  kit.Picture("sbDarkThumbTop", TwoTone(DarkThumbEnd(true)));
  kit.Picture("sbDarkThumb", Row1(DarkThumbColumns()));
  kit.Picture("sbDarkGrip", DarkGrip());
  kit.Picture("sbDarkThumbBottom", TwoTone(DarkThumbEnd(false)));
  {
    const Rgb arrowFace[4] = {{237, 237, 235}, {254, 254, 254}, {206, 206, 201}, {237, 237, 235}};
    std::vector<std::string> up, down;
    for (int st = 0; st < 4; ++st) {
      kit.Picture("sbPalArrowUp" + std::to_string(st), PaletteArrow(true, arrowFace[st]));
      kit.Picture("sbPalArrowDown" + std::to_string(st), PaletteArrow(false, arrowFace[st]));
      up.push_back("sbPalArrowUp" + std::to_string(st));
      down.push_back("sbPalArrowDown" + std::to_string(st));
    }
    kit.Table("sbPalTopArrows", up);
    kit.Table("sbPalBottomArrows", down);
    std::vector<Rgb> track = {{190, 190, 189}, {224, 224, 224}};
    for (int i = 0; i < 12; ++i) track.push_back({229, 229, 226});
    kit.Picture("sbPalTrack", Row1(track));
    kit.Picture("sbPalThumbEnd", Row1(std::vector<Rgb>(11, Rgb{190, 190, 189})));
    const Rgb thumbFace[3] = {{246, 246, 246}, {255, 255, 255}, {229, 229, 229}};
    std::vector<std::string> thumbs, grips;
    for (int st = 0; st < 3; ++st) {
      std::vector<Rgb> t(11, thumbFace[st]);
      t.front() = t.back() = Rgb{190, 190, 189};
      kit.Picture("sbPalThumb" + std::to_string(st), Row1(t));
      kit.Picture("sbPalGrip" + std::to_string(st), PaletteGrip(thumbFace[st]));
      thumbs.push_back("sbPalThumb" + std::to_string(st));
      grips.push_back("sbPalGrip" + std::to_string(st));
    }
    kit.Table("sbPalThumbs", thumbs);
    kit.Table("sbPalGrips", grips);
  }

  // Fold section area frames: dark (thickness 5, 4, 5, 1) and warm grey (8, 7, 5, 2).
  FramePictures(kit, "areaDark",
                Frame9({{25, 25, 25}, {62, 62, 62}, {48, 48, 48}, {44, 44, 44}, {42, 42, 42}},
                       {{25, 25, 25}, {50, 50, 50}, {44, 44, 44}, {42, 42, 42}},
                       {{42, 42, 42}, {42, 42, 42}, {38, 38, 38}, {56, 56, 56}, {25, 25, 25}}, {{25, 25, 25}}));
  FramePictures(kit, "areaWarm",
                Frame9({{138, 133, 133}, {218, 210, 210}, {214, 206, 206}, {216, 208, 208}, {217, 209, 209},
                        {218, 210, 210}, {219, 211, 211}, {219, 211, 211}},
                       {{138, 133, 133}, {218, 210, 210}, {215, 207, 207}, {217, 209, 209}, {218, 210, 210},
                        {219, 211, 211}, {219, 211, 211}},
                       {{219, 211, 211}, {216, 208, 208}, {200, 193, 193}, {170, 164, 164}, {138, 133, 133}},
                       {{180, 173, 173}, {138, 133, 133}}));

  // Fold section header: effect toggle (off, on; normal, hovered), reset icon, palette fold glyphs.
  kit.Picture("foldEffectOff", EffectToggle(false, false));
  kit.Picture("foldEffectOffHover", EffectToggle(false, true));
  kit.Picture("foldEffectOn", EffectToggle(true, false));
  kit.Picture("foldEffectOnHover", EffectToggle(true, true));
  kit.Picture("foldReset", ResetIcon(false));
  kit.Picture("foldResetHover", ResetIcon(true));
  kit.Picture("foldGlyphCollapsed", PaletteFoldGlyph(false));
  kit.Picture("foldGlyphExpanded", PaletteFoldGlyph(true));

  kit.Picture("messageAttention", TwoTone(AttentionSign()));

  // Combo boxes: looks 0 (grey), 1 (light), 2 (grey, fixed caption) and 3 (dark).
  {
    const int l0[5] = {4, 4, 4, 4, 4}, l2[5] = {4, 4, 5, 5, 4}, l3[5] = {3, 3, 3, 3, 3};
    ComboLook(kit, 0, 18, l0, 14, DarkStyle, true, {190, 190, 190}, {235, 235, 235}, {30, 30, 30});
    ComboLook(kit, 1, 19, l0, 13, LightStyle, true, {80, 80, 80}, {20, 20, 20}, {170, 170, 168});
    ComboLook(kit, 2, 18, l2, 16, DarkStyle, false, {190, 190, 190}, {235, 235, 235}, {30, 30, 30});
    ComboLook(kit, 3, 22, l3, 15, DeepStyle, true, {160, 160, 160}, {225, 225, 225}, {24, 24, 24});
  }


  // Tone-curve editor point marks: round 10 x 10 and narrow 6 x 10, dark and selected (red) rims.
  kit.Picture("curveMark", CurveMark(10, 10, {0x33, 0x33, 0x33}));
  kit.Picture("curveMarkSelected", CurveMark(10, 10, {0xDD, 0x33, 0x33}));
  kit.Picture("curveMarkNarrow", CurveMark(6, 10, {0x33, 0x33, 0x33}));
  kit.Picture("curveMarkNarrowSelected", CurveMark(6, 10, {0xDD, 0x33, 0x33}));


  // The iconic combo box's list skin: hover bar caps, its row colours, the selection marks.
  {
    std::vector<std::pair<int, int>> left, right;
    std::vector<Rgb> column;
    for (int r = 0; r < 18; ++r) {
      const int lg = r == 0 ? 19 : r <= 6 ? 159 : r == 7 ? 156 : r == 8 ? 148 : r == 9 ? 141 : r <= 16 ? 139 : 17;
      const int rg = r == 0 ? 79 : r <= 6 ? 159 : r == 7 ? 158 : r == 8 ? 151 : r == 9 ? 143 : r <= 16 ? 139 : 69;
      const int la = (r == 0 || r == 17) ? 31 : 255, ra = (r == 0 || r == 17) ? 127 : 255;
      const int cg = r <= 7 ? 166 : r == 8 ? 159 : r == 9 ? 146 : 139;
      left.push_back({lg, la});
      right.push_back({rg, ra});
      column.push_back({cg, cg, cg});
    }
    kit.Picture("iconicHoverLeft", GreyAlpha(1, 18, left));
    kit.Picture("iconicHoverRight", GreyAlpha(1, 18, right));
    Img col(1, 18);
    for (int r = 0; r < 18; ++r) col.Set(0, r, column[size_t(r)]);
    kit.Picture("iconicHoverColumn", col);
    kit.Picture("iconicMark", MirroredMark({{{34, 56}, {97, 160}, {145, 240}},
                                            {{97, 160}, {154, 255}, {154, 255}},
                                            {{145, 240}, {154, 255}, {154, 255}},
                                            {{97, 160}, {154, 255}, {154, 255}},
                                            {{34, 56}, {97, 160}, {145, 240}}}));
    kit.Picture("iconicMarkHovered", MirroredMark({{{14, 56}, {40, 160}, {60, 240}},
                                                   {{48, 168}, {64, 255}, {64, 255}},
                                                   {{63, 243}, {64, 255}, {64, 255}},
                                                   {{73, 193}, {64, 255}, {64, 255}},
                                                   {{60, 102}, {75, 195}, {66, 246}},
                                                   {{21, 21}, {59, 59}, {88, 88}}}));
  }

  // The centred tab strip: faces and end pieces by state (widths 4/4/5/6, 2/2/4/4, 5/4/4/4, 2).
  {
    std::vector<std::string> faces, firstLeft, leftEdge, lastRight, rightEdge;
    const int firstW[4] = {4, 4, 5, 6}, leftW[4] = {2, 2, 4, 4}, lastW[4] = {5, 4, 4, 4};
    for (int st = 0; st < 4; ++st) {
      const std::string n = std::to_string(st);
      kit.Picture("tabFace" + n, GreyColumn(kTabFace[st]));
      kit.Picture("tabFirstLeft" + n, TabEnd(firstW[st], st, 0, 14, true));
      kit.Picture("tabLeftEdge" + n, TabEnd(leftW[st], st, st >= 2 ? 0 : -1, 14, false));
      kit.Picture("tabLastRight" + n, TabEnd(lastW[st], st, lastW[st] - 1, -12, true));
      kit.Picture("tabRightEdge" + n, TabEnd(2, st, 1, -12, false));
      faces.push_back("tabFace" + n);
      firstLeft.push_back("tabFirstLeft" + n);
      leftEdge.push_back("tabLeftEdge" + n);
      lastRight.push_back("tabLastRight" + n);
      rightEdge.push_back("tabRightEdge" + n);
    }
    kit.Table("tabFaces", faces);
    kit.Table("tabFirstLeft", firstLeft);
    kit.Table("tabLeftEdge", leftEdge);
    kit.Table("tabLastRight", lastRight);
    kit.Table("tabRightEdge", rightEdge);
  }
  // The vertical round-edge strip: background, and caps and faces of its four tab looks.
  {
    kit.Picture("reStrip", Row1Of(Greys({{80, 21}, {77, 1}, {72, 1}, {64, 1}, {54, 1}}), 2));
    const std::vector<Rgb> normal = Greys({{105, 1}, {48, 1}, {31, 12}, {30, 1}, {28, 1}, {25, 1}, {21, 1}});
    const std::vector<Rgb> selected = Greys({{49, 17}});
    std::vector<Rgb> last = {{127, 127, 127}, {92, 56, 56}};
    for (int i = 0; i < 12; ++i) last.push_back({84, 41, 41});
    for (Rgb c : {Rgb{81, 40, 40}, Rgb{76, 37, 37}, Rgb{67, 33, 33}, Rgb{56, 27, 27}}) last.push_back(c);
    const std::vector<Rgb> lastSelected(17, Rgb{84, 41, 41});
    auto grey = [](Img m) {
      for (Rgb& c : m.c) c = {c.r, c.r, c.r};
      return TwoTone(m);
    };
    kit.Picture("reNormalTop", grey(RoundCap(normal, 18, 7, true, {120, 120, 120})));
    kit.Picture("reNormalFace", Row1Of(normal, 3));
    kit.Picture("reNormalBottom", grey(RoundCap(normal, 18, 7, false, {21, 21, 21})));
    kit.Picture("reSelectedTop", grey(RoundCap(selected, 18, 7, true, {70, 70, 70})));
    kit.Picture("reSelectedFace", Row1Of(selected, 6));
    kit.Picture("reSelectedBottom", grey(RoundCap(selected, 18, 7, false, {30, 30, 30})));
    const struct {
      const char* name;
      const std::vector<Rgb>* cols;
      int h;
      bool top;
      Rgb rim;
    } lastCaps[] = {{"reLastTop", &last, 18, true, {140, 90, 90}},
                    {"reLastBottom", &last, 25, false, {50, 24, 24}},
                    {"reLastSelTop", &lastSelected, 15, true, {120, 70, 70}},
                    {"reLastSelBottom", &lastSelected, 23, false, {50, 24, 24}}};
    for (const auto& c : lastCaps) {
      const Img cap = RoundCap(*c.cols, c.h, 7, c.top, c.rim);
      kit.Picture(c.name, Opaque(cap));
      kit.Picture(std::string(c.name) + "Mask", AlphaAsGrey(cap));
    }
    kit.Picture("reLastFace", Row1Of(last, 1));
    kit.Picture("reLastSelFace", Row1Of(lastSelected, 1));
  }
  // The horizontal round-edge strip's caps and flares.
  kit.Picture("hreLeftTop", HorizontalCap(true));
  kit.Picture("hreRightTop", HorizontalCap(false));
  kit.Picture("hreLeftBottom", HorizontalFlare(7, true));
  kit.Picture("hreRightBottom", HorizontalFlare(6, false));
  // The notebook page area's frame: rows and columns as given, corners rounded on the left.
  {
    const std::vector<Rgb> topRows = Greys({{164, 1}, {200, 1}, {204, 1}, {208, 1}, {213, 1}, {215, 1}, {217, 1}, {218, 1}});
    std::vector<Rgb> leftCols = {{163, 168, 169}, {204, 207, 206}, {210, 208, 206}};
    for (int g : {213, 215, 217, 218}) leftCols.push_back({g, g, g});
    const std::vector<Rgb> bottomRows = Greys({{218, 1}, {217, 1}, {215, 1}, {177, 1}});
    auto corner = [&](const std::vector<Rgb>& rows, bool top) {
      Img m(7, int(rows.size()));
      const Rgb outside{233, 233, 233};
      for (int y = 0; y < m.h; ++y)
        for (int x = 0; x < 7; ++x) {
          const Rgb a = rows[size_t(y)], b = leftCols[size_t(x)];
          Rgb c = a.r < b.r ? a : b;
          const int fromEnd = top ? y : m.h - 1 - y;
          if (x + fromEnd < 2) c = outside;  // the cut corner
          else if (x + fromEnd == 2) c = Mix(c, outside, 0.5);
          m.Set(x, y, c);
        }
      return m;
    };
    kit.Picture("nbAreaTopLeft", corner(topRows, true));
    kit.Picture("nbAreaBottomLeft", corner(bottomRows, false));
    Img top(1, 8), bottom(1, 4);
    for (int y = 0; y < 8; ++y) top.Set(0, y, topRows[size_t(y)]);
    for (int y = 0; y < 4; ++y) bottom.Set(0, y, bottomRows[size_t(y)]);
    kit.Picture("nbAreaTop", top);
    kit.Picture("nbAreaLeft", Row1(leftCols));
    kit.Picture("nbAreaBottom", bottom);
  }

  // ---- preview control panel ----
  // Tool buttons (arrow 10 x 10, loupe 10 x 12, hand 10 x 14, background 14 x 14), view-bar
  // segments 27 x 18 and filter-browser toggle segments 18 x 11; each normal and selected.
  {
    const Rgb toolInk{178, 178, 178}, toolInkSel{255, 255, 255};
    const char* arrowRows[] = {"#.........", "##........", "###.......", "####......", "#####.....",
                               "######....", "###.......", "#.##......", "...##.....", "...##....."};
    const char* loupeRows[] = {"..####....", ".#....#...", "#......#..", "#......#..", "#......#..", "#......#..",
                               ".#....#...", "..#####...", "......##..", ".......##.", "........##", ".........#"};
    const char* handRows[] = {"....#.....", "..#.#.#...", "..#.#.#...", "..#.#.#.#.", "..#.#.#.#.",
                              "..#######.", "#.#######.", "##.######.", ".#.######.", "..#######.",
                              "..######..", "...#####..", "...#####..", "...#####.."};
    // Background: a ring whose left half is filled (light against dark), 14 x 14.
    auto background = [](Rgb ink) {
      Img m(14, 14);
      for (int y = 0; y < 14; ++y)
        for (int x = 0; x < 14; ++x) {
          const double dx = x - 6.5, dy = y - 6.5, d = std::sqrt(dx * dx + dy * dy);
          if ((d <= 6.6 && d >= 5.4) || (d < 5.4 && x < 7)) m.Set(x, y, ink);
        }
      return m;
    };
    kit.Picture("ppToolArrow", Solid(Glyph(10, 10, arrowRows, toolInk)));
    kit.Picture("ppToolArrowSel", Solid(Glyph(10, 10, arrowRows, toolInkSel)));
    kit.Picture("ppToolLoupe", Solid(Glyph(10, 12, loupeRows, toolInk)));
    kit.Picture("ppToolLoupeSel", Solid(Glyph(10, 12, loupeRows, toolInkSel)));
    kit.Picture("ppToolHand", Solid(Glyph(10, 14, handRows, toolInk)));
    kit.Picture("ppToolHandSel", Solid(Glyph(10, 14, handRows, toolInkSel)));
    kit.Picture("ppToolBackground", background(toolInk));
    kit.Picture("ppToolBackgroundSel", background(toolInkSel));

    // View-bar segments: line art of one or two frames; the divider red in the selected look.
    const Rgb line{146, 146, 146}, lineSel{255, 255, 255}, divider{224, 104, 104};
    auto frame = [](Img& m, int x0, int y0, int w, int h, Rgb ink) {
      for (int x = x0; x < x0 + w; ++x) {
        m.Set(x, y0, ink);
        m.Set(x, y0 + h - 1, ink);
      }
      for (int y = y0; y < y0 + h; ++y) {
        m.Set(x0, y, ink);
        m.Set(x0 + w - 1, y, ink);
      }
    };
    auto view = [&](int kind, bool selected) {  // 0 single, 1 split vertical, 2 side by side, 3 split horizontal
      Img m(27, 18);
      const Rgb ink = selected ? lineSel : line, cut = selected ? divider : line;
      if (kind == 2) {
        frame(m, 4, 4, 9, 10, ink);
        frame(m, 14, 4, 9, 10, ink);
      } else {
        frame(m, 5, 3, 17, 12, ink);
        if (kind == 1)
          for (int y = 2; y < 16; ++y) m.Set(13, y, cut);
        if (kind == 3)
          for (int x = 4; x < 23; ++x) m.Set(x, 9, cut);
      }
      return m;
    };
    const char* viewNames[] = {"ppViewNormal", "ppViewSplitVert", "ppViewSideBySide", "ppViewSplitHoriz"};
    for (int k = 0; k < 4; ++k) {
      kit.Picture(viewNames[k], view(k, false));
      kit.Picture(std::string(viewNames[k]) + "Sel", view(k, true));
    }

    // Filter-browser toggle: the image alone, or the image with the list at its left.
    auto toggle = [&](int kind, Rgb ink) {
      Img m(18, 11);
      frame(m, 2, 1, 14, 9, ink);
      if (kind == 1) {
        for (int y = 1; y < 10; ++y) m.Set(7, y, ink);
        for (int y = 3; y < 9; y += 2)
          for (int x = 4; x < 6; ++x) m.Set(x, y, ink);
      }
      return m;
    };
    kit.Picture("ppToggleImage", toggle(0, line));
    kit.Picture("ppToggleImageSel", toggle(0, lineSel));
    kit.Picture("ppToggleList", toggle(1, line));
    kit.Picture("ppToggleListSel", toggle(1, lineSel));
    // The second set: segment 1 as a two-tone picture (grey glyph over blue), lit when selected.
    kit.Picture("ppToggleListTwoTone", TwoTone(toggle(1, {150, 150, 150})));
    kit.Picture("ppToggleListTwoToneSel", TwoTone(toggle(1, {240, 240, 240})));
  }

  // ---- gallery icons ----
  Out gal;
  gal.ns = "galleryart";
  const char* arrow[] = {"#.........", "##........", "###.......", "####......", "#####.....", "######....",
                         "#######...", "####......", "#.##......", "...##.....", "...##.....", "..........",};
  const char* loupe[] = {"..####....", ".#....#...", "#......#..", "#......#..", "#......#..", "#......#..",
                         ".#....#...", "..#####...", "......##..", ".......##.", "........##", "..........",};
  const char* hand[] = {"....#.....", "..#.#.#...", "..#.#.#.#.", "..#.#.#.#.", "#.#######.", "##.######.",
                        ".#.######.", "..#######.", "..######..", "...#####..", "...#####..", "..........",};
  const char* light[] = {"....#.....", ".#..#..#..", "..#...#...", "...###....", "..#####...", "#.#####.#.",
                         "..#####...", "...###....", "..#...#...", ".#..#..#..", "....#.....", "..........",};
  const char* single[] = {"##########", "#........#", "#........#", "#........#", "#........#", "#........#",
                          "#........#", "##########",};
  const char* split[] = {"##########", "#...#....#", "#...#....#", "#...#....#", "#...#....#", "#...#....#",
                         "#...#....#", "##########",};
  const char* stacked[] = {"##########", "#........#", "#........#", "##########", "#........#", "#........#",
                           "#........#", "##########",};
  const char* panel[] = {"##########", "#.....#..#", "#.....#..#", "#.....#..#", "#.....#..#", "#.....#..#",
                         "#.....#..#", "##########",};
  const char* nopanel[] = {"##########", "#........#", "#........#", "#........#", "#........#", "#........#",
                           "#........#", "##########",};
  const char* dropper[] = {".......##.", "......####", ".....#####", "....#####.", "...#.##...", "..#.#.....",
                           ".#.#......", "#.#.......", "##........", "#.........",};
  const char* plus[] = {"....................", "....................", "........####........", "........#++#........",
                        "........#++#........", "........#++#........", "........#++#........", "...######++######...",
                        "...#++++++++++++#...", "...#++++++++++++#...", "...######++######...", "........#++#........",
                        "........#++#........", "........#++#........", "........#++#........", "........####........",
                        "....................", "....................", "....................", "....................",};
  const char* minus[] = {"....................", "....................", "....................", "....................",
                         "....................", "....................", "....................", "...##############...",
                         "...#++++++++++++#...", "...#++++++++++++#...", "...##############...", "....................",
                         "....................", "....................", "....................", "....................",
                         "....................", "....................", "....................", "....................",};
  const char* closeX[] = {"...............", "...............", "...............", "....#.....#....", ".....#...#.....",
                          "......#.#......", ".......#.......", "......#.#......", ".....#...#.....", "....#.....#....",
                          "...............", "...............", "...............", "...............", "...............",};
  const char* minimise[] = {"...............", "...............", "...............", "...............", "...............",
                            "...............", "...............", "...............", "...#########...", "...#########...",
                            "...............", "...............", "...............", "...............", "...............",};
  const Rgb icon{200, 200, 200}, iconHi{255, 255, 255}, iconDim{110, 110, 110};
  gal.Picture("toolArrow", Solid(Glyph(10, 12, arrow, icon)));
  gal.Picture("toolArrowHi", Solid(Glyph(10, 12, arrow, iconHi)));
  gal.Picture("toolLoupe", Solid(Glyph(10, 12, loupe, icon)));
  gal.Picture("toolLoupeHi", Solid(Glyph(10, 12, loupe, iconHi)));
  gal.Picture("toolHand", Solid(Glyph(10, 12, hand, icon)));
  gal.Picture("toolHandHi", Solid(Glyph(10, 12, hand, iconHi)));
  gal.Picture("toolLight", Solid(Glyph(10, 12, light, icon)));
  gal.Picture("toolLightHi", Solid(Glyph(10, 12, light, iconHi)));
  gal.Picture("layoutSingle", Solid(Glyph(10, 8, single, {150, 150, 150})));
  gal.Picture("layoutSingleOn", Solid(Glyph(10, 8, single, iconHi)));
  gal.Picture("layoutSplit", Solid(Glyph(10, 8, split, {150, 150, 150})));
  gal.Picture("layoutSplitOn", Solid(Glyph(10, 8, split, iconHi)));
  gal.Picture("layoutStacked", Solid(Glyph(10, 8, stacked, {150, 150, 150})));
  gal.Picture("layoutStackedOn", Solid(Glyph(10, 8, stacked, iconHi)));
  gal.Picture("browserShown", Solid(Glyph(10, 8, panel, {150, 150, 150})));
  gal.Picture("browserShownOn", Solid(Glyph(10, 8, panel, iconHi)));
  gal.Picture("browserHidden", Solid(Glyph(10, 8, nopanel, {150, 150, 150})));
  gal.Picture("browserHiddenOn", Solid(Glyph(10, 8, nopanel, iconHi)));
  // Iconic button: a 16 x 16 dark tile with the dropper, four looks.
  auto tile = [&](Look l, Rgb ink) {
    Img t = Face(16, 16, DarkStyle(l), {0, 0, 0}, 0);
    Img g = Glyph(10, 10, dropper, ink);
    for (int y = 0; y < 10; ++y)
      for (int x = 0; x < 10; ++x)
        if (g.a[size_t(y) * 10 + x]) t.Set(3 + x, 3 + y, ink);
    return t;
  };
  gal.Picture("dropper0", tile(kIdle, icon));
  gal.Picture("dropper1", tile(kHover, iconHi));
  gal.Picture("dropper2", tile(kDown, icon));
  gal.Picture("dropper3", tile(kDown, iconHi));
  // Big icon buttons: two-tone glyphs (20 x 20) and an image and mask pair.
  gal.Picture("addPoint", TwoTone(Glyph(20, 20, plus, icon)));
  gal.Picture("addPointHover", TwoTone(Glyph(20, 20, plus, iconHi)));
  gal.Picture("addPointDisabled", TwoTone(Glyph(20, 20, plus, iconDim)));
  gal.Picture("removePoint", TwoTone(Glyph(20, 20, minus, icon)));
  gal.Picture("removePointDisabled", TwoTone(Glyph(20, 20, minus, iconDim)));
  {
    Img colour(20, 20), mask(20, 20);
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 20; ++x) {
        colour.Set(x, y, Mix(Rgb{214, 150, 60}, Rgb{120, 170, 220}, (x + y) / 38.0));
        int dx = x - 10, dy = y - 10, d2 = dx * dx + dy * dy;
        int m = d2 <= 36 ? 255 : d2 <= 49 ? 128 : 0;  // a disc with a half-covered rim
        mask.Set(x, y, {m, m, m});
      }
    gal.Picture("swatchImage", colour);
    gal.Picture("swatchMask", mask);
  }
  // Title-bar pictures: two-tone 15 x 15 glyphs, normal, hover, pressed.
  gal.Picture("titleClose", TwoTone(Glyph(15, 15, closeX, {96, 96, 96})));
  gal.Picture("titleCloseHover", TwoTone(Glyph(15, 15, closeX, {30, 30, 30})));
  gal.Picture("titleClosePressed", TwoTone(Glyph(15, 15, closeX, {0, 0, 0})));
  gal.Picture("titleMinimise", TwoTone(Glyph(15, 15, minimise, {96, 96, 96})));
  gal.Picture("titleMinimiseHover", TwoTone(Glyph(15, 15, minimise, {30, 30, 30})));
  gal.Picture("titleMinimisePressed", TwoTone(Glyph(15, 15, minimise, {0, 0, 0})));

  Out pal;
  pal.ns = "paletteart";
  PaletteArt(pal);

  if (!kit.Write(dir, "KitArtData") || !gal.Write(dir, "GalleryArtData") || !pal.Write(dir, "PaletteArtData")) {
    std::fprintf(stderr, "kitart: cannot write into %s\n", dir.c_str());
    return 1;
  }
  return 0;
}
