// Preview buffers: the pixels of one rectangle of the host image, or of a filter's result for it,
// at an integer downsampling factor, in the host's sample format and one of its plane layouts.
//
// The base class owns the storage and its strides, the validity state, the links told about
// changes, an optional second representation in the mode a filter works in and an optional 8-bit
// RGB copy for display. PreviewBufferPS fills itself from the host, PreviewBufferFiltered through
// a filter object; the job manager decides when.
#ifndef TAV_PREVIEW_BUFFER_H
#define TAV_PREVIEW_BUFFER_H

#include <atomic>
#include <cstdint>

#include <wx/gdicmn.h>
#include <wx/image.h>
#include <wx/list.h>
#include <wx/object.h>

#include "tavPreviewImage.h"

class ColourConverter;
class PreviewBuffer;

// Told about a buffer's changes: how 0 new contents, 1 the buffer is about to be deleted (the link
// must then RemoveUser itself before it returns and not use the buffer again).
class PreviewBufferLink : public wxObject {
  wxDECLARE_ABSTRACT_CLASS(PreviewBufferLink);

 public:
  virtual void OnBufferChanged(PreviewBuffer* buffer, int how) = 0;
};

// Typed lists that never delete what they hold.
WX_DECLARE_LIST(PreviewBufferLink, PreviewBufferLinkList);
WX_DECLARE_LIST(PreviewBuffer, BufferList);

class PreviewBuffer : public wxObject {
  wxDECLARE_ABSTRACT_CLASS(PreviewBuffer);

 public:
  PreviewBuffer();
  PreviewBuffer(const wxRect& rect, int scale, int planeLayout, int imageMode);
  ~PreviewBuffer() override;
  PreviewBuffer(const PreviewBuffer&) = delete;
  PreviewBuffer& operator=(const PreviewBuffer&) = delete;

  // ---- virtual operations, in slot order ----
  virtual void Update(bool force);
  // Draws the part under area (image pixels) for display; see PreviewRender.cpp.
  virtual void Render(wxImage* destination, const wxRect* area, int zoom, int targetScale, int displayMode);
  virtual void Preprocess() {}
  virtual void SetBusy(bool busy) { m_busy = busy; }
  virtual bool Fill() = 0;
  virtual void Prepare() = 0;
  virtual void UpdateCost() = 0;

  // ---- queries ----
  wxRect GetRect() const { return m_rect; }
  wxRect GetScaledRect() const { return m_scaledRect; }
  int GetScale() const { return m_scale; }
  int GetChannels(bool converted) const { return UseConverted(converted) ? m_convChannels : m_channels; }
  int GetBytesPerChannel(bool converted) const {
    return UseConverted(converted) ? m_convBytesPerChannel : m_bytesPerChannel;
  }
  int GetImageMode(bool converted) const { return UseConverted(converted) ? m_convImageMode : m_imageMode; }
  int GetColourModel(bool converted) const { return UseConverted(converted) ? m_convColourModel : m_colourModel; }
  int GetPlaneLayout() const { return m_planeLayout; }
  int GetCost() const { return m_cost; }
  int GetGeneration() const { return m_generation; }
  bool IsValid() const { return m_valid; }
  bool IsReady() const { return m_valid && !m_busy; }
  bool IsUpToDate() const { return !m_outdated; }
  bool IsInUse() const { return m_userCount != 0; }
  int GetQueueOffset() const { return m_queueOffset; }
  int GetQueuedCost() const { return m_queuedCost; }
  bool IsQueued() const { return m_queued; }
  bool IsSecondary() const { return m_secondary; }
  void SetQueueOffset(int offset) { m_queueOffset = offset; }
  void SetQueuedCost(int cost) { m_queuedCost = cost; }
  void SetQueued(bool queued) { m_queued = queued; }
  void SetSecondary(bool secondary) { m_secondary = secondary; }
  bool HasStorage() const { return m_data != nullptr; }
  bool HasConversion() const { return m_convData != nullptr; }
  bool HasDisplayCopy() const { return m_displayCopy != nullptr; }

  // ---- users and links ----
  void AddUser(PreviewBufferLink* link);
  void RemoveUser(PreviewBufferLink* link);
  void NotifyLinks(int how);
  size_t GetLinkCount() const { return m_links.GetCount(); }

  // ---- recomputation ----
  void StartUpdate();
  bool Recompute();
  void MarkBusy(bool busy) { SetBusy(busy); }
  void MarkIdle() { SetBusy(false); }

  // ---- pixels; strides in bytes; every out-parameter may be null ----
  bool GetRectData(const wxRect& area, int scale, void** data, int* columnStride, int* rowStride, int* planeStride,
                   bool converted);
  bool GetValidRectData(const wxRect& area, int scale, void** data, int* columnStride, int* rowStride,
                        int* planeStride, bool converted);
  // The samples of one pixel scaled to 0..255; entries from the channel count on are 0.
  bool GetPixel(const wxPoint& point, int16_t values[4], bool converted);

