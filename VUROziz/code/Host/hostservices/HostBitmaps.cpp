/*
 * Moves pictures and colours between wxWidgets and the host through the host's filter record.
 * Images are drawn by the host's displayPixels where its version allows it, or else converted by
 * wxWidgets. Colours carry components in their own model and an RGB preview; whichever side is
 * missing is derived through the host's colour services, and a sampled pixel goes through the same
 * preview step. The host version is asked for once and shared by all helpers until
 * ForgetHostVersion clears it.
 */
#include "HostBitmaps.h"

#include <algorithm>
#include <cstring>
#include <string>

#include <wx/cursor.h>
#include <wx/dcmemory.h>
#include <wx/utils.h>

#include "BitmapUtils.h"
#include "FilterGeometry.h"
#include "Localizer/Localizer.h"
#include "PixelColor.h"

namespace {

// -1 means not yet known. Without a record 0 is stored, which selects the plain conversion; with a
// record that offers no property procedure it stays -1 and the next call asks again.
int s_hostMajor = -1;

// Host colour spaces of the colour models 1 (CMYK) and 3 (Lab).
int16_t SpaceOfModel(int model) { return model == 1 ? kPlSpaceCMYK : kPlSpaceLab; }

}  // namespace

int BitmapHelperPS::HostMajorVersion() { return s_hostMajor; }
void BitmapHelperPS::ForgetHostVersion() { s_hostMajor = -1; }

void BitmapHelperPS::ImageToBitmap(wxBitmap& out, const wxImage& image, const wxRect& rect) {
  if (s_hostMajor < 0) {
    if (!record_) {
      s_hostMajor = 0;
    } else if (record_->propertyProcs && record_->propertyProcs->getPropertyProc) {
      intptr_t version = 0;
      record_->propertyProcs->getPropertyProc(PL_HOST_SIGNATURE, PL_PROP_VERSION, 0, &version, nullptr);
      // The major version sits above the low 16 bits: 0x000C0000 gives 12, the first value that
      // takes the host's drawing path.
      s_hostMajor = int(version >> 16);
    }
  }
  if (s_hostMajor > 11 && record_ && image.IsOk()) {
    // The host reads the rectangle's pixels: it must lie inside the image.
    const wxRect r = rect.Intersect(wxRect(0, 0, image.GetWidth(), image.GetHeight()));
    // A bitmap that is already large enough is kept, so only the rectangle is redrawn and the rest
    // of its content survives.
    if (!out.IsOk() || out.GetWidth() < image.GetWidth() || out.GetHeight() < image.GetHeight()) {
      out = wxBitmap(image.GetWidth(), image.GetHeight(), 32);
      out.UseAlpha();  // the alpha step below needs a bitmap with an alpha channel
    }
    wxMemoryDC dc;
    dc.SelectObject(out);
    if (record_->displayPixels && !r.IsEmpty()) {
      PixelMap map{};
      map.version = 1;
      map.bounds = VRect{r.y, r.x, r.y + r.height, r.x + r.width};
      map.imageMode = kPlModeRGB8;
      // wxImage stores packed RGB rows without padding, so a row step is three bytes per pixel of
      // the whole image, not of the rectangle.
      map.rowBytes = 3 * image.GetWidth();
      map.colBytes = 3;
      map.planeBytes = 1;
      // The base address is that of the rectangle's first pixel, matching the top left of the
      // bounds. For a width of 100 and a rectangle at x 10, y 2 the offset is (200 + 10) * 3 = 630
      // bytes.
      map.baseAddr = image.GetData() + (int64_t(image.GetWidth()) * r.y + r.x) * 3;
      PlDisplayContext context{dc.GetHandle(), map.bounds};
      record_->displayPixels(&map, &map.bounds, r.y, r.x, &context);
    }
    // The bitmap must leave the device context before its alpha is changed, since wxWidgets does
    // not allow other access to a selected bitmap.
    dc.SelectObject(wxNullBitmap);
    // The host draws colours only: the image's transparency is laid on afterwards. The mask is
    // read inside the image (the cut rectangle), with the image's width as its stride.
    if (!r.IsEmpty()) ApplyAlphaMask(out, image.GetAlpha(), r.x, r.y, r.width, r.height, image.GetWidth());
    return;
  }
  out = wxBitmap(image);
}

