// Writes the embedded bitmap table as C++ source: one complete BMP file per entry of the list
// file, drawn here, in the list's order.
//
//   BitmapGenerator <list file> <output .cpp>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Rgb {
  int r, g, b;
};

struct Entry {
  int id;
  int width;
  int height;
  int bits;
  std::string picture;
};

Rgb Mix(Rgb a, Rgb b, double t) {
  return {int(a.r + (b.r - a.r) * t), int(a.g + (b.g - a.g) * t), int(a.b + (b.b - a.b) * t)};
}

// A hue for each id, so neighbouring presets are told apart at a glance.
Rgb HueOf(int id) {
  const double h = std::fmod(id * 0.618033988749895, 1.0) * 6.0;
  const int sector = int(h);
  const double f = h - sector;
  const int up = int(255 * f), down = int(255 * (1 - f));
  switch (sector) {
    case 0: return {255, up, 0};
    case 1: return {down, 255, 0};
    case 2: return {0, 255, up};
    case 3: return {0, down, 255};
    case 4: return {up, 0, 255};
    default: return {255, 0, down};
  }
}

int Clamp8(double c) { return c < 0 ? 0 : c > 255 ? 255 : int(c + 0.5); }

// Presets of the colour and toning looks: a strip from black to white seen through the look.
// "inkset": from a colour set's dark colour to its light colour (8-bit units, as the ink table).
// "toned": a grey ramp whose channels bulge by the variant's amounts in the midtones.
// "arranged": a hue strip at mid brightness with its channels arranged as the style does.
Rgb PresetPixel(const Entry& e, double u, double v) {
  const double shade = 1.0 - 0.2 * v;
  if (e.picture == "inkset") {
    static const int kSets[11][6] = {
        {0, 0, 50, 255, 255, 205},  {80, 40, 20, 255, 235, 225}, {50, 0, 0, 285, 255, 205},
        {20, 20, -20, 250, 220, 260}, {-30, 35, 50, 285, 230, 205}, {20, 50, -40, 285, 230, 205},
        {50, -40, 20, 230, 215, 285}, {0, 0, 0, 255, 255, 185},     {0, 0, 0, 255, 255, 185},
        {0, 0, 0, 255, 230, 55},      {0, 0, 0, 230, 215, 285}};
    const int* s = kSets[(e.id - 3400) % 11];
    return {Clamp8((s[0] + (s[3] - s[0]) * u) * shade), Clamp8((s[1] + (s[4] - s[1]) * u) * shade),
            Clamp8((s[2] + (s[5] - s[2]) * u) * shade)};
  }
  if (e.picture == "toned") {
    // Midtone bulges of red, green and blue in 8-bit units, by id.
    static const struct {
      int id, r, g, b;
    } kTints[] = {
        {4200, 0, -8, -16},  {4201, 38, 12, -35},  {4202, -22, -12, 25},  {4203, -58, -38, 0},
        {4204, 20, 5, -15},  {4205, 28, -3, -35},  {4206, 28, -10, -45},  {4207, 5, -15, 15},
        {2500, 10, 12, 40},  {2501, 35, 5, 0},     {2502, -10, 8, 30},    {2503, 0, 15, 25},
        {2504, 20, 0, 30},   {2505, 25, 20, -10},  {2506, 30, -5, -20},   {2200, -25, 5, 45},
        {2201, -30, -5, 45}, {2202, -35, -10, 50}, {2300, -28, -3, 30},   {2301, -18, 5, 22},
        {2302, -28, -3, 17}, {2400, -3, -11, -25}, {2401, 5, -15, -40},   {2402, 15, 0, 3},
        {2403, 18, -36, -36}};
    Rgb t{0, 0, 0};
    for (const auto& k : kTints)
      if (k.id == e.id) t = {k.r, k.g, k.b};
    const double bulge = 1.0 - (2 * u - 1) * (2 * u - 1);
    const double grey = 255 * u;
    return {Clamp8((grey + t.r * bulge) * shade), Clamp8((grey + t.g * bulge) * shade),
            Clamp8((grey + t.b * bulge) * shade)};
  }
  // "arranged": a hue strip around mid grey, channels arranged as the six styles do.
  const double h = u * 5.0;  // red through yellow, green, cyan, blue to magenta
  const int sector = int(h) > 4 ? 4 : int(h);
  const int up = int(255 * (h - sector)), down = 255 - up;
  const Rgb hues[5] = {{255, up, 0}, {down, 255, 0}, {0, 255, up}, {0, down, 255}, {up, 0, 255}};
  const Rgb hue = hues[sector];
  const int r = 64 + hue.r / 2, g = 64 + hue.g / 2, b = 64 + hue.b / 2;
  int c[3];
  switch ((e.id - 2700) % 6) {
    case 0: c[0] = r; c[1] = g; c[2] = b; break;
    case 1: c[0] = r; c[1] = b; c[2] = 255 - b; break;
    case 2: c[0] = r; c[1] = g; c[2] = 255 - b; break;
    case 3: c[0] = g; c[1] = 255 - g; c[2] = 255 - b; break;
    case 4: c[0] = b; c[1] = 255 - b; c[2] = g; break;
    default: c[0] = 255 - r; c[1] = b; c[2] = 255 - b; break;
  }
  return {Clamp8(c[0] * shade), Clamp8(c[1] * shade), Clamp8(c[2] * shade)};
}

