// Filter objects: what the preview pipeline, the main dialog and the final render hold instead of
// a filter. A filter object describes one filter run (image, rectangle, image mode, pixel layout,
// parameter store) and filters pixel blocks and preview buffers on request.
//
// The preview's buffers reach the filter objects as PreviewBuffer (host pixels) and
// PreviewBufferFiltered (results); CreatePreviewBuffer makes the latter.
#ifndef TAV_FILTER_OBJECT_H
#define TAV_FILTER_OBJECT_H

#include <cstdint>

#include <wx/object.h>

#include "tavImage.h"

class ColourConverter;
class DynamicParametersCommon;
class FilterData;
class FilterObjectPreview;
class PreviewBuffer;
class PreviewBufferFiltered;

// The preview sampling factor for which a preview asked its filter object for data.
class FilterData : public wxObject {
  wxDECLARE_DYNAMIC_CLASS(FilterData);

 public:
  explicit FilterData(int32_t scale = 1) : m_scale(scale) {}
  int32_t GetScale() const { return m_scale; }

 private:
  int32_t m_scale;
};

class FilterObject : public wxObject {
  wxDECLARE_ABSTRACT_CLASS(FilterObject);

 public:
  // A rect of four -1 stands for the whole image.
  FilterObject(DynamicParametersCommon* parameters, const tavSize* imageSize, const tavRect* rect, int32_t imageMode);
  ~FilterObject() override;

  virtual int32_t SetImageMode(int32_t mode);
  virtual int32_t CheckPlaneLayout(int32_t layout);
  virtual int32_t AdjustScale(int32_t scale);
  virtual tavRect GetSourceRect(const tavRect* request, int32_t factor);
  virtual int32_t ChoosePlaneLayout(int32_t proposed);
  virtual bool AcceptsPlaneLayout(int32_t layout);
  virtual int32_t Reserved1();
  virtual bool KeepsPreviewScale();
  virtual bool SupportsImageMode(int32_t mode);
  virtual int32_t SelectWorkingMode(int32_t hostMode);
  // One block of planar pixels; rectangles in image coordinates at the block's scale.
  virtual int32_t FilterBlock(int32_t factor, const tavRect* srcRect, int32_t srcColumnStep, int32_t srcRowStride,
                              int32_t srcPlaneDistance, void* srcData, const tavRect* dstRect, int32_t dstColumnStep,
                              int32_t dstRowStride, int32_t dstPlaneDistance, void* dstData, FilterData* data) = 0;
  virtual FilterData* CreateFilterData(int32_t scale);
  virtual void NotifyBuffer(FilterData* data, PreviewBufferFiltered* buffer);
  virtual void Reserved2();

  int32_t GetImageMode() const { return m_imageMode; }
  tavSize GetImageSize() const { return m_imageSize; }
  tavRect GetRect() const { return m_filterRect; }
  int32_t GetChannels() const { return m_channels; }
  int32_t GetBytesPerChannel() const { return m_bytesPerChannel; }
  int32_t GetColourModel() const { return m_colourModel; }
  int32_t GetPlaneLayout() const { return m_planeLayout; }
  DynamicParametersCommon* GetParameters() const { return m_parameters; }
  void SetImageSize(const tavSize* size) { m_imageSize = *size; }
  void SetRect(const tavRect* rect) { m_filterRect = *rect; }
  void SetParameters(DynamicParametersCommon* parameters) { m_parameters = parameters; }

 protected:
  DynamicParametersCommon* m_parameters;  // not owned
  tavSize m_imageSize;
  tavRect m_filterRect;
  int32_t m_imageMode = -1;
  int32_t m_bytesPerChannel = 1;
  int32_t m_channels = 1;
  int32_t m_planeLayout = 0;  // 0 interleaved, 5 one plane per channel
  int32_t m_colourModel = 0;  // 0 RGB, 1 CMYK, 2 grey, 3 Lab
};

class FilterObjectPreview : public FilterObject {
  wxDECLARE_ABSTRACT_CLASS(FilterObjectPreview);

 public:
  FilterObjectPreview(DynamicParametersCommon* parameters, const tavSize* imageSize, const tavRect* rect,
                      int32_t imageMode)
      : FilterObject(parameters, imageSize, rect, imageMode) {}

  virtual int32_t FilterBuffer(PreviewBufferFiltered* dst, FilterData* data) = 0;
  // Writes (null, 1, 0, false) through the pointers that are not null.
  virtual int32_t GetPreprocessInfo(int32_t previewScale, int32_t, tavRect** regions, int32_t* scale,
                                    int32_t* count, bool* blockwise);
  virtual int32_t PreprocessRegions(PreviewBuffer** buffers, int32_t count, int32_t, int32_t);
  virtual int32_t Preprocess(PreviewBuffer* source, int32_t);
  virtual int32_t PreprocessBlock(PreviewBuffer* block, int32_t, int32_t blockCount, int32_t blockIndex,
                                  bool* carryOn);
  virtual int32_t PostprocessBuffer(PreviewBufferFiltered* buffer);
  // A buffer for this object's result over imageRect (image pixels), computed from source over
  // sourceRect; owned by the caller. In a host mode other than this object's working mode it
  // carries a second representation in the working mode, converted through converter.
  virtual PreviewBufferFiltered* CreatePreviewBuffer(const tavRect* imageRect, int32_t scale, int32_t imageMode,
                                                     const tavRect* sourceRect, PreviewBuffer* source,
                                                     FilterData* data, ColourConverter* converter);
  virtual int32_t EstimateCost(FilterData* data) = 0;
  // The source a preview buffer over request needs for as long as it lives: GetSourceRect for the
  // parameters as they are now, grown by what any later parameter change may make the object read.
  virtual tavRect GetPreviewSourceRect(const tavRect* request, int32_t factor);

 protected:
  // Gives a buffer made for imageMode its second representation in this object's working mode.
  void SetWorkingRepresentation(PreviewBufferFiltered* buffer, int32_t imageMode, ColourConverter* converter);
};

#endif  // TAV_FILTER_OBJECT_H
