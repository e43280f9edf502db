/*
 * Draws a tile's buffers into a pair of wxImages, one unfiltered and one filtered, then converts
 * these to bitmaps in small steps. An update compares buffer generations with those last drawn,
 * renders what is newer, queues stale buffers through the owner, and opens a conversion pass if
 * anything changed. Each pass is driven by pending events: a step converts, posts the next event
 * and, at the end, asks the owner to repaint the tile's area. Buffer notifications lead back into
 * the same updates. Buffers are shared and held by matched AddUser and RemoveUser calls, while
 * images and bitmaps belong to the tile.
 */
#include "PreviewTile.h"

#include <wx/listimpl.cpp>

#include "BitmapUtils.h"
#include "HostBitmaps.h"
#include "PreviewGeometry.h"
#include "PreviewImageSource.h"

WX_DEFINE_LIST(TileList);

wxIMPLEMENT_DYNAMIC_CLASS(PreviewTile, PreviewBufferLink);

// Needed by the dynamic class macro. Such a tile has no buffers and no blocks, so updates and
// steps return false at once.
PreviewTile::PreviewTile() = default;

PreviewTile::PreviewTile(PreviewTileOwner* preview, const wxRect& rect, int num, int denom, PreviewBuffer* host,
                         double displayFactor, PreviewBuffer* filtered, PreviewBuffer* mask,
                         PreviewImageSource* source, BitmapHelperPS* bridge, int displayMode)
    : m_num(num < 1 ? 1 : num),
      m_denom(denom < 1 ? 1 : denom),
      m_displayFactor(displayFactor),
      m_rect(rect),
      m_displayMode(displayMode),
      m_preview(preview),
      m_bridge(bridge) {
  if (host) {
    m_host = host;
    host->AddUser(this);
    if (source && source->GetSourceBuffer()) {
      m_wholeSource = source->GetSourceBuffer();
      m_wholeSource->AddUser(this);
    }
  }
  if (filtered) {
    m_filtered = filtered;
    filtered->AddUser(this);
    if (source && source->GetFilteredBuffer()) {
      m_wholeFiltered = source->GetFilteredBuffer();
      m_wholeFiltered->AddUser(this);
      // Counts the present whole-image content as already drawn, so an unforced update uses it
      // only once its generation moves on. The first update forces itself because its image is
      // new.
      m_drawn[kWholeFiltered] = m_wholeFiltered->GetGeneration();
    }
  }
  if (mask) {
    m_mask = mask;
    mask->AddUser(this);
    m_hasMask = true;
    if (source && source->GetMaskBuffer()) {
      m_wholeMask = source->GetMaskBuffer();
      // Registered with a null link rather than this tile, so the release has to pass null too, as
      // ForgetWholeBuffers does.
      m_wholeMask->AddUser(nullptr);
    }
  }
  // Rounds up before scaling, so a partly covered group of source pixels still gets screen pixels:
  // width 100 at 2/3 gives 34 * 2 = 68. An empty rectangle gives 0, and then no image is made.
  m_screenWidth = (rect.width > 0 ? PreviewGrid::CeilDiv(rect.width, m_denom) : 0) * m_num;
  m_screenHeight = (rect.height > 0 ? PreviewGrid::CeilDiv(rect.height, m_denom) : 0) * m_num;
  const PreviewGrid::ScreenBlocks blocks = PreviewGrid::SplitScreen(GetScreenSize());
  m_across = blocks.across;
  m_down = blocks.down;
  // Has to come last: the updates use the buffers, screen size and owner set above, and may
  // already queue fills and post the first step.
  UpdateUnfiltered();
  UpdateFiltered(false);
}

PreviewTile::~PreviewTile() {
  if (m_host) m_host->RemoveUser(this);
  if (m_filtered) m_filtered->RemoveUser(this);
  if (m_mask) m_mask->RemoveUser(this);
  ForgetWholeBuffers();
  delete m_unfilteredImage;
  delete m_unfilteredBitmap;
  delete m_unfilteredDisplay;
  delete m_filteredDisplay;
  delete m_filteredImage;
  delete m_filteredBitmap;
}

// Nulling the pointers makes a second call harmless, which matters because the destructor calls
// this again after a notification may have done so. Later updates then take their branches without
// substitutes.
void PreviewTile::ForgetWholeBuffers() {
  if (m_wholeSource) m_wholeSource->RemoveUser(this);
  if (m_wholeFiltered) m_wholeFiltered->RemoveUser(this);
  if (m_wholeMask) m_wholeMask->RemoveUser(nullptr);
  m_wholeSource = m_wholeFiltered = m_wholeMask = nullptr;
}

