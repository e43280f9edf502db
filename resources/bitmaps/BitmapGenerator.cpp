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

// Thumbnails that filters render with their own arithmetic (filters/point/MethodThumbnails.cpp, PresetThumbnails.cpp).
bool MethodThumbnailPixel(const std::string& picture, int id, int x, int y, int width, int height, int rgb[3]);
bool PresetThumbnailPixel(const std::string& picture, int id, int x, int y, int width, int height, int rgb[3]);
bool ToneColorThumbnailPixel(const std::string& picture, int id, int x, int y, int width, int height, int rgb[3]);
bool PositionalThumbnailPixel(const std::string& picture, int id, int x, int y, int width, int height, int rgb[3]);
bool SoftGlowThumbnailPixel(const std::string& picture, int id, int x, int y, int width, int height, int rgb[3]);
bool FilmThumbnailPixel(const std::string& picture, int id, int x, int y, int width, int height, int rgb[3]);
bool StylizeThumbnailPixel(const std::string& picture, int id, int x, int y, int width, int height, int rgb[3]);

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
  int rendered[3];
  if (MethodThumbnailPixel(e.picture, e.id, x, y, e.width, e.height, rendered)) {
    return {rendered[0], rendered[1], rendered[2]};
  }
  if (PresetThumbnailPixel(e.picture, e.id, x, y, e.width, e.height, rendered)) {
    return {rendered[0], rendered[1], rendered[2]};
  }
  if (ToneColorThumbnailPixel(e.picture, e.id, x, y, e.width, e.height, rendered)) {
    return {rendered[0], rendered[1], rendered[2]};
  }
  if (PositionalThumbnailPixel(e.picture, e.id, x, y, e.width, e.height, rendered)) {
    return {rendered[0], rendered[1], rendered[2]};
  }
  if (SoftGlowThumbnailPixel(e.picture, e.id, x, y, e.width, e.height, rendered)) {
    return {rendered[0], rendered[1], rendered[2]};
  }
  if (FilmThumbnailPixel(e.picture, e.id, x, y, e.width, e.height, rendered)) {
    return {rendered[0], rendered[1], rendered[2]};
  }
  if (StylizeThumbnailPixel(e.picture, e.id, x, y, e.width, e.height, rendered)) {
    return {rendered[0], rendered[1], rendered[2]};
  }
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
