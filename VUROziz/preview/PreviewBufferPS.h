// The preview buffer filled from the host image through the filter record: the image's own
// channels (plain variant) or one 8-bit mask channel (the layer's transparency, else the
// selection, all 255 without one).
//
// Every host read, from any buffer and thread, holds the process-wide HostAccessMutex, which is
// only ever tried: a read that finds it taken fails at once and is repeated by whoever asked.
#ifndef TAV_PREVIEW_BUFFER_PS_H
#define TAV_PREVIEW_BUFFER_PS_H

#include <wx/thread.h>

#include "PreviewBuffer.h"
#include "pl/filter_abi.h"

wxMutex& HostAccessMutex();

class PreviewBufferPS : public PreviewBuffer {
  wxDECLARE_DYNAMIC_CLASS(PreviewBufferPS);

 public:
  PreviewBufferPS();
  // Plain variant.
  PreviewBufferPS(const wxRect& rect, int scale, int planeLayout, int imageMode, FilterRecord* record,
                  bool averageOwn);
  // Mask variant: grey 8-bit, layout 0. The mask's source is decided here from the record.
  PreviewBufferPS(const wxRect& rect, int scale, FilterRecord* record, bool averageOwn);

  bool Fill() override;
  void Prepare() override {}
  void UpdateCost() override { SetCost(1); }

  bool IsMask() const { return m_mask; }
  bool IsMaskFromTransparency() const { return m_maskFromTransparency; }

 private:
  // Each returns false when the host reports an error for one of its reads.
  bool ReadHost(bool layouts);
  bool FillDirect();
  bool FillMask();
  bool FillTiled();
  void CopyInterleaved();
  void CopyRowsPlanesColumns();
  void CopyPlanar();
  void CopyPlanes();

  FilterRecord* m_record = nullptr;  // not owned
  bool m_mask = false;
  bool m_maskFromTransparency = false;
  int m_transparencyBytes = 1;
  bool m_averageOwn = false;
};

#endif  // TAV_PREVIEW_BUFFER_PS_H
