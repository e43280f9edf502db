/*
 * Gives one filter the record of function pointers through which it reaches its parameters, the
 * image kernels and the host application's progress display. A parameter call lands in a free
 * function, which finds the VUROziz object through the record's context and runs the matching
 * member inside Slot. The member puts the filter's id before the parameter's name and works on the
 * shared store, answering 2 when there is no store and commonly 16 when a value cannot be given.
 * The suite tables are constants shared between hosts; the record and its context belong to a
 * single one. A number of slots are placeholders with a fixed answer.
 */
#include "VUROziz.h"

#include <cmath>
#include <new>

#include "FilterGeometry.h"
#include "PixelColor.h"
#include "tavBlur.h"
#include "tavBoundary.h"

namespace {

// ---- the record's callbacks ---------------------------------------------------------------------

VUROziz* Owner(_tavHost* host) { return host != nullptr ? static_cast<VUROziz*>(host->context) : nullptr; }

void Progress(_tavHost* host, int done, int total) {
  try {
    if (VUROziz* owner = Owner(host)) owner->ReportProgress(done, total);
  } catch (...) {
    // Progress is advisory; nothing may leave the record.
  }
}

// True just when no host stands behind the record. While the host exists the answer is false, so a
// filter is not stopped through this slot.
bool Cancel(_tavHost* host) { return Owner(host) == nullptr; }

// ---- parameter slots ----------------------------------------------------------------------------

wxString NameOf(const char* name) { return name != nullptr ? wxString::FromUTF8(name) : wxString(); }

// Every slot: 2 without a host behind the record, else the owner's operation; nothing thrown
// leaves the slot (-108 for an allocation failure, -30100 for anything else).
template <class Body>
int Slot(_tavHost* host, Body&& body) noexcept {
  // Filters call these slots through plain function pointers, so exceptions are turned into codes
  // here; one that got past the guard would end the program because of noexcept. The body gets an
  // owner that is not null, so the slots below use it unchecked.
  return tavGuardBoundary(-108, -30100, [&]() -> int {
    VUROziz* owner = Owner(host);
    if (owner == nullptr) return 2;
    return body(owner);
  });
}

// The name is converted inside the body, so a failed allocation there is caught by the guard as
// well. The slots below keep to the same pattern; a null name becomes an empty one.
int GetInt(_tavHost* h, const char* n, int* v) {
  return Slot(h, [&](VUROziz* o) { return o->getIntParameter(NameOf(n), v); });
}
int SetInt(_tavHost* h, const char* n, int v) {
  return Slot(h, [&](VUROziz* o) { return o->setIntParameter(NameOf(n), v); });
}
int GetDouble(_tavHost* h, const char* n, double* v) {
  return Slot(h, [&](VUROziz* o) { return o->getDoubleParameter(NameOf(n), v); });
}
int SetDouble(_tavHost* h, const char* n, double v) {
  return Slot(h, [&](VUROziz* o) { return o->setDoubleParameter(NameOf(n), v); });
}
int GetBool(_tavHost* h, const char* n, int* v) {
  return Slot(h, [&](VUROziz* o) { return o->getBoolParameter(NameOf(n), v); });
}
int SetBool(_tavHost* h, const char* n, int v) {
  // The record carries truth values as int. Any value but 0 is stored as true and reads back as 1,
  // so a 5 written here comes back as 1.
  return Slot(h, [&](VUROziz* o) { return o->setBoolParameter(NameOf(n), v != 0); });
}
int GetColor(_tavHost* h, const char* n, tavColor* v) {
  return Slot(h, [&](VUROziz* o) { return o->getColorParameter(NameOf(n), v); });
}
int SetColor(_tavHost* h, const char* n, const tavColor* v) {
  return Slot(h, [&](VUROziz* o) { return o->setColorParameter(NameOf(n), v); });
}
int GetPoint(_tavHost* h, const char* n, tavPoint* v) {
  return Slot(h, [&](VUROziz* o) { return o->getPointParameter(NameOf(n), v); });
}
int SetPoint(_tavHost* h, const char* n, const tavPoint* v) {
  return Slot(h, [&](VUROziz* o) { return o->setPointParameter(NameOf(n), v); });
}
// The curve argument has no name because it is not touched: the filter learns from the 16 that
// there is no curve and has to go on with its own.
int GetCurve(_tavHost* h, const char* n, _tavCurve*) {
  return Slot(h, [&](VUROziz* o) { return o->getCurveParameter(NameOf(n)); });
}
int SetCurve(_tavHost* h, const char* n, _tavCurve*) {
  return Slot(h, [&](VUROziz* o) { return o->setCurveParameter(NameOf(n)); });
}
int GetHistogram(_tavHost* h, const char* n, _tavHistogram*) {
  return Slot(h, [&](VUROziz* o) { return o->getHistogramParameter(NameOf(n)); });
}
int SetHistogram(_tavHost* h, const char* n, _tavHistogram* v) {
  return Slot(h, [&](VUROziz* o) { return o->setHistogramParameter(NameOf(n), v); });
}
int GetLUT(_tavHost* h, const char* n, tavLUT* v) {
  return Slot(h, [&](VUROziz* o) { return o->getLUTParameter(NameOf(n), v); });
}
int SetLUT(_tavHost* h, const char* n, tavLUT* v) {
  return Slot(h, [&](VUROziz* o) { return o->setLUTParameter(NameOf(n), v); });
}
int GetBitmapHandle(_tavHost* h, const char* n, const _tavBitmapHandle** v) {
  return Slot(h, [&](VUROziz* o) { return o->getBitmapHandleParameter(NameOf(n), v); });
}
int SetBitmapHandle(_tavHost* h, const char* n, const _tavBitmapHandle* v) {
  return Slot(h, [&](VUROziz* o) { return o->setBitmapHandleParameter(NameOf(n), v); });
}
// Text goes one way: SetString stores it, while this slot answers 16 and leaves the filter's
// pointer as it was.
int GetString(_tavHost* h, const char* n, const char**) {
  return Slot(h, [&](VUROziz* o) { return o->getStringParameter(NameOf(n)); });
}
int SetString(_tavHost* h, const char* n, const char* v) {
  return Slot(h, [&](VUROziz* o) { return o->setStringParameter(NameOf(n), v); });
}
// Beacons, binary data and string arrays share the unserved pair of members: reading answers 16
// with the out arguments untouched, writing answers 0 and keeps nothing.
int GetBeacon(_tavHost* h, const char* n, tavBeaconHandle*) {
  return Slot(h, [&](VUROziz* o) { return o->getUnservedParameter(NameOf(n)); });
}
int SetBeacon(_tavHost* h, const char* n, tavBeaconHandle*) {
  return Slot(h, [&](VUROziz* o) { return o->setUnservedParameter(NameOf(n)); });
}
int GetBinary(_tavHost* h, const char* n, const uint8_t**, unsigned long*) {
  return Slot(h, [&](VUROziz* o) { return o->getUnservedParameter(NameOf(n)); });
}
int SetBinary(_tavHost* h, const char* n, const uint8_t*, unsigned long) {
  return Slot(h, [&](VUROziz* o) { return o->setUnservedParameter(NameOf(n)); });
}
// Always 0; the record is filled only when a filter record stands behind the host.
int GetImageInfo(_tavHost* h, tavImageInfo* info) {
  if (info == nullptr) return 0;
  VUROziz* owner = Owner(h);
  if (owner != nullptr) owner->getImageInfoData(info);
  return 0;
}
int GetStringArray(_tavHost* h, const char* n, tavStringArray*) {
  return Slot(h, [&](VUROziz* o) { return o->getUnservedParameter(NameOf(n)); });
}
int SetStringArray(_tavHost* h, const char* n, tavStringArray*) {
  return Slot(h, [&](VUROziz* o) { return o->setUnservedParameter(NameOf(n)); });
}
int Remove(_tavHost* h, const char* n) {
  return Slot(h, [&](VUROziz* o) { return o->removeParameter(NameOf(n)); });
}

// Filled by position, so the order has to match the suite's declaration. GetCurve and SetCurve, or
// GetLUT and SetLUT, have the same signature, and the compiler would not notice if they changed
// places.
const tavParameterSuite kParameterSuite = {
    1,          GetInt,          SetInt,          GetDouble, SetDouble,    GetBool,        SetBool,
    GetColor,   SetColor,        GetPoint,        SetPoint,  GetCurve,     SetCurve,       GetHistogram,
    SetHistogram, GetLUT,        SetLUT,          GetBitmapHandle,         SetBitmapHandle, GetString,
    SetString,  GetBeacon,       SetBeacon,       GetBinary, SetBinary,    GetImageInfo,   GetStringArray,
    SetStringArray, Remove,
};

// ---- reserved, file and profile suites: nothing served --------------------------------------

int Reserved(_tavHost*) { return 0; }
const tavReservedSuite kReservedSuite = {1, Reserved, Reserved};

// The file slots answer 0 without touching their arguments, so a filter finds its buffers and out
// values as they were before the call. Having a function in each place lets a filter call them
// without a null check.
int FileOpen(_tavHost*, const char*, tavAccessMode) { return 0; }
int FileClose(_tavHost*, int) { return 0; }
int FileRead(_tavHost*, void*, int, int, int) { return 0; }
int FileWrite(_tavHost*, const void*, int, int, int) { return 0; }
int FileSeek(_tavHost*, int, long, int) { return 0; }
int FileTell(_tavHost*, int) { return 0; }
int FileFreeSpace(_tavHost*, const char*, double*) { return 0; }
int FileTempDirectory(_tavHost*, char*, int) { return 0; }
const tavFileSuite kFileSuite = {1,        FileOpen, FileClose,     FileRead,         FileWrite,
                                 FileSeek, FileTell, FileFreeSpace, FileTempDirectory};

// One function fills both places of the profile suite; a filter gets null and has to manage
// without a profile.
_tavIccProfile* NoProfile(_tavHost*) { return nullptr; }
const tavProfileSuite kProfileSuite = {NoProfile, NoProfile};

// ---- image suite: the served slots pass their arguments to the kernels unchanged ------------

template <class Body>
int ImageSlot(Body&& body) noexcept {
  // The same guard and codes as Slot, but without looking for an owner: the kernels work on the
  // images they are given and need neither the store nor the host.
  return tavGuardBoundary(-108, -30100, std::forward<Body>(body));
}

_tavImage* Create4Params(int, int, tavColorMode, int, tavRect*) { return nullptr; }
int RealBlur(_tavImage* src, _tavImage* dst, tavRect* rect, double sigma) {
  return ImageSlot([&] { return tavImageRealBlur(src, dst, rect, sigma); });
}
int LinearBlur(_tavImage* src, _tavImage* dst, tavRect* rect, double radius) {
  return ImageSlot([&] { return tavImageLinearBlur(src, dst, rect, radius); });
}
// Like the other image operations that just return 0, this leaves the destination image unchanged.
int HighPass(_tavImage*, _tavImage*, tavRect*, double) { return 0; }
int Median(_tavImage*, _tavImage*, int, tavRect*, int) { return 0; }
_tavImage* Create4Image(_tavImage* like, tavRect* rect) {
  // A pointer result has no room for an error code, so an exception turns into null, here and in
  // GetHistogram.
  try {
    return tavImageCreate4Image(like, rect);
  } catch (...) {
    return nullptr;
  }
}
// Mean colour of the window around point. Null arguments have nothing to sample: black where
// there is a colour to write, and 80.
int GetPixelColor(_tavImage* image, tavPoint* point, tavColor* colour, double radius) {
  if (image == nullptr || point == nullptr || colour == nullptr) {
    if (colour != nullptr) *colour = tavColor{0.0, 0.0, 0.0};
    return 80;
  }
  return ImageSlot([&] { return tavImageGetPixelColor(image, point, colour, radius); });
}
int Mixer(_tavImage*, _tavImage*, _tavImage*, tavRect*, int, int, double, double, double) { return 0; }
_tavHistogram* GetHistogram(_tavImage* image) {
  try {
    return tavImageGetHistogram(image);
  } catch (...) {
    return nullptr;
  }
}
int Rotate(_tavImage*, _tavImage*, tavInterpolationMode, tavRect*, double) { return 0; }
int ScaleImage(_tavImage*, _tavImage*, tavInterpolationMode, tavRect*, double, double) { return 0; }
int Flip(_tavImage*, _tavImage*, tavFlipMode, tavRect*) { return 0; }
int RotationBounds(tavSize*, tavSize*, tavRect*, tavRect*, tavInterpolationMode, double) { return 0; }
int ScalingBounds(tavSize*, tavRect*, tavRect*, tavInterpolationMode, double, double) { return 0; }
int FlippingBounds(tavSize*, tavRect*, tavRect*, tavFlipMode) { return 0; }
int Copy(_tavImage* src, _tavImage* dst, tavRect* rect, tavPoint* dstPoint, int channelMask) {
  return ImageSlot([&] { return tavImageCopy(src, dst, rect, dstPoint, channelMask); });
}
void Release(_tavImage* image) { tavImageRelease(image); }
_tavHistogram* GetLchHistogram(_tavImage*, _tavIccProfile*) { return nullptr; }

// Filled by position like kParameterSuite: a new slot belongs at the place the suite's declaration
// gives it.
const tavImageSuite kImageSuite = {
    1,         Create4Params,  RealBlur,      LinearBlur,     HighPass, Median, Create4Image,
    GetPixelColor, Mixer,      GetHistogram,  Rotate,         ScaleImage, Flip, RotationBounds,
    ScalingBounds, FlippingBounds, Copy,      Release,        GetLchHistogram,
};

// trunc(255 component), low 8 bits: 1.0 gives 255, 0.999 gives 254, values outside 0..1 wrap.
unsigned char ColourByte(double component) {
  double t = std::trunc(255.0 * component);
  // Infinity and NaN have no integer value to convert to, so they count as 0.
  if (!std::isfinite(t)) t = 0.0;
  // fmod comes before the cast so that a huge component still fits the integer. 1.01 gives 257,
  // then 1; -0.5 gives -127, whose low 8 bits are 129.
  return static_cast<unsigned char>(static_cast<int64_t>(std::fmod(t, 256.0)) & 0xFF);
}

}  // namespace