// Drops only the images, so the existing bitmaps can still be shown. The next update of each
// pipeline finds no image, makes a fresh one and redraws whatever the generations say; nothing is
// redrawn until that call.
void PreviewTile::SetDisplayMode(int mode) {
  if (mode == m_displayMode) return;
  m_displayMode = mode;
  delete m_unfilteredImage;
  m_unfilteredImage = nullptr;
  delete m_filteredImage;
  m_filteredImage = nullptr;
}

// For example, a wait of 50 with a new generation draws the substitute in mode 1 but not in mode
// 0. Force overrides both the wait and the generation, but never readiness.
bool PreviewTile::DrawsWholeFiltered(bool force, int wait, int displayMode, bool wholeReady, bool newGeneration) {
  const bool longWait = wait > 9 && (displayMode != 0 || wait > 80);
  return (force || longWait) && wholeReady && (newGeneration || force);
}

wxImage* PreviewTile::NewImage() {
  if (m_screenWidth < 1 || m_screenHeight < 1) return nullptr;
  // Cleared, and transparent with a mask: a part no buffer has drawn yet shows nothing.
  auto* image = new wxImage(m_screenWidth, m_screenHeight, true);
  if (m_hasMask) {
    image->SetAlpha();
    memset(image->GetAlpha(), 0, size_t(m_screenWidth) * size_t(m_screenHeight));
  }
  return image;
}

void PreviewTile::Render(PreviewBuffer* buffer, wxImage* image) {
  buffer->Render(image, &m_rect, m_num, m_denom, m_displayMode);
}

// Writes only the alpha plane, so a new mask can be applied without rendering the colours again.
void PreviewTile::RenderMask(PreviewBuffer* buffer, wxImage* image) {
  if (!image->HasAlpha()) return;
  buffer->CopyChannel(image->GetAlpha(), 1, image->GetWidth(), &m_rect, 0, m_num, m_denom);
}

// Returns true only if something was drawn and a pass was started. A fresh image counts as
// outdated whatever the recorded generations are.
bool PreviewTile::UpdateUnfiltered() {
  if (!m_host) return false;
  bool fresh = false, changed = false;
  if (!m_unfilteredImage) {
    m_unfilteredImage = NewImage();
    if (!m_unfilteredImage) return false;
    fresh = true;
  }
  wxImage* image = m_unfilteredImage;
  if (m_wholeSource) {
    const bool upToDate = m_host->IsUpToDate();
    const bool ready = Ready(m_host);
    if (ready && (m_host->GetGeneration() != m_drawn[kHost] || fresh)) {
      Render(m_host, image);
      m_drawn[kHost] = m_host->GetGeneration();
      changed = true;
    }
    bool drawWhole = false;
    if (!upToDate) {
      // A stale buffer is queued on each update, but the coarse substitute goes only into a fresh
      // image; otherwise the older, finer pixels stay until the fill is done.
      m_preview->QueueBufferFill(m_host);
      drawWhole = fresh;
    } else if (!ready && fresh) {
      drawWhole = true;
    }
    // The substitute's generation is not recorded under kHost, so the tile's own buffer still
    // counts as undrawn when its content arrives.
    if (drawWhole && Ready(m_wholeSource)) {
      Render(m_wholeSource, image);
      changed = true;
    }
  } else if (!m_host->IsReady() && m_host->IsValid()) {
    // Being written by the worker: left for its completion notice.
  } else if (m_host->GetGeneration() != m_drawn[kHost] || !m_host->IsUpToDate() || fresh) {
    // Without substitutes the buffer is drawn whatever its state; Render fills it on the spot.
    Render(m_host, image);
    // Read after Render, so that a fill done inside it is counted as drawn.
    m_drawn[kHost] = m_host->GetGeneration();
    changed = true;
  }
  if (m_hasMask) {
    if (m_wholeMask) {
      // Both images carry their own copy of the mask, hence separate generations for them; sharing
      // one would leave the second image with old alpha.
      if ((m_mask->GetGeneration() != m_drawn[kMaskUnfiltered] || fresh) && Ready(m_mask)) {
        RenderMask(m_mask, image);
        m_drawn[kMaskUnfiltered] = m_mask->GetGeneration();
        changed = true;
      }
      if (!m_mask->IsUpToDate()) {
        m_preview->QueueBufferFill(m_mask);
        if (fresh && Ready(m_wholeMask)) {
          RenderMask(m_wholeMask, image);
          changed = true;
        }
      }
    } else if (!(m_mask->GetGeneration() == m_drawn[kMaskUnfiltered] && m_mask->IsUpToDate() && !fresh) &&
               !(m_mask->IsValid() && !m_mask->IsReady())) {
      RenderMask(m_mask, image);
      m_drawn[kMaskUnfiltered] = m_mask->GetGeneration();
      changed = true;
    }
  }
  if (!changed) return false;
  StartPass(false, &m_unfilteredBitmap);
  return true;
}

