/*
 * Holds the values of histogram, lookup-table and image-handle parameters and copies, compares,
 * saves and restores them. Histograms and tables are deep copies in malloc memory owned by the
 * parameter, while an image handle is only a borrowed pointer. Tables pass through CopyLUT on
 * every set, get, save and restore; histograms pass through HistogramParam::SetValue, which the
 * constructor and Clone use too. Reading a record brings in no value, only what ReadRegistered
 * takes from it.
 */
#include "DataParams.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#include <wx/image.h>
#include <wx/log.h>
#include <wx/mstream.h>

using namespace tav_params;

namespace {

// count x elementSize in bytes; false for a negative shape.
bool LutBytes(const tavLUT& lut, size_t* bytes) {
  if (lut.count < 0 || lut.elementSize < 0) return false;
  *bytes = size_t(lut.count) * size_t(lut.elementSize);  // both below 2^31: no overflow in 64 bits
  return true;
}

// Asks for at least one byte, since malloc(0) may return null and would look like a failure.
// Release the result with free, not delete.
void* AllocateBytes(size_t bytes) {
  void* p = std::malloc(bytes ? bytes : 1);
  if (!p) throw std::bad_alloc();
  return p;
}

tavLUT DefaultLUT() {
  tavLUT lut{2048, 8, nullptr};
  lut.elements = AllocateBytes(2048 * 8);
  std::memset(lut.elements, 0, 2048 * 8);
  return lut;
}

void ReleaseLUT(tavLUT* lut) {
  std::free(lut->elements);
  lut->elements = nullptr;
}

}  // namespace

// Matching shapes reuse dst's block. Otherwise it is freed first and a new one allocated: going
// from 2048 x 8 to 256 x 4 replaces 16384 bytes by 1024. Both numbers must match, so 4096 x 4 does
// not reuse a 2048 x 8 block of the same size.
void CopyLUT(tavLUT* dst, const tavLUT* src) {
  if (!dst) return;
  size_t bytes = 0;
  const bool usable = src && LutBytes(*src, &bytes);
  if (!usable || src->count != dst->count || src->elementSize != dst->elementSize) ReleaseLUT(dst);
  if (!usable) {
    dst->count = 0;
    dst->elementSize = 8;
    return;
  }
  dst->count = src->count;
  dst->elementSize = src->elementSize;
  // A source with a shape but no elements passes on the shape alone.
  if (!src->elements) {
    ReleaseLUT(dst);
    return;
  }
  if (!dst->elements) dst->elements = AllocateBytes(bytes);
  if (bytes) std::memcpy(dst->elements, src->elements, bytes);
}

// The caller must provide room for a 64-bit zero, although GetFlatSize gives 0.
int TransientParam::Flatten(FlatParamRecord* record, const wxString&) const {
  if (!record) return -50;
  PutLE64(RecordBytes(record), 0);
  return 0;
}

// ------------------------------------------------------------------------------------ Histogram

HistogramParam::HistogramParam(const HistogramRecord* h) {
  // A refused shape falls through to the blank histogram, just as null does.
  if (h && SetValue(h) == 0) return;
  HistogramRecord zeros{4, 256, {nullptr, nullptr, nullptr, nullptr}};
  double* blank = static_cast<double*>(AllocateBytes(256 * sizeof(double)));
  std::memset(blank, 0, 256 * sizeof(double));
  // One zero buffer can stand for all four channels because SetValue copies each into its own
  // array; it is freed right after.
  for (double*& c : zeros.channel) c = blank;
  SetValue(&zeros);
  std::free(blank);
}

HistogramParam::~HistogramParam() { Release(); }

// Walks all four pointers whatever the channel count and nulls them, so repeated calls are
// harmless.
void HistogramParam::Release() {
  for (double*& c : value_.channel) {
    std::free(c);
    c = nullptr;
  }
  value_.channels = 0;
  value_.bins = 0;
}

int HistogramParam::SetValue(const HistogramRecord* h) {
  if (!h) {
    Release();
  } else {
    // Checked before anything is released, so a refusal keeps the old bins and tells no listener.
    if (h->channels < 0 || h->channels > 4 || h->bins < 0) return -50;
    const size_t bytes = size_t(h->bins) * sizeof(double);
    if (h->channels != value_.channels || h->bins != value_.bins) {
      Release();
      for (int i = 0; i < h->channels; ++i) value_.channel[i] = static_cast<double*>(AllocateBytes(bytes));
      value_.channels = h->channels;
      value_.bins = h->bins;
    }
    for (int i = 0; i < h->channels; ++i) {
      // A channel without data becomes zeros, so no old bins survive when the arrays are reused.
      if (h->channel[i])
        std::memcpy(value_.channel[i], h->channel[i], bytes);
      else
        std::memset(value_.channel[i], 0, bytes);
    }
  }
  // The listener gets a pointer to the live value, not a copy, and an empty name. It is also told
  // after a null h, and then sees 0 channels.
  if (registered_ && listener_) listener_->SetValue(wxString(), kParamHistogram, &value_);
  return 0;
}