// ---- VUROziz ------------------------------------------------------------------------------------

VUROziz::VUROziz(FilterRecord* record, const wxString& filterId, DynamicParametersHostIPM* parameters)
    : m_prefix(filterId), m_store(parameters), m_filterRecord(record) {
  m_record.version = 1;
  // Owner casts this pointer back on each call, so the object has to stay at its address and alive
  // as long as a filter holds the record.
  m_record.context = this;
  m_record.hostId = kTavBuiltInHostId;
  m_record.progress = &Progress;
  m_record.cancel = &Cancel;
  // The record holds just the addresses of the suites. They are constants of the program, so they
  // need no release and outlast the filters that use them.
  m_record.parameterSuite = &kParameterSuite;
  m_record.reservedSuite = &kReservedSuite;
  m_record.fileSuite = &kFileSuite;
  m_record.imageSuite = &kImageSuite;
  m_record.profileSuite = &kProfileSuite;
}

VUROziz::~VUROziz() = default;

wxString VUROziz::GetFullName(const wxString& name) const {
  // Prefix "Blur" and name "Radius" give "Blur.Radius", the same form panelranges::Hold builds;
  // without a prefix the name is used as it is.
  return m_prefix.empty() ? name : m_prefix + "." + name;
}

int VUROziz::getIntParameter(const wxString& name, int* value) {
  if (m_store == nullptr) return 2;
  long v = 0;
  if (!m_store->GetInt(GetFullName(name), &v)) return 16;
  // A null value is allowed and makes the call a test of whether the parameter exists. When it
  // does not, the caller's variable keeps what it had. The double, bool and colour getters work
  // the same way.
  if (value != nullptr) *value = static_cast<int>(v);
  return 0;
}

