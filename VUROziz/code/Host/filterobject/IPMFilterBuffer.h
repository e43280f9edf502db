// The result buffers and the filter data of a filter instance's filter object.
//
// IPMFilterBuffer keeps, beside its pixels, the filter's own output and the control-point mask of
// its last fill with the generations of the filter object at which each was made, so that a
// control-point change re-blends without the filter and a parameter change keeps the mask. It
// also draws its mask for the preview's mask display modes.
#ifndef TAV_IPM_FILTER_BUFFER_H
#define TAV_IPM_FILTER_BUFFER_H

#include <cstdint>

#include <wx/image.h>

#include "FilterObject.h"
#include "PreviewBufferFiltered.h"

// Filter data of IPMFilterObject; its class tells the filter object that a buffer may take the
// cached path.
class IPMFilterData : public FilterData {
  wxDECLARE_DYNAMIC_CLASS(IPMFilterData);

 public:
  explicit IPMFilterData(int32_t scale = 1) : FilterData(scale) {}
};

// A filtered preview buffer that also keeps the filter's output and mask.
class IPMFilterBuffer : public PreviewBufferFiltered {
 public:
  IPMFilterBuffer() = default;
  IPMFilterBuffer(const wxRect& rect, int scale, int planeLayout, int imageMode, const wxRect& filterRect,
                  PreviewBuffer* source, FilterObjectPreview* filterObject, FilterData* filterData,
                  const wxSize& imageSize)
      : PreviewBufferFiltered(rect, scale, planeLayout, imageMode, filterRect, source, filterObject, filterData,
                              imageSize) {}
  ~IPMFilterBuffer() override;  // frees the mask and the filtered image
  IPMFilterBuffer(const IPMFilterBuffer&) = delete;
  IPMFilterBuffer& operator=(const IPMFilterBuffer&) = delete;

  // Draws the part of the buffer under area (image pixels). Modes 15 to 17 draw mask plane 0 to 2
  // in grey and nothing else; 18 to 20 draw the buffer as mode 0 with that plane as a red overlay;
  // every other mode, or a filter object that is not a FilterObjectPreview, draws as the buffer.
  void Render(wxImage* destination, const wxRect* area, int zoom, int targetScale, int displayMode) override;

  _tavImage* GetMask() const { return m_mask; }
  _tavImage* GetFiltered() const { return m_filtered; }
  uint64_t GetControlPointGeneration() const { return m_controlPointGeneration; }
  uint64_t GetFilterGeneration() const { return m_filterGeneration; }

 private:
  friend class IPMFilterObject;
  void DrawMaskPlane(wxImage& destination, const tavRect& rect, int32_t zoom, int32_t displayScale, int32_t plane,
                     bool redOverlay);

  _tavImage* m_mask = nullptr;      // one plane over the buffer's rectangle at its factor; owned
  _tavImage* m_filtered = nullptr;  // the filter's output before the blend; owned
  uint64_t m_controlPointGeneration = 0;
  uint64_t m_filterGeneration = 0;
};

#endif  // TAV_IPM_FILTER_BUFFER_H
