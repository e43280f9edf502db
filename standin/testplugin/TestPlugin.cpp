// A small filter plug-in that exercises every service of the stand-in host, so the host can be
// tested on its own. Its settings arrive as descriptor texts ("int:tile=100", "str:SelectedFilter=
// test::Invert") and live on in the parameter handle, in the same flat record form the product
// plug-in uses, so `repeat` and `dump-state` work on it.
//
// Settings (int unless marked):
//   SelectedFilter (str)  test::Invert (max - value on every colour plane) or test::Copy
//   tile        tile side in pixels (default 128: does not divide the sample photographs)
//   layout      wantLayout (default 5)
//   rate        > 1: before each tile, read it at this rate too and check the point sampling
//   use32       1 (default): switch to 32-bit coordinates when the host offers them
//   continue    1: leave the rectangles set after Start so the host calls Continue
//   startResult non-zero: Start answers this instead of rendering
//   display     1: draw a small pixel map through displayPixels
//   choose      1: ask the host's colour chooser
//   answers     N: count N scripted answers to one dialog in Start, as the toolkit layer counts
//               each answer it gives; past the host's bound Start answers -1 (where that layer
//               would end the run)
//   crash       N: Start ends the process by signal N at once, as a filter that crashes
// Results written back under "out." names: tiles, rateMismatches, maskPixels, vers, title,
// exifBytes, watch, convert, sample, chosen.
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "FilterGeometry.h"
#include "pl/dialog_script.h"
#include "pl/entry.h"
#include "pl/filter_abi.h"

// Nothing is kept in memory between the entry's calls: settings travel in the parameter handle,
// the run code in a small block hung on the data slot, and both settings and results leave as
// descriptor texts. Prepare merges the descriptor over the stored settings and saves them. Start
// loads that handle, tries the host's services, renders tile by tile and saves its results beside
// the settings, and Finish turns the handle's contents into a new descriptor. Whatever a call does
// not store in the handle before it returns is lost to the next one.
PL_DECLARE_MAIN_ENTRY(int, PlFilterEntry, int16_t selector, FilterRecord* record, intptr_t* data, int16_t* result);