int VUROziz::setIntParameter(const wxString& name, int value) {
  if (m_store == nullptr) return 2;
  // The true is the notify flag that panelranges::Hold passes on too: a control showing this
  // parameter is to be told of the new value.
  m_store->SetInt(GetFullName(name), value, true);
  return 0;
}

int VUROziz::getDoubleParameter(const wxString& name, double* value) {
  if (m_store == nullptr) return 2;
  double v = 0.0;
  if (!m_store->GetDouble(GetFullName(name), &v)) return 16;
  if (value != nullptr) *value = v;
  return 0;
}

int VUROziz::setDoubleParameter(const wxString& name, double value) {
  if (m_store == nullptr) return 2;
  m_store->SetDouble(GetFullName(name), value, true);
  return 0;
}

int VUROziz::getBoolParameter(const wxString& name, int* value) {
  if (m_store == nullptr) return 2;
  bool v = false;
  if (!m_store->GetBool(GetFullName(name), &v)) return 16;
  if (value != nullptr) *value = v ? 1 : 0;
  return 0;
}

int VUROziz::setBoolParameter(const wxString& name, bool value) {
  if (m_store == nullptr) return 2;
  m_store->SetBool(GetFullName(name), value, true);
  return 0;
}

int VUROziz::getColorParameter(const wxString& name, tavColor* colour) {
  if (m_store == nullptr) return 2;
  wxColour c;
  if (!m_store->GetColour(GetFullName(name), &c)) return 16;
  // Bytes become components of 0..1, so 255 gives 1.0 and 51 gives 0.2. The stored alpha has no
  // place in tavColor and is dropped.
  if (colour != nullptr) *colour = tavColor{c.Red() / 255.0, c.Green() / 255.0, c.Blue() / 255.0};
  return 0;
}

