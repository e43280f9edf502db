// The colour converter over the host's colour-space suite.
#include "ColourConverter.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "HostSamples.h"
#include "pl/colorspace_abi.h"

namespace {

// Colour model -> the suite's space code and channel count; false for models outside 0..3.
bool SpaceOf(int model, int16_t* space, int* channels) {
  // On false neither output is written, so callers must return before reading them.
  switch (model) {
    case 0: *space = kPlColorSpaceRGB; *channels = 3; return true;
    case 1: *space = kPlColorSpaceCMYK; *channels = 4; return true;
    case 2: *space = kPlColorSpaceGrey; *channels = 1; return true;
    case 3: *space = kPlColorSpaceLab; *channels = 3; return true;
    default: return false;
  }
}

// The suite for the length of one conversion; null when the host offers none.
class SuiteLease {
 public:
  // A null record, a missing basic suite, a missing acquire function or a failed acquire all end
  // the same way: m_suite stays null, get() returns null and the destructor has nothing to
  // release.
  explicit SuiteLease(FilterRecord* record) : m_basic(record ? record->sSPBasic : nullptr) {
    if (!m_basic || !m_basic->AcquireSuite) return;
    const void* suite = nullptr;
    if (m_basic->AcquireSuite(kColorSpaceSuiteName, kColorSpaceSuiteVersion, &suite) != 0 || !suite) return;
    m_suite = static_cast<const ColorSpaceSuite*>(suite);
  }
  // Hands back only what was acquired, under the same name and version, on whichever path the
  // conversion leaves its scope.
  ~SuiteLease() {
    if (m_suite && m_basic->ReleaseSuite) m_basic->ReleaseSuite(kColorSpaceSuiteName, kColorSpaceSuiteVersion);
  }
  // A copy would release the same acquisition a second time.
  SuiteLease(const SuiteLease&) = delete;
  SuiteLease& operator=(const SuiteLease&) = delete;
  const ColorSpaceSuite* get() const { return m_suite; }

 private:
  BasicSuite* m_basic;
  const ColorSpaceSuite* m_suite = nullptr;
};

// The suite counts pixels in 16 bits: longer rows go in pieces.
constexpr int kMaxRecords = 32767;

}  // namespace

// Cuts each row into pieces, packs a piece into records of four slots per pixel, lets the suite
// convert them in place, then unpacks them with the destination's own strides. Channels sit at the
// right end of a record: grey in slot 3, RGB and Lab in slots 1 to 3, CMYK in 0 to 3.
void ColourConverterPS::Convert(const wxSize& size, int sourceModel, const Steps& src, const void* sourcePixels,
                                int destinationModel, const Steps& dst, void* destinationPixels) {
  if (!sourcePixels || !destinationPixels || !m_record || !m_record->sSPBasic) return;
  int16_t srcSpace, dstSpace;
  int srcChannels, dstChannels;
  if (!SpaceOf(sourceModel, &srcSpace, &srcChannels) || !SpaceOf(destinationModel, &dstSpace, &dstChannels)) return;
  // Must come before the buffer is sized: a negative width would become a huge size_t.
  if (size.x <= 0 || size.y <= 0) return;
  const SuiteLease lease(m_record);
  const ColorSpaceSuite* suite = lease.get();
  if (!suite) return;  // no suite: the destination keeps its pixels
  const uint8_t* in = static_cast<const uint8_t*>(sourcePixels);
  uint8_t* out = static_cast<uint8_t*>(destinationPixels);
  // A row of 70000 pixels goes as 32767, 32767 and 4466.
  const int width = std::min(size.x, kMaxRecords);
  // One 2-byte side is enough to choose the 16-bit path, so its samples aren't cut to 8 bits
  // before the conversion.
  const bool eight = src.sampleBytes == 1 && dst.sampleBytes == 1;
  std::vector<uint8_t> records(size_t(width) * 4 * (eight ? 1 : 2));
  for (int y = 0; y < size.y; ++y) {
    for (int x0 = 0; x0 < size.x; x0 += width) {
      const int n = std::min(width, size.x - x0);
      // The last piece left its results here, and slots to the left of the source's channels are
      // not written below, so they have to be zeroed again.
      std::fill(records.begin(), records.end(), 0);
      for (int i = 0; i < n; ++i) {
        // The offsets are computed in 64 bits because row times stride can pass the range of int
        // in a large image.
        const uint8_t* s = in + int64_t(y) * src.rowStride + int64_t(x0 + i) * src.columnStride;
        for (int k = 0; k < srcChannels; ++k) {
          uint32_t v = HostSamples::LoadSample(s + int64_t(k) * src.planeStep, src.sampleBytes);
          const int c = 4 - srcChannels + k;
          if (eight) {
            records[size_t(i) * 4 + size_t(c)] = uint8_t(v);
          } else {
            // Scales 0..255 to 0..32768, dropping the fraction: 128 becomes 16448 and 255 becomes
            // 32768.
            if (src.sampleBytes == 1) v = uint32_t(double(v) * 128.50196078431372);
            const uint16_t w = uint16_t(v);
            std::memcpy(&records[(size_t(i) * 4 + size_t(c)) * 2], &w, 2);
          }
        }
      }
      // The cast to int16_t keeps the count intact because n never exceeds kMaxRecords.
      if (eight)
        suite->Convert8(srcSpace, dstSpace, reinterpret_cast<uint8_t(*)[4]>(records.data()), int16_t(n));
      else
        suite->Convert16(srcSpace, dstSpace, reinterpret_cast<uint16_t(*)[4]>(records.data()), int16_t(n));
      for (int i = 0; i < n; ++i) {
        uint8_t* d = out + int64_t(y) * dst.rowStride + int64_t(x0 + i) * dst.columnStride;
        for (int k = 0; k < dstChannels; ++k) {
          // Aligned by the destination's channel count, which may differ from the source's: CMYK
          // read into slots 0 to 3 comes back as RGB from slots 1 to 3.
          const int c = 4 - dstChannels + k;
          uint32_t v;
          if (eight) {
            v = records[size_t(i) * 4 + size_t(c)];
          } else {
            uint16_t w;
            std::memcpy(&w, &records[(size_t(i) * 4 + size_t(c)) * 2], 2);
            // Back to 0..255 with truncation: 32768 gives 255, 16384 gives 127. A 2-byte
            // destination takes the value as it is.
            v = dst.sampleBytes == 1 ? uint32_t(w) * 255 / 32768 : w;
          }
          HostSamples::StoreSample(d + int64_t(k) * dst.planeStep, dst.sampleBytes, v);
        }
      }
    }
  }
}

