/*
 * Supplies what the built-in filters share around their own pixel work. The constructor publishes
 * the bitmaps and, with the histogram flag set, empties the four read-outs; GetFilterBounds turns
 * the derived class's margin into an input rectangle, and PostFilter fills the read-outs from the
 * result's histogram. All parameters go through m_host, while margin, UI text and defaults come
 * from virtual methods of the derived class.
 */
#include "ipmLUFilter.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "EmbeddedBitmaps.h"

namespace {

// The order is tied to PostFilter, which pairs these names by index with its quarters and text
// buffers, brightest first.
constexpr const char* kReadOutNames[4] = {"RedIntegral", "GreenIntegral", "OrangeIntegral", "BlueIntegral"};

// "%.1f%%" without the process locale: the toolkit may have switched the decimal separator.
void FormatPercent(double value, char out[32]) {
  // to_chars writes no terminator, so the limit of 29 leaves room for the percent sign and the
  // NUL; 37.5 becomes "37.5%".
  auto r = std::to_chars(out, out + 29, value, std::chars_format::fixed, 1);
  if (r.ec != std::errc()) {
    std::strcpy(out, "0.0%");
    return;
  }
  *r.ptr++ = '%';
  *r.ptr = '\0';
}

}  // namespace

ipmLUFilter::ipmLUFilter(_tavHost* host, int histogramFlag) : ipmFilterEx(host), histogramFlag(histogramFlag != 0) {
  hostIsBuiltIn = host != nullptr && host->hostId != nullptr && std::strcmp(host->hostId, kTavBuiltInHostId) == 0;
  // The constructor's parameter hides the member of the same name, hence this->.
  if (this->histogramFlag) {
    for (const char* name : kReadOutNames) m_host.setStringParameter(name, "");
  }
  m_logo = GetBitmapHandle(666);
  m_hilightsIcon = GetBitmapHandle(667);
  m_shadowsIcon = GetBitmapHandle(668);
  m_host.setBitmapHandleParameter("tavluplogo", m_logo);
  m_host.setBitmapHandleParameter("hilights_small", m_hilightsIcon);
  m_host.setBitmapHandleParameter("shadows_small", m_shadowsIcon);
}

ipmLUFilter::~ipmLUFilter() = default;

void ipmLUFilter::GetFilterMargin(int margin[2], double) {
  margin[0] = 0;
  margin[1] = 0;
}

int ipmLUFilter::GetFilterBounds(IPM_CALL_GETFILTERBOUNDS* call) {
  int margin[2] = {0, 0};
  GetFilterMargin(margin, call->scale);
  tavRect& n = call->needed;
  // For x = 10, w = 100, a margin of 20 and an image 115 wide, x becomes -10 and w 140; cutting
  // the left gives 0 and 130, and cutting the right gives 115.
  n = call->requested;
  n.x -= margin[0];
  n.w += 2 * margin[0];
  n.y -= margin[1];
  n.h += 2 * margin[1];
  // The left edge goes first, because the right-edge test needs the corrected x and w.
  if (n.x < 0) {
    n.w += n.x;
    n.x = 0;
  }
  if (n.x + n.w > call->imageWidth) n.w = call->imageWidth - n.x;
  if (n.y < 0) {
    n.h += n.y;
    n.y = 0;
  }
  if (n.y + n.h > call->imageHeight) n.h = call->imageHeight - n.y;
  return 0;
}

int ipmLUFilter::GetUIDescription(IPM_CALL_GETUIDESCRIPTION* call) {
  GetUIDescriptionXML(&call->text);
  return 0;
}

// The four read-outs give the shares of the mean histogram in the four quarters of the tonal
// range, brightest first: red 192..255, green 128..191, orange 64..127, blue 0..63.
int ipmLUFilter::PostFilter(IPM_CALL_POSTFILTER* call) {
  if (!histogramFlag) return 0;
  _tavHistogram* histogram = m_host.imageGetHistogram(call->dst);
  // Without a histogram the read-outs keep their previous texts.
  if (histogram == nullptr) return 0;
  if (histogram->channels >= 4 && histogram->bins >= 256) {
    double total = 0.0;
    double quarter[4] = {0.0, 0.0, 0.0, 0.0};
    for (int i = 0; i < 256; ++i) {
      const double mean = (histogram->channel[1][i] + histogram->channel[2][i] + histogram->channel[3][i]) / 3.0;
      // Channel 0 is overwritten with the mean of the other three, so the published histogram
      // carries it too.
      histogram->channel[0][i] = mean;
      total += mean;
      // Bin 200 gives 3 - 3 = 0, the red quarter; bin 10 gives 3 - 0 = 3, the blue one.
      quarter[3 - i / 64] += mean;
    }
    char* texts[4] = {m_redIntegral, m_greenIntegral, m_orangeIntegral, m_blueIntegral};
    for (int k = 0; k < 4; ++k) {
      // An empty histogram would divide by zero, so it shows 0.0% in each read-out.
      FormatPercent(total > 0.0 ? 100.0 * quarter[k] / total : 0.0, texts[k]);
      m_host.setStringParameter(kReadOutNames[k], texts[k]);
    }
    m_host.setHistogramParameter("AdvancedHistogram", histogram);
  }
  // The histogram is released even when its size was unsuitable, and only after it has been
  // published.
  if (histogram->procs != nullptr && histogram->procs->release != nullptr) histogram->procs->release(histogram);
  return 0;
}

int ipmLUFilter::UpdateParameter(IPM_CALL_UPDATEPARAMETER* call) {
  if (call->name != nullptr && std::strcmp(call->name, "Reset") == 0) GetDefaultParameters();
  return 0;
}

int ipmLUFilter::IsParameterEnabled(IPM_CALL_ISPARAMETERENABLED* call) {
  call->enabled = true;
  if (call->name != nullptr) {
    for (const char* name : kReadOutNames) {
      // The read-outs are results written by PostFilter, so they are reported as disabled.
      if (std::strcmp(call->name, name) == 0) call->enabled = false;
    }
  }
  return 0;
}

void ipmLUFilter::MirrorParameter(const IPM_CALL_UPDATEPARAMETER* call, const char* nameA, const char* nameB) {
  if (call->name == nullptr || call->newValue == nullptr) return;
  // Both parameters must be integers, since the new value is read as an int32.
  const int value = *static_cast<const int32_t*>(call->newValue);
  if (std::strcmp(call->name, nameA) == 0) {
    m_host.setIntParameter(nameB, value);
  } else if (std::strcmp(call->name, nameB) == 0) {
    m_host.setIntParameter(nameA, value);
  }
}

const _tavBitmapHandle* ipmLUFilter::GetBitmapHandle(int id) {
  const _tavBitmapHandle* table = tavEmbeddedBitmaps();
  // An entry without bitmap data ends the table.
  for (const _tavBitmapHandle* e = table; e->bmpData != nullptr; ++e) {
    if (e->id == id) return e;
  }
  return nullptr;
}

// Nothing needs freeing, as GetBitmapHandle returns pointers into the embedded table.
void ipmLUFilter::ReleaseBitmapHandle(const _tavBitmapHandle*) {}
