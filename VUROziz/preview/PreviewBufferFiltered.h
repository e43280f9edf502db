// The preview buffer that holds a filter's result: a source buffer run through a filter object
// with its per-scale data. It does no image processing itself.
#ifndef TAV_PREVIEW_BUFFER_FILTERED_H
#define TAV_PREVIEW_BUFFER_FILTERED_H

#include "PreviewBuffer.h"

class FilterData;
class FilterObjectPreview;

class PreviewBufferFiltered : public PreviewBuffer {
  wxDECLARE_DYNAMIC_CLASS(PreviewBufferFiltered);

 public:
  PreviewBufferFiltered();
  // Registers itself as a user (without a link) of source when there is one.
  PreviewBufferFiltered(const wxRect& rect, int scale, int planeLayout, int imageMode, const wxRect& filterRect,
                        PreviewBuffer* source, FilterObjectPreview* filterObject, FilterData* filterData,
                        const wxSize& imageSize);
  ~PreviewBufferFiltered() override;

  void Preprocess() override;
  bool Fill() override;
  void Prepare() override;
  void UpdateCost() override;

  wxRect GetFilterRect() const { return m_filterRect; }
  PreviewBuffer* GetSourceBuffer() const { return m_source; }
  FilterObjectPreview* GetFilterObject() const { return m_filterObject; }
  FilterData* GetFilterData() const { return m_filterData; }
  wxSize GetImageSize() const { return m_imageSize; }

 private:
  wxRect m_filterRect;
  PreviewBuffer* m_source = nullptr;              // not owned; must outlive this buffer
  FilterObjectPreview* m_filterObject = nullptr;  // not owned
  FilterData* m_filterData = nullptr;             // not owned
  wxSize m_imageSize;
};

#endif  // TAV_PREVIEW_BUFFER_FILTERED_H