// Works in 8 bits throughout, whatever the source depth, since the records passed to the monitor
// conversion have byte slots.
void ColourConverterPS::ConvertRows(const wxSize& size, int sourceModel, int sourceSampleBytes,
                                    int sourceColumnStride, int sourceRowStride, int sourcePlaneStep,
                                    const void* source, uint8_t* destination) {
  if (!source || !destination || !m_record || !m_record->sSPBasic) return;
  int16_t space;
  int channels;
  if (!SpaceOf(sourceModel, &space, &channels) || size.x <= 0 || size.y <= 0) return;
  const SuiteLease lease(m_record);
  const ColorSpaceSuite* suite = lease.get();
  if (!suite) return;
  const uint8_t* in = static_cast<const uint8_t*>(source);
  const int width = std::min(size.x, kMaxRecords);
  // Unlike Convert, the suite call here reads one buffer and writes another.
  std::vector<uint8_t> records(size_t(width) * 4), result(size_t(width) * 4);
  for (int y = 0; y < size.y; ++y) {
    for (int x0 = 0; x0 < size.x; x0 += width) {
      const int n = std::min(width, size.x - x0);
      std::fill(records.begin(), records.end(), 0);
      for (int i = 0; i < n; ++i) {
        const uint8_t* s = in + int64_t(y) * sourceRowStride + int64_t(x0 + i) * sourceColumnStride;
        for (int k = 0; k < channels; ++k) {
          uint32_t v = HostSamples::LoadSample(s + int64_t(k) * sourcePlaneStep, sourceSampleBytes);
          // Reduced before packing, as a slot holds one byte: 16384 becomes 127.
          if (sourceSampleBytes == 2) v = v * 255 / 32768;
          records[size_t(i) * 4 + size_t(4 - channels + k)] = uint8_t(v);
        }
      }
      suite->ConvertToMonitorRGB(space, reinterpret_cast<const uint8_t(*)[4]>(records.data()),
                                 reinterpret_cast<uint8_t(*)[4]>(result.data()), int16_t(n));
      // Rows are packed by the full width, not the piece: in a 70000-pixel row the second piece
      // starts 98301 bytes in.
      uint8_t* d = destination + (int64_t(y) * size.x + x0) * 3;
      // Slot 0 of each result is skipped; the three colour bytes are in slots 1 to 3.
      for (int i = 0; i < n; ++i)
        for (int k = 0; k < 3; ++k) d[i * 3 + k] = result[size_t(i) * 4 + size_t(k) + 1];
    }
  }
}

// Goes through Convert to model 0, not through the monitor conversion that ConvertRows uses, so
// the two can give different colours for the same source.
void ColourConverterPS::ConvertToDisplay(const wxSize& size, int sourceModel, int sourceSampleBytes,
                                         int sourceColumnStride, int sourceRowStride, int sourcePlaneStep,
                                         const void* source, uint8_t* destination) {
  Convert(size, sourceModel, Steps{sourceSampleBytes, sourceColumnStride, sourceRowStride, sourcePlaneStep}, source,
          0, Steps{1, 3, size.x * 3, 1}, destination);
}

// The caller sets the output layout: interleaved 2-byte RGB, for example, has column stride 6 and
// plane step 2, while separate planes need a plane step of one whole plane.
void ColourConverterPS::ConvertToRGB(const wxSize& size, int sourceModel, int sourceSampleBytes,
                                     int sourceColumnStride, int sourceRowStride, int sourcePlaneStep,
                                     const void* source, int destinationSampleBytes, int destinationColumnStride,
                                     int destinationRowStride, int destinationPlaneStep, void* destination) {
  Convert(size, sourceModel, Steps{sourceSampleBytes, sourceColumnStride, sourceRowStride, sourcePlaneStep}, source,
          0, Steps{destinationSampleBytes, destinationColumnStride, destinationRowStride, destinationPlaneStep},
          destination);
}

// Here the model argument describes the destination; the source is fixed as model 0 and must have
// three channels reachable by the plane step.
void ColourConverterPS::ConvertFromRGB(const wxSize& size, int destinationModel, int sourceSampleBytes,
                                       int sourceColumnStride, int sourceRowStride, int sourcePlaneStep,
                                       const void* source, int destinationSampleBytes, int destinationColumnStride,
                                       int destinationRowStride, int destinationPlaneStep, void* destination) {
  Convert(size, 0, Steps{sourceSampleBytes, sourceColumnStride, sourceRowStride, sourcePlaneStep}, source,
          destinationModel,
          Steps{destinationSampleBytes, destinationColumnStride, destinationRowStride, destinationPlaneStep},
          destination);
}