int VUROziz::setColorParameter(const wxString& name, const tavColor* colour) {
  if (m_store == nullptr) return 2;
  if (colour == nullptr) return 16;
  // ColourByte cuts off and does not round: 0.5 gives 127.5 and so 127. The stored colour is
  // always opaque.
  const wxColour c(ColourByte(colour->red), ColourByte(colour->green), ColourByte(colour->blue), 255);
  m_store->SetColour(GetFullName(name), c, true);
  return 0;
}

int VUROziz::getPointParameter(const wxString& name, tavPoint* point) {
  if (m_store == nullptr) return 2;
  wxPoint p;
  const bool found = m_store->GetPoint(GetFullName(name), &p);
  // Unlike the number getters, this writes even when the parameter is missing, so a filter that
  // ignores the 16 works with 0, 0 and not with an uninitialised point.
  if (point != nullptr) *point = found ? tavPoint{p.x, p.y} : tavPoint{0, 0};
  return found ? 0 : 16;
}

int VUROziz::setPointParameter(const wxString& name, const tavPoint* point) {
  if (m_store == nullptr) return 2;
  if (point == nullptr) return 16;
  m_store->SetPoint(GetFullName(name), wxPoint(point->x, point->y), true);
  return 0;
}

int VUROziz::getCurveParameter(const wxString&) { return m_store == nullptr ? 2 : 16; }
// A curve is accepted with 0 but not kept, so reading it afterwards still answers 16.
int VUROziz::setCurveParameter(const wxString&) { return m_store == nullptr ? 2 : 0; }
int VUROziz::getHistogramParameter(const wxString&) { return m_store == nullptr ? 2 : 16; }