  // ---- storage ----
  void AllocateStorage();
  bool ComputeLayout(int64_t* columnStride, int64_t* rowStride, int64_t* planeStride, int64_t* storageSize,
                     bool converted) const;
  // False, writing nothing, for a layout outside 0, 1, 2, 5 and for strides that do not fit the
  // 32-bit strides the data accessors report.
  static bool ComputeLayout(const wxSize& size, int channels, int bytesPerChannel, int planeLayout,
                            int64_t* columnStride, int64_t* rowStride, int64_t* planeStride, int64_t* storageSize);
  static bool DecodeImageMode(int imageMode, int* colourModel, int* channels, int* bytesPerChannel);

  // ---- second representation ----
  void SetConversionMode(int imageMode, ColourConverter* converter);
  void UpdateConversion();
  void CommitConversion();
  void AllocateConversionStorage();

  // ---- display copy ----
  void EnableDisplayCopy(ColourConverter* converter);
  void UpdateDisplayCopy();
  bool GetDisplayCopyData(const wxRect& area, int scale, uint8_t** data, int* columnStride, int* rowStride,
                          int* planeStride);

  // Copies one channel of the own pixels under area into a plane of samples, for display.
  void CopyChannel(void* destination, int destinationSampleBytes, int destinationRowStride, const wxRect* area,
                   int channel, int zoom, int targetScale);

  // The buffer as the image kernels see it (tavImageCreate4PreviewBuffer and the filter objects).
  tavPreviewPixels* Pixels() { return &m_pixels; }

 protected:
  bool Contains(const wxRect& area) const;

 private:
  class PixelsView : public tavPreviewPixels {
   public:
    explicit PixelsView(PreviewBuffer* owner) : m_owner(owner) {}
    tavRect GetRect() const override;
    tavRect GetScaledRect() const override;
    int32_t GetScale() const override { return m_owner->GetScale(); }
    int32_t GetColourModel(bool converted) const override { return m_owner->GetColourModel(converted); }
    int32_t GetBytesPerChannel(bool converted) const override { return m_owner->GetBytesPerChannel(converted); }
    bool GetRectData(const tavRect* rect, int32_t scale, uint8_t** data, int32_t* columnStride, int32_t* rowStride,
                     int32_t* planeStride, bool converted) override;
    bool GetValidRectData(const tavRect* rect, int32_t scale, uint8_t** data, int32_t* columnStride,
                          int32_t* rowStride, int32_t* planeStride, bool converted) override;

   private:
    PreviewBuffer* m_owner;
  };

  bool UseConverted(bool converted) const { return converted && m_convData != nullptr; }
  void RunFill();  // Prepare, outdated cleared, valid cleared, Fill, generation on success
  void FreeConversion();

  wxRect m_rect;
  wxRect m_scaledRect;
  int m_scale = 1;
  int m_channels = 0;
  int m_bytesPerChannel = 0;
  int m_imageMode = 0;
  int m_colourModel = 0;
  int m_planeLayout = 0;
  int64_t m_columnStride = 0;
  int64_t m_rowStride = 0;
  int64_t m_planeStride = 0;
  int64_t m_storageSize = 0;
  uint8_t* m_data = nullptr;
  uint8_t* m_storage = nullptr;
  int m_userCount = 0;
  // Shared with the job manager's worker thread.
  std::atomic<bool> m_valid{false};
  std::atomic<int> m_generation{0};
  std::atomic<bool> m_outdated{true};
  int m_cost = 0;
  std::atomic<bool> m_busy{false};
  PreviewBufferLinkList m_links;
  uint8_t* m_displayCopy = nullptr;
  ColourConverter* m_displayConverter = nullptr;
  int m_convImageMode = 0;
  int m_convColourModel = 0;
  int m_convChannels = 0;
  int m_convBytesPerChannel = 0;
  std::atomic<int> m_convGeneration{0};
  uint8_t* m_convData = nullptr;
  uint8_t* m_convStorage = nullptr;
  int64_t m_convColumnStride = 0, m_convRowStride = 0, m_convPlaneStride = 0;
  ColourConverter* m_converter = nullptr;
  int m_queueOffset = 0;
  int m_queuedCost = 0;
  bool m_queued = false;
  bool m_secondary = false;
  PixelsView m_pixels{this};

 protected:
  // For the subclasses' UpdateCost.
  void SetCost(int cost) { m_cost = cost; }
};

// One-channel and three-plane conversions of the buffer module (sample sizes 1 or 2).
void SpreadGreyToPlanes(const wxSize& size, const void* source, int sourceBytesPerChannel, int sourceColumnStride,
                        int sourceRowStride, void* destination, int destinationBytesPerChannel,
                        int destinationColumnStride, int destinationRowStride, int destinationPlaneStride);
void AverageToGrey(const wxSize& size, const void* source, int sourceBytesPerChannel, int sourceColumnStride,
                   int sourceRowStride, int sourcePlaneStride, void* destination, int destinationBytesPerChannel,
                   int destinationColumnStride, int destinationRowStride);

#endif  // TAV_PREVIEW_BUFFER_H