// Returns the host's own answer, and colour changes only when that is 0.
int16_t ChooseHostColor(FilterRecord* record, int16_t space, int16_t colour[4]) {
  if (!record || !record->colorServices || !colour) return kPlErrNoColourServices;
  // The platform's multibyte encoding is UTF-8, whatever the process's locale (under the C locale
  // the locale's own could not hold a translated prompt). Cut whole characters only.
  const std::string prompt(Localizer::Translate("@CommonCtrl.ColourPicker.Prompt").utf8_str());
  // The prompt is a length-prefixed string: byte 0 holds the count and the text follows. At most
  // 254 bytes are used, so a zero byte always remains at the end.
  unsigned char text[256] = {0};
  // The loop steps back while the first byte left out is a UTF-8 continuation byte. If a two-byte
  // character fills positions 253 and 254, n drops from 254 to 253 and the whole character goes.
  size_t n = std::min<size_t>(prompt.size(), 254);
  while (n < prompt.size() && n > 0 && (static_cast<unsigned char>(prompt[n]) & 0xC0) == 0x80) --n;
  text[0] = static_cast<unsigned char>(n);
  std::memcpy(text + 1, prompt.data(), n);
  ColorServicesInfo info{};
  info.infoSize = PL_COLOUR_SERVICES_INFO_SIZE;
  info.selector = kPlColourServicesChoose;
  info.sourceSpace = info.resultSpace = space;
  std::memcpy(info.colorComponents, colour, sizeof(info.colorComponents));
  info.selectorParameter.prompt = text;
  const int16_t result = record->colorServices(&info);
  if (result == 0) std::memcpy(colour, info.colorComponents, sizeof(info.colorComponents));
  return result;
}

void ExtColorFromColour(FilterRecord* record, const wxColour& colour, int model, ExtColor* out) {
  if (!out || model < 0 || model > 3) return;
  const uint16_t r = colour.Red(), g = colour.Green(), b = colour.Blue();
  if (model == 2) {
    // The weights 2, 3 and 1 add up to 6, so white stays 255 while pure red becomes 510 / 6 = 85.
    const uint16_t grey = uint16_t((2 * r + 3 * g + b) / 6);
    const uint16_t preview[4] = {grey, grey, grey, 0}, components[4] = {grey, 0, 0, 0};
    std::memcpy(out->preview, preview, sizeof(preview));
    std::memcpy(out->components, components, sizeof(components));
  } else {
    const uint16_t rgb[4] = {r, g, b, 0};
    std::memcpy(out->preview, rgb, sizeof(rgb));
    // RGB serves as the starting value for every remaining model, and stays in the components when
    // there are no colour services to convert it.
    std::memcpy(out->components, rgb, sizeof(rgb));
    if (model != 0 && record && record->colorServices) {
      int16_t c[4] = {int16_t(r), int16_t(g), int16_t(b), 0};
      if (ConvertHostColor(record, kPlSpaceRGB, SpaceOfModel(model), c) == 0)
        for (int i = 0; i < 4; ++i) out->components[i] = uint16_t(c[i]);
    }
  }
  out->model = model;
}

void ExtColorToPreview(FilterRecord* record, ExtColor* colour) {
  if (!colour) return;
  switch (colour->model) {
    case 0:
      std::memcpy(colour->preview, colour->components, sizeof(colour->preview));
      break;
    case 2:
      colour->preview[0] = colour->preview[1] = colour->preview[2] = colour->components[0];
      colour->preview[3] = 0;
      break;
    case 1:
    case 3: {
      // The raw components stand in as the preview when no conversion can be made.
      std::memcpy(colour->preview, colour->components, sizeof(colour->preview));
      if (record && record->colorServices) {
        // The conversion works in place on signed values, so it gets a copy and the colour's own
        // components stay unchanged.
        int16_t c[4];
        for (int i = 0; i < 4; ++i) c[i] = int16_t(colour->components[i]);
        if (ConvertHostColor(record, SpaceOfModel(colour->model), kPlSpaceRGB, c) == 0)
          for (int i = 0; i < 4; ++i) colour->preview[i] = uint16_t(c[i]);
      }
      break;
    }
    default:
      break;
  }
}