int VUROziz::setHistogramParameter(const wxString& name, const _tavHistogram* histogram) {
  if (m_store == nullptr) return 2;
  // No histogram is no error here: the answer is 0 and the store keeps what it had, whereas a null
  // colour, point or LUT is refused with 16.
  if (histogram == nullptr) return 0;
  HistogramRecord record{histogram->channels, histogram->bins, {}};
  // The four channel members are copied whatever the count in channels says. The record is a local
  // variable, so its address is good only during the SetHistogram call.
  for (int k = 0; k < 4; ++k) record.channel[k] = histogram->channel[k];
  m_store->SetHistogram(GetFullName(name), &record);
  return 0;
}

int VUROziz::getLUTParameter(const wxString& name, tavLUT* lut) {
  if (m_store == nullptr) return 2;
  return m_store->GetLUT(GetFullName(name), lut) ? 0 : 16;
}

int VUROziz::setLUTParameter(const wxString& name, const tavLUT* lut) {
  if (m_store == nullptr) return 2;
  if (lut == nullptr) return 16;
  m_store->SetLUT(GetFullName(name), *lut);
  return 0;
}

int VUROziz::getBitmapHandleParameter(const wxString& name, const _tavBitmapHandle** handle) {
  if (m_store == nullptr) return 2;
  return m_store->GetBmpHandle(GetFullName(name), handle) ? 0 : 16;
}

