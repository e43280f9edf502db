// What the plug-in asks of the host directly through its filter record: drawing through the
// host's display procedure, the host's colour picker, extended-colour conversions, one pixel of
// the document, and showing a bitmap through the host.
#pragma once

#include <cstdint>

#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/gdicmn.h>
#include <wx/image.h>

#include "ParamValueTypes.h"
#include "pl/filter_abi.h"

// Turns images into bitmaps, drawing through the host when the host draws (major version above
// 11), else through the toolkit.
class BitmapHelperPS {
 public:
  explicit BitmapHelperPS(FilterRecord* record) : record_(record) {}
  virtual ~BitmapHelperPS() = default;
  virtual void ImageToBitmap(wxBitmap& out, const wxImage& image, const wxRect& rect);

  // The host's major version as asked once per process; -1 while not yet known.
  static int HostMajorVersion();
  static void ForgetHostVersion();  // tests

 private:
  FilterRecord* record_;
};

// The host's colour picker: colour holds the start colour and receives the chosen one.
// -1715 without a record, colour services or array; otherwise the host's answer.
int16_t ChooseHostColor(FilterRecord* record, int16_t space, int16_t colour[4]);

void ExtColorFromColour(FilterRecord* record, const wxColour& colour, int model, ExtColor* out);
void ExtColorToPreview(FilterRecord* record, ExtColor* colour);
// The document's pixel at point; false for modes without a colour model, a point outside the
// image, or a host that delivers nothing.
bool SampleHostPixel(FilterRecord* record, const wxPoint* point, ExtColor* out);
void DrawImageThroughHost(FilterRecord* record, const wxBitmap& bitmap, const wxPoint* at);