Rgb Pixel(const Entry& e, int x, int y) {
  const double u = e.width > 1 ? double(x) / (e.width - 1) : 0.0;
  const double v = e.height > 1 ? double(y) / (e.height - 1) : 0.0;
  if (e.picture == "logo") {
    // Dark plate with a light band and a row of blocks.
    Rgb plate{24, 28, 40};
    if (y >= 4 && y <= 14 && x >= 4 && x < e.width - 4 && (x / 6) % 2 == 0) return {220, 200, 120};
    if (y == 16) return {120, 130, 160};
    return plate;
  }
  if (e.picture == "hilights" || e.picture == "shadows") {
    const double dx = x - (e.width - 1) / 2.0, dy = y - (e.height - 1) / 2.0;
    const bool inside = dx * dx + dy * dy <= 16.0;
    const bool light = e.picture == "hilights";
    return inside == light ? Rgb{240, 240, 232} : Rgb{40, 40, 48};
  }
  if (e.picture == "dot") return {128, 128, 128};
  if (e.picture == "inkset" || e.picture == "toned" || e.picture == "arranged") return PresetPixel(e, u, v);
  // "thumb": a strip from dark to the id's hue to light, with a soft top-down shade.
  const Rgb hue = HueOf(e.id);
  Rgb c = u < 0.5 ? Mix({16, 16, 16}, hue, u * 2) : Mix(hue, {240, 240, 240}, (u - 0.5) * 2);
  return Mix(c, {0, 0, 0}, 0.25 * v);
}

void Put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

// A bottom-up BI_RGB file of 24 bits (B, G, R) or 16 bits (5-5-5), rows padded to 4 bytes.
std::vector<uint8_t> MakeBmp(const Entry& e) {
  const uint32_t rowBytes = ((uint32_t(e.width) * uint32_t(e.bits) / 8) + 3) & ~3u;
  const uint32_t imageBytes = rowBytes * uint32_t(e.height);
  std::vector<uint8_t> out;
  out.push_back('B');
  out.push_back('M');
  Put32(out, 54 + imageBytes);
  Put32(out, 0);
  Put32(out, 54);
  Put32(out, 40);
  Put32(out, uint32_t(e.width));
  Put32(out, uint32_t(e.height));
  Put16(out, 1);
  Put16(out, uint32_t(e.bits));
  Put32(out, 0);
  Put32(out, imageBytes);
  Put32(out, 2835);
  Put32(out, 2835);
  Put32(out, 0);
  Put32(out, 0);
  for (int y = e.height - 1; y >= 0; --y) {
    const size_t start = out.size();
    for (int x = 0; x < e.width; ++x) {
      const Rgb c = Pixel(e, x, y);
      if (e.bits == 24) {
        out.push_back(uint8_t(c.b));
        out.push_back(uint8_t(c.g));
        out.push_back(uint8_t(c.r));
      } else {
        Put16(out, uint32_t((c.r >> 3) << 10 | (c.g >> 3) << 5 | (c.b >> 3)));
      }
    }
    while (out.size() - start < rowBytes) out.push_back(0);
  }
  return out;
}

bool ReadList(const char* path, std::vector<Entry>& entries) {
  std::ifstream in(path);
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string ids, picture;
    int w = 0, h = 0, bits = 0;
    if (!(fields >> ids >> w >> h >> bits >> picture)) continue;
    const size_t dash = ids.find('-');
    const int first = std::stoi(ids.substr(0, dash));
    const int last = dash == std::string::npos ? first : std::stoi(ids.substr(dash + 1));
    for (int id = first; id <= last; ++id) entries.push_back({id, w, h, bits, picture});
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: BitmapGenerator <list> <output.cpp>\n";
    return 2;
  }
  std::vector<Entry> entries;
  if (!ReadList(argv[1], entries)) {
    std::cerr << "cannot read " << argv[1] << "\n";
    return 1;
  }
  std::ostringstream src;
  src << "// Generated by BitmapGenerator from bitmaps.txt; do not edit.\n"
         "#include \"EmbeddedBitmaps.h\"\n\nnamespace {\n";
  for (const Entry& e : entries) {
    const std::vector<uint8_t> bmp = MakeBmp(e);
    src << "const unsigned char kBmp" << e.id << "[" << bmp.size() << "] = {";
    for (size_t i = 0; i < bmp.size(); ++i) src << (i % 24 == 0 ? "\n  " : "") << int(bmp[i]) << ",";
    src << "\n};\n";
  }
  src << "const _tavBitmapHandle kTable[] = {\n";
  for (const Entry& e : entries) {
    src << "  {" << e.id << ", kBmp" << e.id << ", int32_t(sizeof(kBmp" << e.id << "))},\n";
  }
  src << "  {0, nullptr, 0},\n};\n}  // namespace\n\n"
         "const _tavBitmapHandle* tavEmbeddedBitmaps() { return kTable; }\n";
  std::ofstream out(argv[2]);
  out << src.str();
  return out ? 0 : 1;
}