int VUROziz::setBitmapHandleParameter(const wxString& name, const _tavBitmapHandle* handle) {
  if (m_store == nullptr) return 2;
  // A null handle is passed on to the store and not refused as a null LUT is.
  m_store->SetBmpHandle(GetFullName(name), handle);
  return 0;
}

int VUROziz::getStringParameter(const wxString&) { return m_store == nullptr ? 2 : 16; }

int VUROziz::setStringParameter(const wxString& name, const char* utf8) {
  if (m_store == nullptr) return 2;
  // A null text is stored as an empty one, so the parameter exists after the call either way.
  m_store->SetString(GetFullName(name), utf8 != nullptr ? wxString::FromUTF8(utf8) : wxString(), true);
  return 0;
}

int VUROziz::getUnservedParameter(const wxString&) { return m_store == nullptr ? 2 : 16; }
int VUROziz::setUnservedParameter(const wxString&) { return m_store == nullptr ? 2 : 0; }
// Nothing is removed: with a store the answer is 16 and the parameter stays.
int VUROziz::removeParameter(const wxString&) { return m_store == nullptr ? 2 : 16; }

void VUROziz::getImageInfoData(tavImageInfo* info) const {
  // Without a filter record info is left untouched, version included, while the slot still answers
  // 0. A caller can tell the cases apart only if it cleared the structure first.
  if (m_filterRecord == nullptr) return;
  info->version = 1;
  info->filterRect = GetHostFilterRect(m_filterRecord);
  info->imageSize = GetHostImageSize(m_filterRecord);
}

// Sets the stretch of the host's progress that the filter's own 0..total is mapped to, so several
// passes can share one display. It has to be set before the pass reports.
void VUROziz::SetProgressRange(int low, int high, int total) {
  m_low = low;
  m_high = high;
  m_total = total;
}

void VUROziz::ReportProgress(int done, int total) {
  // A total of 0 would make the quotient infinite or NaN, which has no int value.
  if (total <= 0) return;
  // With a range of 20..60 and a host total of 100, 5 of 10 steps give 20 + 40 * 0.5 = 40,
  // reported as 40 of 100. The difference is taken in double so that far-apart bounds cannot
  // overflow int. done is not limited, so a value above total goes past high.
  const double value = std::trunc(m_low + (static_cast<double>(m_high) - m_low) * (static_cast<double>(done) / total));
  // Converting a double outside the 32-bit range is undefined, so such a report is dropped. The
  // negated form would turn away NaN too, since its comparisons are false.
  if (!(value >= -2147483648.0 && value < 2147483648.0)) return;
  if (m_filterRecord != nullptr && m_filterRecord->progressProc != nullptr) {
    m_filterRecord->progressProc(static_cast<int32_t>(value), m_total);
  }
}
