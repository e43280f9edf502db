// One cell of the preview grid: turns the host, filtered and mask buffers of its image rectangle
// into bitmaps for display, an unfiltered and a filtered pipeline each, while its own buffers
// are not ready showing the image source's whole-image buffers as coarse substitutes. The
// conversion to bitmaps runs in short steps driven by command events (id 2000) posted to the
// owning window, so the window stays responsive.
#ifndef TAV_PREVIEW_TILE_H
#define TAV_PREVIEW_TILE_H

#include <cstdint>

#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/event.h>
#include <wx/image.h>

#include "PreviewBuffer.h"

class BitmapHelperPS;
class PreviewImageSource;
class PreviewTile;

// Window id of the tiles' step events.
constexpr int kPreviewTileStepId = 2000;

// What a tile asks of the window that owns it (the Preview).
class PreviewTileOwner {
 public:
  virtual ~PreviewTileOwner() = default;
  // Queues the buffer with the thread manager; the estimated wait in cost units (0 without one).
  virtual int QueueBufferFill(PreviewBuffer* buffer) = 0;
  // Repaints the window pixels that show the image rectangle.
  virtual void RefreshTileArea(const wxRect& imageRect) = 0;
  // Receives the step events as pending events.
  virtual wxEvtHandler* GetTileEventHandler() = 0;
};

WX_DECLARE_LIST(PreviewTile, TileList);

class PreviewTile : public PreviewBufferLink {
  wxDECLARE_DYNAMIC_CLASS(PreviewTile);

 public:
  PreviewTile();
  PreviewTile(PreviewTileOwner* preview, const wxRect& rect, int num, int denom, PreviewBuffer* host,
              double displayFactor, PreviewBuffer* filtered, PreviewBuffer* mask, PreviewImageSource* source,
              BitmapHelperPS* bridge, int displayMode);
  ~PreviewTile() override;
  PreviewTile(const PreviewTile&) = delete;
  PreviewTile& operator=(const PreviewTile&) = delete;

  void SetDisplayMode(int mode);
  bool UpdateUnfiltered();
  bool UpdateFiltered(bool force);
  bool Step();
  void OnBufferChanged(PreviewBuffer* buffer, int how) override;

  wxBitmap* GetUnfilteredBitmap() const { return m_unfilteredBitmap; }
  wxBitmap* GetFilteredBitmap() const { return m_filteredBitmap; }
  wxBitmap* GetUnfilteredDisplayBitmap() const { return m_unfilteredDisplay; }
  wxBitmap* GetFilteredDisplayBitmap() const { return m_filteredDisplay; }
  wxRect GetRect() const { return m_rect; }
  wxSize GetScreenSize() const { return wxSize(m_screenWidth, m_screenHeight); }
  int GetDisplayMode() const { return m_displayMode; }
  bool HasUnfilteredImage() const { return m_unfilteredImage != nullptr; }
  bool HasFilteredImage() const { return m_filteredImage != nullptr; }
  // The alpha plane of a tile with a mask (unfiltered image first); null otherwise.
  unsigned char* GetAlpha(wxSize* size) const;
  bool GetHostPixel(const wxPoint& point, int16_t values[4]) const;
  wxColour GetHostColour(const wxPoint& point) const;

  PreviewBuffer* GetHostBuffer() const { return m_host; }
  PreviewBuffer* GetFilteredBuffer() const { return m_filtered; }
  PreviewBuffer* GetMaskBuffer() const { return m_mask; }
  PreviewBuffer* GetWholeSource() const { return m_wholeSource; }
  PreviewBuffer* GetWholeFiltered() const { return m_wholeFiltered; }
  PreviewBuffer* GetWholeMask() const { return m_wholeMask; }
  bool IsUnfilteredPassRunning() const { return m_unfilteredStop != -1; }
  bool IsFilteredPassRunning() const { return m_filteredStop != -1; }

  // Whether a filtered pipeline update draws the whole-image filtered buffer while its own
  // buffer is queued: forced, or a long wait (more than 9 units; in the composite mode more than
  // 80), and only a ready substitute with a generation not drawn yet (or forced).
  static bool DrawsWholeFiltered(bool force, int wait, int displayMode, bool wholeReady, bool newGeneration);

 private:
  enum Generation { kHost, kFiltered, kMaskUnfiltered, kMaskFiltered, kWholeFiltered, kGenerations };

  // A buffer is drawn only when it is ready: valid and not being written by the worker.
  static bool Ready(const PreviewBuffer* b) { return b && b->IsReady(); }
  void Render(PreviewBuffer* buffer, wxImage* image);
  void RenderMask(PreviewBuffer* buffer, wxImage* image);
  wxImage* NewImage();
  void StartPass(bool filtered, wxBitmap** bitmap);
  void PostStep();
  void ConvertBlock(wxImage* image, wxBitmap* bitmap, wxBitmap** display, const wxRect& block);
  void ForgetWholeBuffers();

  int m_num = 1, m_denom = 1;
  double m_displayFactor = 1.0;
  PreviewBuffer* m_host = nullptr;
  PreviewBuffer* m_filtered = nullptr;
  PreviewBuffer* m_mask = nullptr;
  PreviewBuffer* m_wholeSource = nullptr;
  PreviewBuffer* m_wholeFiltered = nullptr;
  PreviewBuffer* m_wholeMask = nullptr;
  int m_drawn[kGenerations] = {0, 0, 0, 0, 0};
  bool m_hasMask = false;
  wxRect m_rect;
  int m_screenWidth = 0, m_screenHeight = 0;
  wxImage* m_unfilteredImage = nullptr;
  wxBitmap* m_unfilteredBitmap = nullptr;
  wxBitmap* m_unfilteredDisplay = nullptr;
  wxBitmap* m_filteredDisplay = nullptr;
  wxImage* m_filteredImage = nullptr;
  wxBitmap* m_filteredBitmap = nullptr;
  int m_displayMode = 0;
  PreviewTileOwner* m_preview = nullptr;
  BitmapHelperPS* m_bridge = nullptr;
  int m_across = 0, m_down = 0;
  int m_unfilteredStep = 0, m_unfilteredStop = -1;
  int m_filteredStep = 0, m_filteredStop = -1;
};

#endif  // TAV_PREVIEW_TILE_H
