// Filtered preview buffers: each operation is forwarded to the filter object when one is set.
#include "PreviewBufferFiltered.h"

#include "FilterObject.h"

wxIMPLEMENT_DYNAMIC_CLASS(PreviewBufferFiltered, PreviewBuffer);

PreviewBufferFiltered::PreviewBufferFiltered() : m_filterRect(0, 0, 0, 0), m_imageSize(0, 0) {}

PreviewBufferFiltered::PreviewBufferFiltered(const wxRect& rect, int scale, int planeLayout, int imageMode,
                                             const wxRect& filterRect, PreviewBuffer* source,
                                             FilterObjectPreview* filterObject, FilterData* filterData,
                                             const wxSize& imageSize)
    : PreviewBuffer(rect, scale, planeLayout, imageMode),
      m_filterRect(filterRect),
      m_source(source),
      m_filterObject(filterObject),
      m_filterData(filterData),
      m_imageSize(imageSize) {
  if (m_source) m_source->AddUser(nullptr);
}

PreviewBufferFiltered::~PreviewBufferFiltered() {
  if (m_source) m_source->RemoveUser(nullptr);
}

void PreviewBufferFiltered::Preprocess() {
  if (m_filterObject) m_filterObject->Preprocess(m_source, 0);
}

bool PreviewBufferFiltered::Fill() {
  if (!HasStorage()) AllocateStorage();
  if (!HasStorage()) return false;
  // A filter that fails leaves the buffer invalid: its old pixels must not pass for the result.
  return !m_filterObject || m_filterObject->FilterBuffer(this, m_filterData) == 0;
}

void PreviewBufferFiltered::Prepare() {
  if (m_filterObject) m_filterObject->NotifyBuffer(m_filterData, this);
}

void PreviewBufferFiltered::UpdateCost() {
  if (m_filterObject) SetCost(m_filterObject->EstimateCost(m_filterData));
}
