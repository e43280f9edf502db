// Conversions of pixel rows between colour models: 0 RGB, 1 CMYK, 2 grey, 3 Lab. Samples are
// 1 byte (0..255) or 2 bytes (the host's 0..32768); strides are in bytes, the plane step is the
// distance between two channels of one pixel.
#ifndef TAV_COLOUR_CONVERTER_H
#define TAV_COLOUR_CONVERTER_H

#include <cstdint>

#include <wx/gdicmn.h>

#include "pl/filter_abi.h"

class ColourConverter {
 public:
  virtual ~ColourConverter() = default;
  // To 8-bit monitor RGB, 3 bytes a pixel, rows back to back.
  virtual void ConvertRows(const wxSize& size, int sourceModel, int sourceSampleBytes, int sourceColumnStride,
                           int sourceRowStride, int sourcePlaneStep, const void* source, uint8_t* destination) = 0;
  // To 8-bit interleaved RGB: column stride 3, row stride width x 3, plane step 1.
  virtual void ConvertToDisplay(const wxSize& size, int sourceModel, int sourceSampleBytes, int sourceColumnStride,
                                int sourceRowStride, int sourcePlaneStep, const void* source,
                                uint8_t* destination) = 0;
  virtual void ConvertToRGB(const wxSize& size, int sourceModel, int sourceSampleBytes, int sourceColumnStride,
                            int sourceRowStride, int sourcePlaneStep, const void* source, int destinationSampleBytes,
                            int destinationColumnStride, int destinationRowStride, int destinationPlaneStep,
                            void* destination) = 0;
  virtual void ConvertFromRGB(const wxSize& size, int destinationModel, int sourceSampleBytes, int sourceColumnStride,
                              int sourceRowStride, int sourcePlaneStep, const void* source,
                              int destinationSampleBytes, int destinationColumnStride, int destinationRowStride,
                              int destinationPlaneStep, void* destination) = 0;
};

// Every conversion through the host's colour-space suite, acquired and released in each call.
// Without a record, basic suite or colour-space suite a call leaves the destination untouched.
class ColourConverterPS : public ColourConverter {
 public:
  explicit ColourConverterPS(FilterRecord* record) : m_record(record) {}

  void ConvertRows(const wxSize& size, int sourceModel, int sourceSampleBytes, int sourceColumnStride,
                   int sourceRowStride, int sourcePlaneStep, const void* source, uint8_t* destination) override;
  void ConvertToDisplay(const wxSize& size, int sourceModel, int sourceSampleBytes, int sourceColumnStride,
                        int sourceRowStride, int sourcePlaneStep, const void* source, uint8_t* destination) override;
  void ConvertToRGB(const wxSize& size, int sourceModel, int sourceSampleBytes, int sourceColumnStride,
                    int sourceRowStride, int sourcePlaneStep, const void* source, int destinationSampleBytes,
                    int destinationColumnStride, int destinationRowStride, int destinationPlaneStep,
                    void* destination) override;
  void ConvertFromRGB(const wxSize& size, int destinationModel, int sourceSampleBytes, int sourceColumnStride,
                      int sourceRowStride, int sourcePlaneStep, const void* source, int destinationSampleBytes,
                      int destinationColumnStride, int destinationRowStride, int destinationPlaneStep,
                      void* destination) override;

  struct Steps {
    int sampleBytes, columnStride, rowStride, planeStep;
  };
  void Convert(const wxSize& size, int sourceModel, const Steps& source, const void* sourcePixels,
               int destinationModel, const Steps& destination, void* destinationPixels);

 private:
  FilterRecord* m_record;  // not owned
};

#endif  // TAV_COLOUR_CONVERTER_H