bool PreviewTile::UpdateFiltered(bool force) {
  if (!m_filtered) return false;
  bool fresh = false, changed = false;
  if (!m_filteredImage) {
    m_filteredImage = NewImage();
    if (!m_filteredImage) return false;
    fresh = true;
    // A fresh image has nothing to show, so the whole-image buffers are allowed in regardless of
    // the expected wait.
    force = true;
  }
  wxImage* image = m_filteredImage;
  if (m_wholeFiltered) {
    const bool ready = Ready(m_filtered);
    if (ready && (m_filtered->GetGeneration() != m_drawn[kFiltered] || fresh)) {
      Render(m_filtered, image);
      m_drawn[kFiltered] = m_filtered->GetGeneration();
      changed = true;
    }
    // Also queues a buffer that is up to date but not ready. The returned wait decides whether a
    // substitute is worth drawing meanwhile.
    if (!(m_filtered->IsUpToDate() && ready)) {
      const int wait = m_preview->QueueBufferFill(m_filtered);
      if (DrawsWholeFiltered(force, wait, m_displayMode, Ready(m_wholeFiltered),
                             m_wholeFiltered->GetGeneration() != m_drawn[kWholeFiltered])) {
        Render(m_wholeFiltered, image);
        // Recorded so that repeated updates during a long wait don't draw the same coarse content
        // again unless forced.
        m_drawn[kWholeFiltered] = m_wholeFiltered->GetGeneration();
        changed = true;
      }
    }
  } else if (!m_filtered->IsReady() && m_filtered->IsValid()) {
    // Being written by the worker: left for its completion notice.
  } else if (m_filtered->GetGeneration() != m_drawn[kFiltered] || !m_filtered->IsUpToDate() || fresh) {
    Render(m_filtered, image);
    m_drawn[kFiltered] = m_filtered->GetGeneration();
    changed = true;
  }
  if (m_hasMask) {
    if (m_wholeMask) {
      if ((m_mask->GetGeneration() != m_drawn[kMaskFiltered] || fresh) && Ready(m_mask)) {
        RenderMask(m_mask, image);
        m_drawn[kMaskFiltered] = m_mask->GetGeneration();
        changed = true;
      }
      if (!m_mask->IsUpToDate()) {
        m_preview->QueueBufferFill(m_mask);
        if (force && Ready(m_wholeMask)) {
          RenderMask(m_wholeMask, image);
          changed = true;
        }
      }
    } else if (!(m_mask->GetGeneration() == m_drawn[kMaskFiltered] && m_mask->IsUpToDate() && !fresh) &&
               !(m_mask->IsValid() && !m_mask->IsReady())) {
      RenderMask(m_mask, image);
      m_drawn[kMaskFiltered] = m_mask->GetGeneration();
      changed = true;
    }
  }
  if (!changed) return false;
  StartPass(true, &m_filteredBitmap);
  return true;
}

// Setting the stop to the current step makes the pass run one full round: with 4 blocks and step
// 0, the steps go 1, 2, 3, 0. Starting again during a pass moves the stop, so blocks converted
// before the change are visited once more.
void PreviewTile::StartPass(bool filtered, wxBitmap** bitmap) {
  // The display bitmap is made by the first step, from converted pixels: one made here would
  // show undefined pixels until then.
  if (!*bitmap) {
    *bitmap = new wxBitmap(m_screenWidth, m_screenHeight, 32);
    (*bitmap)->UseAlpha();
    ClearBitmap(**bitmap);
  }
  if (filtered)
    m_filteredStop = m_filteredStep;
  else
    m_unfilteredStop = m_unfilteredStep;
  PostStep();
}

// AddPendingEvent returns at once and the step runs later from the event loop, letting other
// events in between. Without an owner or handler nothing is posted and the pass stays open.
void PreviewTile::PostStep() {
  wxEvtHandler* handler = m_preview ? m_preview->GetTileEventHandler() : nullptr;
  if (!handler) return;
  wxCommandEvent event(wxEVT_COMMAND_ENTER, kPreviewTileStepId);
  event.SetEventObject(this);
  handler->AddPendingEvent(event);
}

