// The whole-image half of the live preview of the chosen filter: at one reduced scale, a copy of
// the host image under the filter rectangle, the host's mask of it, and that image filtered with
// the current parameters. Built and first filled synchronously on the GUI thread.
#ifndef TAV_PREVIEW_IMAGE_SOURCE_H
#define TAV_PREVIEW_IMAGE_SOURCE_H

#include <wx/gdicmn.h>

#include "PreviewBufferFiltered.h"
#include "PreviewBufferPS.h"

class ColourConverter;
class FilterData;
class FilterObjectPreview;
class FilterThreadManager;

class PreviewImageSource {
 public:
  PreviewImageSource(FilterRecord* record, ColourConverter* converter, FilterObjectPreview* filterObject, int scale,
                     FilterThreadManager* manager, bool secondFiltered);
  // Lets the buffers' users go and deletes the buffers, handing what a running job still uses to
  // the manager.
  ~PreviewImageSource();
  PreviewImageSource(const PreviewImageSource&) = delete;
  PreviewImageSource& operator=(const PreviewImageSource&) = delete;

  void SetThreadManager(FilterThreadManager* manager) { m_manager = manager; }
  PreviewBufferFiltered* GetFilteredBuffer() const { return m_filtered; }
  PreviewBufferFiltered* GetSecondFilteredBuffer() const { return m_secondFiltered; }
  PreviewBufferPS* GetSourceBuffer() const { return m_source; }
  PreviewBufferPS* GetMaskBuffer() const { return m_mask; }
  wxRect GetImageRect() const { return m_imageRect; }
  int GetScale() const { return m_scale; }
  // After every parameter change: the filtered buffers become outdated (still displayable).
  void Invalidate();

 private:
  wxRect m_imageRect;
  FilterObjectPreview* m_filterObject;  // not owned
  FilterRecord* m_record;               // not owned
  PreviewBufferFiltered* m_filtered = nullptr;
  PreviewBufferFiltered* m_secondFiltered = nullptr;
  PreviewBufferPS* m_source = nullptr;
  PreviewBufferPS* m_mask = nullptr;
  FilterData* m_filterData = nullptr;
  FilterThreadManager* m_manager;  // not owned
  int m_scale;
  ColourConverter* m_converter;  // not owned
};

#endif  // TAV_PREVIEW_IMAGE_SOURCE_H