int HistogramParam::Unflatten(const FlatParamRecord* record) {
  ReadRegistered(record);
  return 0;
}

void HistogramParam::NotifyListener(const wxString& name, DynamicControlInterface* listener) const {
  if (listener) listener->SetValue(name, kParamHistogram, &value_);
}

ParamObject* HistogramParam::Clone() const { return new HistogramParam(&value_); }

// A NaN bin equals nothing, so a histogram containing one differs even from its own clone.
bool HistogramParam::IsEqual(const ParamObject* other) const {
  if (!other || other->GetType() != kParamHistogram) return false;
  const HistogramRecord& o = static_cast<const HistogramParam*>(other)->value_;
  if (o.channels != value_.channels || o.bins != value_.bins) return false;
  for (int c = 0; c < value_.channels; ++c)
    for (int b = 0; b < value_.bins; ++b)
      if (!(o.channel[c][b] == value_.channel[c][b])) return false;
  return true;
}

// ------------------------------------------------------------------------------------------ LUT

LUTParam::LUTParam(const tavLUT* lut) : value_(DefaultLUT()), saved_value_(DefaultLUT()) {
  if (lut) CopyLUT(&value_, lut);
}

LUTParam::LUTParam(const FlatParamRecord* record) : value_(DefaultLUT()), saved_value_(DefaultLUT()) {
  ReadRegistered(record);
}

LUTParam::~LUTParam() {
  ReleaseLUT(&value_);
  ReleaseLUT(&saved_value_);
}

// Null is ignored here, whereas a table with a negative shape empties the value.
int LUTParam::SetValue(const tavLUT* lut) {
  if (lut) CopyLUT(&value_, lut);
  return 0;
}

void LUTParam::GetValue(tavLUT* out) const { CopyLUT(out, &value_); }

// No table travels in a record: only the registered flag is taken.
int LUTParam::Unflatten(const FlatParamRecord* record) {
  ReadRegistered(record);
  return 0;
}

void LUTParam::NotifyListener(const wxString& name, DynamicControlInterface* listener) const {
  if (listener) listener->SetValue(name, kParamLUT, &value_);
}

void LUTParam::SaveValue() {
  CopyLUT(&saved_value_, &value_);
  saved_ = 1;
}

// A save serves one restore; without a save before it the value stays.
void LUTParam::RestoreValue() {
  if (saved_) CopyLUT(&value_, &saved_value_);
  saved_ = 0;
}

// Only the current table is copied; the clone starts with no saved value.
ParamObject* LUTParam::Clone() const { return new LUTParam(&value_); }

bool LUTParam::IsEqual(const ParamObject* other) const {
  if (!other || other->GetType() != kParamLUT) return false;
  const tavLUT& o = static_cast<const LUTParam*>(other)->value_;
  if (o.count != value_.count || o.elementSize != value_.elementSize) return false;
  size_t bytes = 0;
  // Tables of equal shape and no bytes are equal, whether or not they have a block.
  if (!LutBytes(value_, &bytes) || bytes == 0) return true;
  if (!o.elements || !value_.elements) return o.elements == value_.elements;
  return std::memcmp(o.elements, value_.elements, bytes) == 0;
}

// ---------------------------------------------------------------------------------- BmpHandle

BmpHandleParam::BmpHandleParam(const FlatParamRecord* record) { ReadRegistered(record); }

// A pointer cannot come from a record, so the handle is dropped.
int BmpHandleParam::Unflatten(const FlatParamRecord* record) {
  ReadRegistered(record);
  value_ = nullptr;
  return 0;
}

void BmpHandleParam::SaveValue() {
  saved_value_ = value_;
  saved_ = 1;
}

void BmpHandleParam::RestoreValue() {
  if (!saved_) return;
  value_ = saved_value_;
  saved_ = 0;
}

// Compares addresses: two handles to identical image bytes are unequal.
bool BmpHandleParam::IsEqual(const ParamObject* other) const {
  return other && other->GetType() == kParamBmpHandle &&
         static_cast<const BmpHandleParam*>(other)->value_ == value_;
}

wxBitmap BmpHandleParam::GetBitmap() const {
  if (!value_) return wxNullBitmap;
  if (!value_->bmpData || value_->byteCount <= 0) return wxBitmap();
  // LoadFile needs a registered BMP handler. wxImage takes ownership of it, and the test avoids
  // adding a second one.
  if (!wxImage::FindHandler(wxBITMAP_TYPE_BMP)) wxImage::AddHandler(new wxBMPHandler);
  // The stream reads the handle's bytes in place, so they must stay valid until decoding ends.
  wxMemoryInputStream stream(value_->bmpData, size_t(value_->byteCount));
  wxImage image;
  {
    wxLogNull quiet;  // bytes that do not decode give an invalid bitmap, not an error dialog
    if (!image.LoadFile(stream, wxBITMAP_TYPE_BMP, 0)) return wxBitmap();
  }
  return wxBitmap(image, -1);
}
