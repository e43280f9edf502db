// The whole-image preview pipeline of one chosen filter.
#include "PreviewImageSource.h"

#include "FilterGeometry.h"
#include "FilterObject.h"
#include "FilterThreadManager.h"

namespace {
wxRect ToWx(const tavRect& r) { return wxRect(r.x, r.y, r.w, r.h); }
tavRect ToTav(const wxRect& r) { return tavRect{r.x, r.y, r.width, r.height}; }
}  // namespace

// Fills the source and the mask before anything filtered is made, because the filtered buffers
// take the source as input. A null record gives an empty rectangle and mode 0.
PreviewImageSource::PreviewImageSource(FilterRecord* record, ColourConverter* converter,
                                       FilterObjectPreview* filterObject, int scale, FilterThreadManager* manager,
                                       bool secondFiltered)
    : m_filterObject(filterObject), m_record(record), m_manager(manager), m_scale(scale), m_converter(converter) {
  m_imageRect = record ? ToWx(GetHostFilterRect(record)) : wxRect(0, 0, 0, 0);
  const int hostMode = record ? record->imageMode : 0;
  wxRect sourceRect = m_imageRect;
  int layout = 0;
  if (m_filterObject) {
    const tavRect image = ToTav(m_imageRect);
    // The filter decides which source rectangle it needs for the image; source and mask both use
    // that one.
    sourceRect = ToWx(m_filterObject->GetPreviewSourceRect(&image, scale));
    layout = m_filterObject->ChoosePlaneLayout(layout);
  }
  m_source = new PreviewBufferPS(sourceRect, scale, layout, hostMode, record, true);
  if (m_converter) m_source->EnableDisplayCopy(m_converter);
  m_mask = new PreviewBufferPS(sourceRect, scale, record, true);

  m_source->StartUpdate();
  m_source->Recompute();
  m_source->UpdateDisplayCopy();
  m_mask->StartUpdate();
  m_mask->Recompute();
  // Without a filter the filtered buffers and filter data stay null, which Invalidate and the
  // destructor allow for.
  if (!m_filterObject) return;

  // The source is switched to a mode the filter supports before Preprocess and the filtered
  // buffers see it.
  if (!m_filterObject->SupportsImageMode(hostMode))
    m_source->SetConversionMode(m_filterObject->GetImageMode(), m_converter);
  m_filterObject->Preprocess(m_source, 0);
  m_filterData = m_filterObject->CreateFilterData(scale);
  const tavRect image = ToTav(m_imageRect), source = ToTav(sourceRect);
  m_filtered = m_filterObject->CreatePreviewBuffer(&image, scale, hostMode, &source, m_source, m_filterData,
                                                   m_converter);
  if (m_filtered) {
    if (m_converter) m_filtered->EnableDisplayCopy(m_converter);
    m_filtered->StartUpdate();
    m_filtered->Recompute();
    m_filtered->CommitConversion();
    m_filtered->UpdateDisplayCopy();
  }
  // The second buffer shares the source and filter data with the first, so neither may be deleted
  // while either buffer still needs it.
  if (secondFiltered) {
    m_secondFiltered = m_filterObject->CreatePreviewBuffer(&image, scale, hostMode, &source, m_source, m_filterData,
                                                           m_converter);
    if (m_secondFiltered) {
      m_secondFiltered->SetSecondary(true);
      m_secondFiltered->StartUpdate();
      m_secondFiltered->Recompute();
    }
  }
}

PreviewImageSource::~PreviewImageSource() {
  // The links of all four buffers are notified before the first deletion, so no user is told after
  // a related buffer has gone.
  for (PreviewBuffer* b : {static_cast<PreviewBuffer*>(m_filtered), static_cast<PreviewBuffer*>(m_secondFiltered),
                           static_cast<PreviewBuffer*>(m_source), static_cast<PreviewBuffer*>(m_mask)})
    if (b) b->NotifyLinks(1);
  bool deferred = false;
  // Filtered buffers before their source: each lets go of the source as it is deleted.
  for (PreviewBuffer* b : {static_cast<PreviewBuffer*>(m_filtered), static_cast<PreviewBuffer*>(m_secondFiltered),
                           static_cast<PreviewBuffer*>(m_source)}) {
    if (!b) continue;
    // A refused release means the manager keeps the buffer for a running job, so it must not be
    // deleted here. The filter data then goes to the manager too, to outlive that job. Without a
    // manager everything is deleted at once.
    if (!m_manager || m_manager->ReleaseBuffer(b))
      delete b;
    else
      deferred = true;
  }
  delete m_mask;
  if (deferred && m_manager)
    m_manager->DeleteAfterJob(m_filterData);
  else
    delete m_filterData;
}

// Source and mask do not depend on the parameters and stay as they are.
void PreviewImageSource::Invalidate() {
  if (m_filtered) m_filtered->Update(false);
  if (m_secondFiltered) m_secondFiltered->Update(false);
}