// Asks the host for a one-pixel input rectangle and reads the delivered samples. It alters the
// record's rectangles, planes and rates and does not restore them. On false, out is untouched.
bool SampleHostPixel(FilterRecord* record, const wxPoint* point, ExtColor* out) {
  if (!record || !point || !out || !record->advanceState) return false;
  int model = -1, channels = 0, bytes = 1;
  switch (record->imageMode) {
    case kPlModeGrey8: case kPlModeGrey16: model = 2; channels = 1; break;
    case kPlModeRGB8: case kPlModeRGB16: model = 0; channels = 3; break;
    case kPlModeCMYK8: case kPlModeCMYK16: model = 1; channels = 4; break;
    case kPlModeLab8: case kPlModeLab16: model = 3; channels = 3; break;
    default: return false;
  }
  // This relies on the 16-bit modes being numbered from kPlModeGrey16 upwards, above all the 8-bit
  // ones.
  if (record->imageMode >= kPlModeGrey16) bytes = 2;
  const tavSize size = GetHostImageSize(record);
  if (point->x < 0 || point->y < 0 || point->x >= size.width || point->y >= size.height) return false;
  const tavRect empty{0, 0, 0, 0}, in{point->x, point->y, 1, 1};
  SetHostOutRect(record, &empty);
  SetHostMaskRect(record, &empty);
  SetHostInRect(record, &in);
  record->inLoPlane = 0;
  record->inHiPlane = int16_t(channels - 1);
  record->inputRate = 0x10000;
  record->maskRate = 0x10000;
  if (record->supportsAlternateLayouts) record->wantLayout = 0;
  const int16_t err = record->advanceState();
  wxSetCursor(wxNullCursor);
  // A host that fails or delivers nothing leaves no pixel to read.
  if (err != 0 || !record->inData) return false;
  // A plane step of 0 with several channels is read as interleaved data, whose channels lie one
  // sample apart.
  const int32_t plane = (record->inPlaneBytes == 0 && channels > 1) ? bytes : record->inPlaneBytes;
  const uint8_t* data = static_cast<const uint8_t*>(record->inData);
  uint16_t c[4] = {0, 0, 0, 0};
  for (int i = 0; i < channels; ++i) {
    const uint8_t* s = data + int64_t(i) * plane;
    if (bytes == 1) {
      c[i] = *s;
    } else {
      uint16_t v;
      std::memcpy(&v, s, 2);
      // Host 16-bit samples run from 0 to 32768, so 32768 becomes 255 and 16384 becomes 127.
      c[i] = uint16_t(int(v * 255 / 32768) & 255);
    }
  }
  std::memcpy(out->components, c, sizeof(c));
  // The model must be set before the preview is derived, because ExtColorToPreview chooses its
  // conversion by it.
  out->model = model;
  ExtColorToPreview(record, out);
  return true;
}

void DrawImageThroughHost(FilterRecord* record, const wxBitmap& bitmap, const wxPoint* at) {
  if (!record || !record->displayPixels || !at || !bitmap.IsOk()) return;
  // This local image owns the pixels that the map points to, so it has to live until displayPixels
  // returns.
  wxImage image = bitmap.ConvertToImage();
  PixelMap map{};
  map.version = 1;
  map.bounds = VRect{0, 0, image.GetHeight(), image.GetWidth()};
  map.imageMode = kPlModeRGB8;
  map.rowBytes = 3 * image.GetWidth();
  map.colBytes = 3;
  map.planeBytes = 1;
  map.baseAddr = image.GetData();
  record->displayPixels(&map, &map.bounds, at->y, at->x, record->platformData);
}