// With the bridge only the given block is passed on for conversion; without it the bitmap is
// replaced from the whole image. A missing image, as after SetDisplayMode, leaves the old bitmaps
// in place.
void PreviewTile::ConvertBlock(wxImage* image, wxBitmap* bitmap, wxBitmap** display, const wxRect& block) {
  if (!image || !bitmap) return;
  if (m_bridge)
    m_bridge->ImageToBitmap(*bitmap, *image, block);
  else
    *bitmap = wxBitmap(*image, 32);
  // Rounds to the nearest pixel: 33 at a factor of 0.5 gives 17.
  const int w = int(m_screenWidth * m_displayFactor + 0.5), h = int(m_screenHeight * m_displayFactor + 0.5);
  if (w < 1 || h < 1) return;
  wxImage whole = bitmap->ConvertToImage();
  if (w != whole.GetWidth() || h != whole.GetHeight()) whole.Rescale(w, h, wxIMAGE_QUALITY_HIGH);
  // The display bitmap is replaced on every step, so a pointer from its getter must not be kept
  // across steps.
  delete *display;
  *display = new wxBitmap(whole);
}

// Does one piece of work and returns true while more remains. The unfiltered pass goes first and
// the filtered one waits for its end. With no open pass it returns false, so a surplus event does
// nothing.
bool PreviewTile::Step() {
  const int n = m_across * m_down;
  // Also keeps the modulo below from dividing by zero.
  if (n < 1) return false;
  const PreviewGrid::ScreenBlocks blocks = PreviewGrid::SplitScreen(GetScreenSize());
  if (m_unfilteredStop != -1) {
    m_unfilteredStep = (m_unfilteredStep + 1) % n;
    ConvertBlock(m_unfilteredImage, m_unfilteredBitmap, &m_unfilteredDisplay,
                 blocks.Block(m_unfilteredStep, GetScreenSize()));
    if (m_unfilteredStep == m_unfilteredStop) {
      m_unfilteredStop = -1;
      // Repaints once per pass, after the last block, rather than on each step.
      if (m_preview) m_preview->RefreshTileArea(m_rect);
      if (m_filteredStop != -1) {
        PostStep();
        return true;
      }
      return false;
    }
    PostStep();
    return true;
  }
  if (m_filteredStop != -1) {
    // Passes the full tile rectangle, so here the step index only counts towards the stop and does
    // not choose a block.
    ConvertBlock(m_filteredImage, m_filteredBitmap, &m_filteredDisplay, wxRect(GetScreenSize()));
    m_filteredStep = (m_filteredStep + 1) % n;
    if (m_filteredStep == m_filteredStop) {
      m_filteredStop = -1;
      if (m_preview) m_preview->RefreshTileArea(m_rect);
      return false;
    }
    PostStep();
    return true;
  }
  return false;
}

// With how 0 a mask change updates both pipelines, since either image holds a copy. With how 1
// from the whole source or whole filtered buffer, all three whole-image buffers are released
// together.
void PreviewTile::OnBufferChanged(PreviewBuffer* buffer, int how) {
  if (!buffer) return;
  if (how == 0) {
    if (buffer == m_wholeFiltered || buffer == m_filtered || buffer == m_wholeMask || buffer == m_mask)
      UpdateFiltered(false);
    if (buffer == m_wholeSource || buffer == m_host || buffer == m_wholeMask || buffer == m_mask) UpdateUnfiltered();
  } else if (how == 1) {
    if (buffer == m_wholeFiltered || buffer == m_wholeSource) ForgetWholeBuffers();
  }
}

// The plane still belongs to the image, so the pointer dies with it, for instance in
// SetDisplayMode. The size is left untouched when null is returned.
unsigned char* PreviewTile::GetAlpha(wxSize* size) const {
  if (!m_hasMask) return nullptr;
  wxImage* image = m_unfilteredImage ? m_unfilteredImage : m_filteredImage;
  if (!image || !image->HasAlpha()) return nullptr;
  if (size) *size = wxSize(image->GetWidth(), image->GetHeight());
  return image->GetAlpha();
}

bool PreviewTile::GetHostPixel(const wxPoint& point, int16_t values[4]) const {
  if (!Ready(m_host)) return false;
  return m_host->GetPixel(point, values, false);
}

wxColour PreviewTile::GetHostColour(const wxPoint& point) const {
  if (!Ready(m_host) || !m_rect.Contains(point)) return wxColour();
  // One source pixel rounds up to one group and fills num by num screen pixels, so the top-left
  // one is enough. Mode 0 is used whatever the tile's own display mode; an unready buffer or
  // outside point gives an invalid colour.
  wxImage image(m_num, m_num, true);
  const wxRect one(point.x, point.y, 1, 1);
  m_host->Render(&image, &one, m_num, m_denom, 0);
  return wxColour(image.GetRed(0, 0), image.GetGreen(0, 0), image.GetBlue(0, 0), 255);
}