namespace {

// Finish writes this code into the descriptor. It lies outside 1 to 4, so a Prepare that reads it
// back sets the first byte of the run block to 0.
constexpr int32_t kRunApplied = 5104;

// isString decides which of the two values counts; FlattenSettings and TextOf write that one and
// drop the other.
struct Setting {
  bool isString = false;
  int32_t number = 0;
  std::string text;
};
using Settings = std::map<std::string, Setting>;

// A setting of the wrong kind counts as absent: after "str:tile=100", asking for tile gives the
// fallback, not 100 or 0.
int32_t IntOf(const Settings& s, const char* name, int32_t fallback) {
  auto it = s.find(name);
  return (it != s.end() && !it->second.isString) ? it->second.number : fallback;
}

std::string StrOf(const Settings& s, const char* name, const char* fallback) {
  auto it = s.find(name);
  return (it != s.end() && it->second.isString) ? it->second.text : fallback;
}

// Replaces the whole entry, so a name has one kind at a time and the last value set wins.
void SetInt(Settings* s, const std::string& name, int32_t v) { (*s)[name] = Setting{false, v, ""}; }
void SetStr(Settings* s, const std::string& name, const std::string& v) { (*s)[name] = Setting{true, 0, v}; }

// "int:name=value" or "str:name=value"; anything else is ignored.
void ApplyText(Settings* s, const std::string& text) {
  // Both searches take the first match, so a value may hold further colons and equals signs:
  // "str:a=b=c" sets a to "b=c". A text whose equals sign comes before its colon is ignored.
  const size_t colon = text.find(':'), eq = text.find('=');
  if (colon == std::string::npos || eq == std::string::npos || eq < colon) return;
  const std::string tag = text.substr(0, colon), name = text.substr(colon + 1, eq - colon - 1);
  const std::string value = text.substr(eq + 1);
  // A number ends at the first character that is not a digit, so "100px" gives 100 and a value
  // without digits gives 0.
  if (tag == "int")
    SetInt(s, name, static_cast<int32_t>(std::strtol(value.c_str(), nullptr, 10)));
  else if (tag == "str")
    SetStr(s, name, value);
}

std::string TextOf(const std::string& name, const Setting& v) {
  return v.isString ? "str:" + name + "=" + v.text : "int:" + name + "=" + std::to_string(v.number);
}

// ---- parameter handle: 24-byte header, then flat records (int64 little-endian fields) ----

void PutLE(std::vector<uint8_t>* out, uint64_t v, int bytes) {
  // Shifting puts the low byte first whatever the machine's own byte order: 300 in two bytes
  // becomes 44, 1.
  for (int i = 0; i < bytes; ++i) out->push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Starts at the highest byte, so that each shift makes room for the next lower one: 44, 1 gives (1
// << 8) | 44 = 300.
uint64_t GetLE(const uint8_t* p, int bytes) {
  uint64_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

// Each record holds its own size, the name length with its NUL, a type byte padded to eight, the
// name, a registered byte and the value. The integer "tile" has n = 5 and takes 25 + 5 + 8 = 38
// bytes. The map is sorted, so equal settings give equal bytes.
std::vector<uint8_t> FlattenSettings(const Settings& s) {
  std::vector<uint8_t> records;
  for (const auto& kv : s) {
    const uint64_t n = kv.first.size() + 1;
    const uint64_t valueSize = kv.second.isString ? kv.second.text.size() + 1 : 8;
    PutLE(&records, 25 + n + valueSize, 8);
    PutLE(&records, n, 8);
    // LoadSettings tests for the same two type numbers, so they must change together.
    records.push_back(kv.second.isString ? 8 : 1);
    records.insert(records.end(), 7, 0);
    records.insert(records.end(), kv.first.begin(), kv.first.end());
    records.push_back(0);
    records.push_back(1);  // registered: every setting goes into the descriptor
    if (kv.second.isString) {
      records.insert(records.end(), kv.second.text.begin(), kv.second.text.end());
      records.push_back(0);
    } else {
      // Widened with its sign, so -1 becomes eight 0xFF bytes; the loader takes the low four and
      // gets -1 again.
      PutLE(&records, static_cast<uint64_t>(static_cast<int64_t>(kv.second.number)), 8);
    }
  }
  std::vector<uint8_t> out;
  PutLE(&out, 0, 8);  // handle size, filled in by the writer
  // The used size includes the header, so the loader can compare it with positions counted from
  // the start of the handle. One 38-byte record gives 62.
  PutLE(&out, 24 + records.size(), 8);
  PutLE(&out, s.size(), 8);
  out.insert(out.end(), records.begin(), records.end());
  return out;
}

// Adds to what s already holds. Without a handle or a lock s stays as it was, and a record that
// does not fit ends the reading but keeps those before it.
void LoadSettings(FilterRecord* r, Settings* s) {
  if (!r->parameters) return;
  HandleProcs* hp = r->handleProcs;
  const int32_t size = hp->getSizeProc(r->parameters);
  const uint8_t* p = static_cast<const uint8_t*>(hp->lockProc(r->parameters, true));
  if (!p) return;
  if (size >= 24) {
    const uint64_t used = GetLE(p + 8, 8), count = GetLE(p + 16, 8);
    size_t pos = 24;
    // Neither used nor size changes in the loop, so their comparison works as a gate: a header
    // that claims more than the handle holds yields no settings at all.
    for (uint64_t i = 0; i < count && used <= uint64_t(size); ++i) {
      // 25 bytes are the fixed part of a record: three 8-byte fields and the registered byte.
      if (pos + 25 > used) break;
      const uint64_t recSize = GetLE(p + pos, 8), n = GetLE(p + pos + 8, 8);
      // n counts the closing NUL, so 0 is refused; n - 1 below would wrap.
      if (n < 1 || recSize < 25 + n || pos + recSize > used) break;
      const std::string name(reinterpret_cast<const char*>(p + pos + 24), n - 1);
      const uint8_t type = p[pos + 16];
      // In the 38-byte "tile" record the value starts at 25 + 5 = 30 and the size below comes to
      // 8.
      const uint8_t* value = p + pos + 25 + n;
      const size_t valueSize = recSize - 25 - n;
      if (type == 1 && valueSize >= 4)
        SetInt(s, name, static_cast<int32_t>(GetLE(value, 4)));
      else if (type == 8)
        SetStr(s, name, std::string(reinterpret_cast<const char*>(value), strnlen(reinterpret_cast<const char*>(value), valueSize)));
      // Outside the type tests, so a record of an unknown type is stepped over by its own size.
      pos += recSize;
    }
  }
  hp->unlockProc(r->parameters);
}

// Rewrites the handle as a whole. A handle that is too small is replaced rather than grown; its
// old contents are not needed, since s has everything. If no new one can be had, parameters stays
// null.
void StoreSettings(FilterRecord* r, const Settings& s) {
  HandleProcs* hp = r->handleProcs;
  std::vector<uint8_t> flat = FlattenSettings(s);
  // Adds 32 bytes and rounds up to a multiple of 2048, which leaves room for later results: 2016
  // bytes ask for 2048, 2017 ask for 4096.
  const int32_t need = static_cast<int32_t>(((flat.size() + 32 + 2047) / 2048) * 2048);
  if (r->parameters && hp->getSizeProc(r->parameters) < static_cast<int32_t>(flat.size())) {
    hp->disposeProc(r->parameters);
    r->parameters = nullptr;
  }
  if (!r->parameters) r->parameters = hp->newProc(need);
  if (!r->parameters) return;
  // Asked of the handle itself, because a handle that was kept need not have the size worked out
  // above.
  const int32_t size = hp->getSizeProc(r->parameters);
  uint8_t* p = static_cast<uint8_t*>(hp->lockProc(r->parameters, true));
  if (!p) return;
  // The first header field is the size of the handle, not of the records, so it can be set only
  // now, before the copy.
  for (int i = 0; i < 8; ++i) flat[size_t(i)] = static_cast<uint8_t>(uint64_t(int64_t(size)) >> (8 * i));
  std::memcpy(p, flat.data(), flat.size());
  hp->unlockProc(r->parameters);
}

// ---- run block in the data slot: callerMode, dialogWanted, 2 unused, int32 runCode ----

uint8_t* LockRunBlock(FilterRecord* r, intptr_t* data, bool fromParameters) {
  // The first call fills the data slot and later calls find the same block there. It comes back
  // locked, so a caller that gets a block must call UnlockRunBlock; null means that allocation or
  // locking failed.
  HandleProcs* hp = r->handleProcs;
  bool created = false;
  if (*data == 0) {
    Handle h = hp->newProc(8);
    if (!h) return nullptr;
    *data = reinterpret_cast<intptr_t>(h);
    created = true;
  }
  uint8_t* block = static_cast<uint8_t*>(hp->lockProc(reinterpret_cast<Handle>(*data), true));
  // Only a new block is cleared; one from an earlier selector keeps its run code. The flag below
  // is set after this, or the clearing would wipe it.
  if (block && created) std::memset(block, 0, 8);
  if (block && fromParameters) block[1] = 1;
  return block;
}

void UnlockRunBlock(FilterRecord* r, intptr_t* data) { r->handleProcs->unlockProc(reinterpret_cast<Handle>(*data)); }

// ---- descriptors ----

bool IsTextKey(uint32_t key) { return (key >> 24) == 'p' || (key >> 24) == 'P'; }

// Uses the descriptor up: its texts go over the settings already in s, and the handle is then
// disposed.
void ReadDescriptor(FilterRecord* r, Settings* s, int32_t* dRes) {
  PIDescriptorParameters* dp = r->descriptorParameters;
  if (!dp || !dp->readDescriptorProcs || !dp->descriptor) return;
  ReadDescriptorProcs* rp = dp->readDescriptorProcs;
  PlReadDescriptorRef token = rp->openReadDescriptorProc(dp->descriptor, nullptr);
  if (token) {
    uint32_t key = 0, type = 0;
    int32_t flags = 0;
    while (rp->getKeyProc(token, &key, &type, &flags)) {
      if (key == PL_KEY_DRES && type == PL_TYPE_INTEGER) {
        rp->getIntegerProc(token, dRes);
      } else if (IsTextKey(key) && type == PL_TYPE_TEXT) {
        // Room for the count byte and the 255 characters it can announce.
        unsigned char text[256] = {0};
        if (rp->getStringProc(token, text) == 0) {
          size_t n = text[0];
          while (n > 0 && text[n] == 0) --n;  // the count includes a closing NUL
          ApplyText(s, std::string(reinterpret_cast<const char*>(text + 1), n));
        }
      }
    }
    rp->closeReadDescriptorProc(token);
  }
  // Also done when the descriptor could not be opened. The null below keeps WriteDescriptor from
  // disposing the same handle again.
  r->handleProcs->disposeProc(dp->descriptor);
  dp->descriptor = nullptr;
}

// Sends each setting, results included, as one text under a numbered key; the run code goes first
// under its own key.
void WriteDescriptor(FilterRecord* r, const Settings& s, int32_t runCode) {
  PIDescriptorParameters* dp = r->descriptorParameters;
  if (!dp || !dp->writeDescriptorProcs) return;
  WriteDescriptorProcs* wp = dp->writeDescriptorProcs;
  PlWriteDescriptorRef token = wp->openWriteDescriptorProc();
  if (!token) return;
  wp->putIntegerProc(token, PL_KEY_DRES, runCode);
  int index = 0;
  for (const auto& kv : s) {
    const std::string text = TextOf(kv.first, kv.second);
    // 253 characters and the NUL make 254, and the key has room for three digits. A setting
    // skipped here uses up no index, so the keys stay without gaps.
    if (text.size() > 253 || index > 999) continue;  // one item counts at most 254 bytes
    unsigned char item[256];
    item[0] = static_cast<unsigned char>(text.size() + 1);
    std::memcpy(item + 1, text.data(), text.size());
    item[text.size() + 1] = 0;
    // Index 42 gives 'p', '0', '4', '2'; the leading 'p' is what IsTextKey looks for on the way
    // back.
    const uint32_t key = PL_FOURCC('p', '0' + index / 100, '0' + index / 10 % 10, '0' + index % 10);
    wp->putStringProc(token, key, item);
    ++index;
  }
  Handle out = nullptr;
  wp->closeWriteDescriptorProc(token, &out);
  if (dp->descriptor) r->handleProcs->disposeProc(dp->descriptor);
  dp->descriptor = out;
}

// ---- host services ----

std::string HandleText(FilterRecord* r, Handle h) {
  // Takes over the handle: the text is copied while it is locked, then the handle is disposed, so
  // the caller must not use it again.
  if (!h) return "";
  const int32_t n = r->handleProcs->getSizeProc(h);
  const char* p = static_cast<const char*>(r->handleProcs->lockProc(h, true));
  std::string text = p ? std::string(p, size_t(n > 0 ? n : 0)) : std::string();
  r->handleProcs->unlockProc(h);
  r->handleProcs->disposeProc(h);
  return text;
}

void ReadProperties(FilterRecord* r, Settings* s) {
  PropertyProcs* pp = r->propertyProcs;
  if (!pp) return;
  intptr_t simple = 0;
  Handle complex = nullptr;
  // Keeps the part above the low 16 bits: 0x00190002 is recorded as 25.
  if (pp->getPropertyProc(PL_HOST_SIGNATURE, PL_PROP_VERSION, 0, &simple, nullptr) == 0)
    SetInt(s, "out.vers", static_cast<int32_t>(simple >> 16));
  if (pp->getPropertyProc(PL_HOST_SIGNATURE, PL_PROP_TITLE, 0, nullptr, &complex) == 0) {
    const std::string title = HandleText(r, complex);
    // Keeps the file name alone: "a/b/photo.tif" is recorded as "photo.tif", and a title without a
    // slash stays whole.
    const size_t slash = title.rfind('/');
    SetStr(s, "out.title", slash == std::string::npos ? title : title.substr(slash + 1));
  }
  // HandleText has disposed the title's handle, so the old pointer must not go into the next
  // request.
  complex = nullptr;
  // A refusal is recorded as -1, which sets it apart from an empty block with its 0 bytes.
  if (pp->getPropertyProc(PL_HOST_SIGNATURE, PL_PROP_EXIF, 0, nullptr, &complex) == 0)
    SetInt(s, "out.exifBytes", static_cast<int32_t>(HandleText(r, complex).size()));
  else
    SetInt(s, "out.exifBytes", -1);
  // The watch suspension is raised for the length of the work, then put back.
  intptr_t watch = 1;
  // The status is not looked at: if the host leaves watch alone, 1 is raised to 2 and put back to
  // 1.
  pp->getPropertyProc(PL_HOST_SIGNATURE, PL_PROP_WATCH_SUSPENSION, 0, &watch, nullptr);
  pp->setPropertyProc(PL_HOST_SIGNATURE, PL_PROP_WATCH_SUSPENSION, 0, watch + 1, nullptr);
  SetInt(s, "out.watch", static_cast<int32_t>(watch + 1));
  pp->setPropertyProc(PL_HOST_SIGNATURE, PL_PROP_WATCH_SUSPENSION, 0, watch, nullptr);
}

// A failed service becomes a text such as "error -1" in the results instead of ending the run.
std::string ComponentsText(int16_t status, const int16_t c[4]) {
  if (status != 0) return "error " + std::to_string(status);
  return std::to_string(c[0]) + "," + std::to_string(c[1]) + "," + std::to_string(c[2]) + "," + std::to_string(c[3]);
}

void UseColourServices(FilterRecord* r, Settings* s) {
  if (!r->colorServices) {
    SetStr(s, "out.convert", "no colour services");
    return;
  }
  ColorServicesInfo info;
  std::memset(&info, 0, sizeof info);
  info.infoSize = sizeof info;
  info.selector = kPlColourServicesConvert;
  info.sourceSpace = kPlSpaceRGB;
  info.resultSpace = kPlSpaceGrey;
  info.colorComponents[0] = 60;
  info.colorComponents[1] = 120;
  info.colorComponents[2] = 180;
  int16_t status = r->colorServices(&info);
  SetStr(s, "out.convert", ComponentsText(status, info.colorComponents));

  // Components go in and come back in the same array, so the record is cleared to keep the grey
  // result out of the next request.
  std::memset(&info, 0, sizeof info);
  info.infoSize = sizeof info;
  info.selector = kPlColourServicesSample;
  info.sourceSpace = kPlSpaceRGB;
  info.resultSpace = kPlSpaceRGB;
  Point16 at{0, 0};
  // Only the address is passed, so the point has to stay in scope until the call returns.
  info.selectorParameter.samplePoint = &at;
  status = r->colorServices(&info);
  SetStr(s, "out.sample", ComponentsText(status, info.colorComponents));

  if (IntOf(*s, "choose", 0) == 1) {
    // The first byte is the length, 11 for "Pick colour". The escape ends there because P is not a
    // hexadecimal digit.
    static const unsigned char kPrompt[] = "\x0bPick colour";
    std::memset(&info, 0, sizeof info);
    info.infoSize = sizeof info;
    info.selector = kPlColourServicesChoose;
    info.sourceSpace = kPlSpaceRGB;
    info.resultSpace = kPlSpaceRGB;
    info.selectorParameter.prompt = kPrompt;
    status = r->colorServices(&info);
    SetStr(s, "out.chosen", status == kPlErrUserCancelled ? "cancelled" : ComponentsText(status, info.colorComponents));
  }
}

void DrawSomething(FilterRecord* r) {
  if (!r->displayPixels) return;
  static uint8_t pixels[4 * 2 * 3];
  PixelMap map;
  std::memset(&map, 0, sizeof map);
  map.version = 1;
  // Two rows of four pixels with three bytes each: a row takes 12 bytes and the map 24, the size
  // of the array.
  map.bounds = VRect{0, 0, 2, 4};
  map.imageMode = kPlModeRGB8;
  map.rowBytes = 3 * 4;
  map.colBytes = 3;
  map.planeBytes = 1;
  map.baseAddr = pixels;
  VRect src{0, 0, 2, 4};
  PlDisplayContext context{nullptr, VRect{0, 0, 2, 4}};
  r->displayPixels(&map, &src, 5, 7, &context);
}

// ---- the render ----

struct Strides {
  // Distances are in bytes. Plane p, row i, column j lies at data + p * plane + i * row + j *
  // column, which serves interleaved and planar blocks alike.
  uint8_t* data;
  int32_t column, row, plane;
};

// Interleaved blocks may report zero strides; fall back to the tightly packed values.
Strides Effective(void* data, int32_t column, int32_t row, int32_t plane, bool interleaved, int channels, int bps,
                  int32_t width) {
  Strides s{static_cast<uint8_t*>(data), column, row, plane};
  if (interleaved) {
    if (channels > 1 && s.plane == 0) s.plane = bps;
    // A column step is also replaced when a full row of such steps would overrun the row: 100
    // pixels at step 12 need 1200 bytes, so in a 300-byte row of three 8-bit channels the step
    // becomes 3.
    if (s.column == 0 || int64_t(s.column) * width > s.row) s.column = bps * channels;
  }
  return s;
}

// The 16-bit value is copied out bytewise, since the address need not be aligned for it.
uint16_t Load(const uint8_t* p, int bps) {
  if (bps == 1) return *p;
  uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}

void Store(uint8_t* p, int bps, uint16_t v) {
  if (bps == 1)
    *p = static_cast<uint8_t>(v);
  else
    std::memcpy(p, &v, 2);
}

// For each tile the rectangles are set, advanceState is called and the data pointers and strides
// are read afresh, since they describe the block just delivered. Counts go into s even on a
// cancelled run, but DoStart then does not store them.
int16_t Render(FilterRecord* r, Settings* s) {
  const PlImageModeInfo* mode = pl::ImageModeInfoFor(r->imageMode);
  if (!mode) return kPlErrBadParameters;
  if (!r->advanceState) return kPlErrBadParameters;
  const std::string filter = StrOf(*s, "SelectedFilter", "test::Invert");
  // Any name other than test::Copy inverts, so an unknown filter name is no error.
  const bool invert = filter != "test::Copy";
  const int channels = mode->planes, bps = mode->bits / 8;
  const uint16_t maxValue = mode->bits == 8 ? 255 : PL_MAX_SAMPLE16;
  const int32_t tile = IntOf(*s, "tile", 128) > 0 ? IntOf(*s, "tile", 128) : 128;
  const int32_t rate = IntOf(*s, "rate", 1);

  // Comes before the first rectangle is read or set, so that the whole render uses one kind of
  // coordinates.
  if (IntOf(*s, "use32", 1) == 1) SetUse32BitCoordinates(r, true);
  const tavRect area = GetHostFilterRect(r);
  const tavSize image = GetHostImageSize(r);
  // Rounds up so that a partial tile counts: 300 pixels at 128 give 427 / 128 = 3 tiles, the last
  // cut to 44. An empty area gives no tiles and status 0.
  const int32_t nx = (area.w + tile - 1) / tile, ny = (area.h + tile - 1) / tile;
  const int32_t total = nx * ny;

  r->inLoPlane = r->outLoPlane = 0;
  r->inHiPlane = r->outHiPlane = static_cast<int16_t>(channels - 1);
  r->inputRate = r->maskRate = PL_FIXED_ONE;
  r->wantLayout = static_cast<int16_t>(IntOf(*s, "layout", kPlLayoutPlanar));
  // A host without alternate layouts delivers interleaved data whatever was wanted, and the
  // strides must be read accordingly.
  const int16_t delivered = r->supportsAlternateLayouts ? r->wantLayout : int16_t(kPlLayoutInterleaved);
  const bool interleaved = delivered != kPlLayoutRowsPlanesColumns && delivered != kPlLayoutPlanar;
  if (r->progressProc) r->progressProc(0, total);

  int32_t done = 0, rateMismatches = 0, maskPixels = 0;
  int16_t status = 0;
  // The break further down leaves the inner loop alone; the status test here ends the rows as
  // well.
  for (int32_t row = 0; row < ny && status == 0; ++row) {
    for (int32_t col = 0; col < nx && status == 0; ++col) {
      tavRect t{area.x + col * tile, area.y + row * tile, tile, tile};
      if (t.x + t.w > area.x + area.w) t.w = area.x + area.w - t.x;
      if (t.y + t.h > area.y + area.h) t.h = area.y + area.h - t.y;
      const tavRect none{0, 0, 0, 0};

      // Point-sampled copy of the tile's neighbourhood at the probe rate.
      std::vector<uint16_t> probe;
      tavRect scaled{0, 0, 0, 0};
      if (rate > 1) {
        // The start rounds down and the end rounds up with one sample to spare. At rate 3 a tile
        // from 128 to 255 gives start 42 and width 86 - 42 + 1 = 45, which stands for pixels 126
        // to 258.
        scaled = tavRect{t.x / rate, t.y / rate, (t.x + t.w + rate - 1) / rate - t.x / rate + 1,
                         (t.y + t.h + rate - 1) / rate - t.y / rate + 1};
        // Output and mask are emptied so that this call only reads; the previous tile's rectangles
        // would otherwise still be set.
        SetHostOutRect(r, &none);
        SetHostMaskRect(r, &none);
        SetHostInRect(r, &scaled);
        // The rate is fixed-point with 16 fraction bits, so 2 becomes 0x20000.
        r->inputRate = rate << 16;
        if (r->advanceState() != 0) {
          status = kPlErrUserCancelled;
          break;
        }
        const Strides in = Effective(r->inData, r->inColumnBytes, r->inRowBytes, r->inPlaneBytes, interleaved,
                                     channels, bps, scaled.w);
        // The order plane, row, column is what the index into probe relies on in the check below.
        for (int p = 0; p < channels; ++p)
          for (int32_t i = 0; i < scaled.h; ++i)
            for (int32_t j = 0; j < scaled.w; ++j)
              probe.push_back(Load(in.data + p * in.plane + i * in.row + j * in.column, bps));
        // Back to full rate, or the tile itself would be read at the probe's rate.
        r->inputRate = PL_FIXED_ONE;
      }

      SetHostOutRect(r, &t);
      SetHostInRect(r, &t);
      if (r->haveMask) SetHostMaskRect(r, &t);
      const int16_t err = r->advanceState();
      if (err == 0) {
        const Strides in = Effective(r->inData, r->inColumnBytes, r->inRowBytes, r->inPlaneBytes, interleaved,
                                     channels, bps, t.w);
        const Strides out = Effective(r->outData, r->outColumnBytes, r->outRowBytes, r->outPlaneBytes, interleaved,
                                      channels, bps, t.w);
        for (int p = 0; p < channels; ++p)
          for (int32_t i = 0; i < t.h; ++i)
            for (int32_t j = 0; j < t.w; ++j) {
              const uint16_t v = Load(in.data + p * in.plane + i * in.row + j * in.column, bps);
              Store(out.data + p * out.plane + i * out.row + j * out.column, bps,
                    invert ? static_cast<uint16_t>(maxValue - v) : v);
            }
        if (rate > 1) {
          for (int p = 0; p < channels; ++p)
            for (int32_t i = 0; i < scaled.h; ++i)
              for (int32_t j = 0; j < scaled.w; ++j) {
                const int32_t y = (scaled.y + i) * rate, x = (scaled.x + j) * rate;
                const uint16_t got = probe[(size_t(p) * scaled.h + i) * scaled.w + j];
                // A probe sample inside the image but outside this tile is left unchecked, because
                // the tile's buffer does not hold its pixel.
                if (y >= image.height || x >= image.width) {
                  rateMismatches += got != 0;  // beyond the layer: padding
                } else if (y >= t.y && y < t.y + t.h && x >= t.x && x < t.x + t.w) {
                  // Compared with the input, not the output, so the chosen filter makes no
                  // difference.
                  const uint16_t want = Load(in.data + p * in.plane + (y - t.y) * in.row + (x - t.x) * in.column, bps);
                  rateMismatches += got != want;
                }
              }
        }
        if (r->haveMask && r->maskData)
          for (int32_t i = 0; i < t.h; ++i)
            for (int32_t j = 0; j < t.w; ++j)
              maskPixels += static_cast<const uint8_t*>(r->maskData)[i * r->maskRowBytes + j] != 0;
        ++done;
        if (r->progressProc) r->progressProc(done, total);
      }
      // Asked after every tile. An error from advanceState ends the run as a cancel too, whatever
      // its code was.
      if ((r->abortProc && r->abortProc()) || err != 0) status = kPlErrUserCancelled;
    }
  }
  SetInt(s, "out.tiles", done);
  if (rate > 1) SetInt(s, "out.rateMismatches", rateMismatches);
  if (r->haveMask) SetInt(s, "out.maskPixels", maskPixels);
  return status;
}

// Empty rectangles tell the host that no work is left; with the last tile's still set it would
// call Continue.
void ClearRects(FilterRecord* r) {
  const tavRect none{0, 0, 0, 0};
  SetHostOutRect(r, &none);
  SetHostInRect(r, &none);
  SetHostMaskRect(r, &none);
}

int16_t DoStart(FilterRecord* r, intptr_t* data) {
  Settings s;
  LoadSettings(r, &s);
  uint8_t* block = LockRunBlock(r, data, false);
  if (!block) return kPlErrOutOfMemory;
  // The block is brought up to date before the early exits below, so a forced result or a crash
  // also finds it written.
  block[1] = 0;
  int32_t runCode = 5100;
  std::memcpy(block + 4, &runCode, 4);
  UnlockRunBlock(r, data);

  if (const int32_t sig = IntOf(s, "crash", 0)) raise(sig);
  const int32_t forced = IntOf(s, "startResult", 0);
  // Leaves before the services and the render, so the handle keeps what Prepare stored.
  if (forced != 0) return static_cast<int16_t>(forced);
  for (int32_t i = 0; i < IntOf(s, "answers", 0); ++i)
    if (!pl::test::DialogScript::CountAnswerTo("Counted")) return -1;
  ReadProperties(r, &s);
  UseColourServices(r, &s);
  if (IntOf(s, "display", 0) == 1) DrawSomething(r);
  const int16_t status = Render(r, &s);
  if (status != 0) return status;  // a cancelled run keeps no settings
  // Comes after the render because the results are in s too, and Finish knows only what the handle
  // holds.
  StoreSettings(r, s);
  if (IntOf(s, "continue", 0) == 1) {
    const tavRect first{0, 0, 1, 1};
    SetHostOutRect(r, &first);  // nothing more to do, but the host must come back with Continue
  } else {
    ClearRects(r);
  }
  return 0;
}

}  // namespace

// The return value is 0 on every path; failures are reported through result, which Start sets on
// success as well.
extern "C" int PlFilterEntry(int16_t selector, FilterRecord* r, intptr_t* data, int16_t* result) {
  switch (selector) {
    case kFilterSelectorAbout:
      return 0;
    case kFilterSelectorParameters: {
      // Locked just to create the block and mark that a dialog is wanted; DoStart takes the mark
      // away again.
      if (!LockRunBlock(r, data, true)) *result = kPlErrOutOfMemory;
      else UnlockRunBlock(r, data);
      return 0;
    }
    case kFilterSelectorPrepare: {
      Settings s;
      LoadSettings(r, &s);
      int32_t dRes = 0;
      // Read after the stored settings, so that the descriptor's values win.
      ReadDescriptor(r, &s, &dRes);
      // Each filter declares one parameter of its own, so the host can check what --set names.
      const std::string declared = StrOf(s, "SelectedFilter", "test::Invert") + ".tile";
      // A value that came with the settings is kept. With nothing set, "test::Invert.tile" is
      // added as 128.
      if (s.find(declared) == s.end()) SetInt(&s, declared, 128);
      uint8_t* block = LockRunBlock(r, data, false);
      if (!block) {
        *result = kPlErrOutOfMemory;
        return 0;
      }
      block[0] = (dRes >= 1 && dRes <= 4) ? 1 : 0;
      // A zero leaves the block's run code as it was.
      if (dRes != 0) std::memcpy(block + 4, &dRes, 4);
      UnlockRunBlock(r, data);
      // Start loads from the handle alone, so the descriptor's settings have to be in it by now.
      StoreSettings(r, s);
      r->bufferSpace = 0;
      r->maxSpace = 0;
      return 0;
    }
    case kFilterSelectorStart:
      *result = DoStart(r, data);
      return 0;
    case kFilterSelectorContinue:
      ClearRects(r);
      return 0;
    case kFilterSelectorFinish: {
      Settings s;
      LoadSettings(r, &s);
      // After a Start that failed, the handle still holds what Prepare stored, and that is written
      // instead.
      WriteDescriptor(r, s, kRunApplied);
      return 0;
    }
    default:
      *result = kPlErrBadParameters;
      return 0;
  }
}
