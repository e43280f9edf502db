// The Preview's buffers and tiles: made for the visible part, queued on the thread manager to be
// filled, dropped when they leave it, and drawn; the tile list is guarded by a mutex.
#include "Preview.h"

#include <algorithm>
#include <vector>

#include <wx/dc.h>

#include "FilterObject.h"
#include "FilterThreadManager.h"
#include "PreviewBufferFiltered.h"
#include "PreviewBufferPS.h"
#include "PreviewInternal.h"
#include "PreviewSeparator.h"

using preview_internal::ToWx;

namespace {

tavRect ToTav(const wxRect& r) { return tavRect{r.x, r.y, r.width, r.height}; }

// Tests for shared pixels: rectangles that merely adjoin do not meet, since one covering x 0 to 9
// and one starting at x 10 have no pixel in common.
bool Meets(const wxRect& a, const wxRect& b) { return a.Intersects(b); }

}  // namespace

// True when this call took the mutex. Callers keep the result and unlock only on true, so that a
// failed lock is not followed by an unlock that has no matching lock.
bool Preview::LockTiles() { return m_tileMutex.Lock() == wxMUTEX_NO_ERROR; }

// Probes without waiting. The answer holds only for the moment of the call, because the mutex is
// given back before returning and another thread may take it next.
bool Preview::IsTileListBusy() {
  if (m_tileMutex.TryLock() != wxMUTEX_NO_ERROR) return true;
  m_tileMutex.Unlock();
  return false;
}

// With full set, each tile and image buffer is dropped and made anew; otherwise only what has left
// the surroundings of the visible part goes. Either way buffers are made before tiles, because
// CreateTiles looks up the buffers each tile draws from, and the fill requests come last.
void Preview::RebuildTiles(bool full) {
  if (!m_geometry.IsImageValid()) return;
  const int denom = m_geometry.GetScaleDenom();
  const int oldBufferScale = m_bufferScale;
  // The filter may ask for another scale than the display's. The lower bound of 1 matters because
  // block is derived from it and MarkCoveredBlocks divides by block.
  m_bufferScale = m_filterObject ? std::max(1, int(m_filterObject->AdjustScale(denom))) : denom;
  const int block = 256 * m_bufferScale;
  // Tile size in image pixels, limited to one buffer block. With denom 4 and a buffer scale of 2,
  // block is 512 and the tile is min(1024, 512) = 512.
  int tile = std::min(256 * denom, block);
  int maskBlock = 0;
  const int oldMaskScale = m_maskScale;
  if (m_hasTransparency) {
    m_maskScale = denom;
    maskBlock = 256 * m_maskScale;
    tile = std::min(tile, maskBlock);
  }
  if (full) {
    // Tiles are constructed with pointers to the buffers, so they go before the buffers do.
    DeleteAllTiles();
    const bool ok = ReleaseImageBuffers(true);
    if (m_hasTransparency && m_maskScale != oldMaskScale) ReleaseMaskBuffers(true);
    if (m_filterObject) {
      // Filter data belongs to one buffer scale and is replaced when that changes. ok is false
      // when the manager kept a buffer, and then the deletion of the data is left to the manager
      // too.
      if (m_filterData && m_filterData->GetScale() != m_bufferScale) ReleaseFilterData(ok);
      if (!m_filterData) m_filterData = m_filterObject->CreateFilterData(m_bufferScale);
    }
  } else {
    const wxRect v = m_geometry.GetVisibleRect();
    // Keeps a margin of one tile around the visible part, so that small scrolls reuse tiles. With
    // tile 512, a visible part at x 1000 and 800 wide keeps x 488 to 2311, cut to the image.
    const wxRect r = wxRect(v.x - tile, v.y - tile, v.width + 2 * tile, v.height + 2 * tile)
                         .Intersect(m_geometry.GetImageRect());
    DeleteTilesOutside(r);
    ReleaseImageBuffers(false);
    ReleaseMaskBuffers(false);
  }
  CreateImageBuffers(block);
  if (m_hasTransparency) CreateMaskBuffers(maskBlock);
  CreateTiles(tile);
  if (full) {
    // Repeats the sweep for unused buffers once CreateTiles has handed buffers to the new tiles.
    // Mask buffers in particular survive a full rebuild at an unchanged scale, and may no longer
    // be needed.
    if (m_bufferScale == oldBufferScale) ReleaseImageBuffers(false);
    if (m_hasTransparency && m_maskScale == oldMaskScale) ReleaseMaskBuffers(false);
  }
  RequestVisibleTiles();
}

// The first buffer holding both corners of the block wins. wxRect's bottom right is its last pixel
// inside, so a buffer that ends exactly with the block still counts. Null means that no single
// buffer covers it.
PreviewBuffer* Preview::CoveringBuffer(const BufferList& list, const wxRect& block) {
  for (PreviewBuffer* b : list) {
    const wxRect r = b->GetRect();
    if (r.Contains(block.GetTopLeft()) && r.Contains(block.GetBottomRight())) return b;
  }
  return nullptr;
}

namespace {

// Marks the blocks of the visible range that an existing buffer covers whole.
std::vector<char> MarkCoveredBlocks(const BufferList& list, const wxRect& image, const PreviewGrid::BlockRange& range,
                                    int block) {
  const int across = range.lastColumn - range.firstColumn + 1, down = range.lastRow - range.firstRow + 1;
  // Marks are stored row by row. For columns 2 to 4 and rows 1 to 2, column 3 of row 2 has index
  // (2 - 1) * 3 + (3 - 2) = 4. The create methods compute the same index.
  std::vector<char> marks(size_t(std::max(0, across * down)), 0);
  for (const PreviewBuffer* b : list) {
    const wxRect r = b->GetRect();
    // The block holding the buffer's last pixel.
    const int c = (r.GetRight() - image.x) / block, row = (r.GetBottom() - image.y) / block;
    if (c < range.firstColumn || c > range.lastColumn || row < range.firstRow || row > range.lastRow) continue;
    const wxRect k = PreviewGrid::BlockRect(image, c, row, block);
    // A buffer may be larger than its block but must not be smaller. At most one block is marked
    // per buffer, the one found from its last pixel.
    if (r.x <= k.x && r.y <= k.y && r.GetRight() >= k.GetRight() && r.GetBottom() >= k.GetBottom())
      marks[size_t((row - range.firstRow) * across + (c - range.firstColumn))] = 1;
  }
  return marks;
}

}  // namespace

void Preview::CreateImageBuffers(int block) {
  const wxRect image = m_geometry.GetImageRect();
  const PreviewGrid::BlockRange range = PreviewGrid::VisibleBlocks(image, m_geometry.GetVisibleRect(), block);
  if (range.Empty()) return;
  // With a filter the filtered buffers decide which blocks are done, since source buffers have the
  // rectangles the filter asked for and need not match the block grid.
  const std::vector<char> marks =
      MarkCoveredBlocks(m_filterObject ? m_filteredBuffers : m_sourceBuffers, image, range, block);
  const int across = range.lastColumn - range.firstColumn + 1;
  const int hostMode = m_record ? m_record->imageMode : 0;
  for (int row = range.firstRow; row <= range.lastRow; ++row)
    for (int c = range.firstColumn; c <= range.lastColumn; ++c) {
      if (marks[size_t((row - range.firstRow) * across + (c - range.firstColumn))]) continue;
      const wxRect k = PreviewGrid::BlockRect(image, c, row, block);
      if (m_filterObject) {
        const tavRect kt = ToTav(k);
        // The filter names the source area it needs for this block, which may differ from the
        // block itself; the source buffer is made for that area and the filtered buffer for the
        // block.
        const tavRect st = m_filterObject->GetPreviewSourceRect(&kt, m_bufferScale);
        auto* source = new PreviewBufferPS(ToWx(st), m_bufferScale, m_filterObject->ChoosePlaneLayout(0), hostMode,
                                           m_record, true);
        // When the filter cannot work in the host's image mode, the source buffer is told to
        // convert to the filter's own mode.
        if (!m_filterObject->SupportsImageMode(hostMode))
          source->SetConversionMode(m_filterObject->GetImageMode(), m_converter);
        m_sourceBuffers.Append(source);
        PreviewBufferFiltered* filtered = m_filterObject->CreatePreviewBuffer(&kt, m_bufferScale, hostMode, &st,
                                                                              source, m_filterData, m_converter);
        // The filter may give no buffer. The source is already in its list by then, so it is
        // released with the others.
        if (filtered) m_filteredBuffers.Append(filtered);
        if (m_converter) {
          source->EnableDisplayCopy(m_converter);
          if (filtered) filtered->EnableDisplayCopy(m_converter);
        }
      } else {
        auto* source = new PreviewBufferPS(k, m_bufferScale, 0, hostMode, m_record, false);
        m_sourceBuffers.Append(source);
        if (m_converter) source->EnableDisplayCopy(m_converter);
      }
    }
}

// Works like the unfiltered case of CreateImageBuffers, but at the mask's own scale. The caller
// must have set m_maskScale, and block must be 256 times that.
void Preview::CreateMaskBuffers(int block) {
  const wxRect image = m_geometry.GetImageRect();
  const PreviewGrid::BlockRange range = PreviewGrid::VisibleBlocks(image, m_geometry.GetVisibleRect(), block);
  if (range.Empty()) return;
  const std::vector<char> marks = MarkCoveredBlocks(m_maskBuffers, image, range, block);
  const int across = range.lastColumn - range.firstColumn + 1;
  for (int row = range.firstRow; row <= range.lastRow; ++row)
    for (int c = range.firstColumn; c <= range.lastColumn; ++c) {
      if (marks[size_t((row - range.firstRow) * across + (c - range.firstColumn))]) continue;
      m_maskBuffers.Append(new PreviewBufferPS(PreviewGrid::BlockRect(image, c, row, block), m_maskScale, m_record,
                                               false));
    }
}

// Adds the missing tiles of the visible part and leaves existing ones alone. The list stays locked
// from the scan of the old tiles to the last insertion, so that other users of the mutex do not
// see it half filled.
void Preview::CreateTiles(int tileSize) {
  const bool locked = LockTiles();
  const wxRect image = m_geometry.GetImageRect(), visible = m_geometry.GetVisibleRect();
  const int num = m_geometry.GetScaleNum(), denom = m_geometry.GetScaleDenom();
  const PreviewGrid::BlockRange range = PreviewGrid::VisibleBlocks(image, visible, tileSize);
  if (!range.Empty()) {
    const int across = range.lastColumn - range.firstColumn + 1, down = range.lastRow - range.firstRow + 1;
    // One mark per tile place: num x num places per block.
    std::vector<char> marks(size_t(across) * size_t(down) * size_t(num) * size_t(num), 0);
    auto place = [&](int c, int row, int i, int j) {
      // Index order is block row, block column, piece row, piece column. With across 3 and num 2,
      // the second block of the second row and its piece i = 1, j = 0 give ((1 * 3 + 1) * 2 + 0) *
      // 2 + 1 = 17.
      return ((size_t(row - range.firstRow) * size_t(across) + size_t(c - range.firstColumn)) * size_t(num) +
              size_t(j)) * size_t(num) + size_t(i);
    };
    for (PreviewTile* t : m_tiles) {
      const wxRect r = t->GetRect();
      const int c = (r.GetRight() - image.x) / tileSize, row = (r.GetBottom() - image.y) / tileSize;
      if (c < range.firstColumn || c > range.lastColumn || row < range.firstRow || row > range.lastRow) continue;
      const wxRect k = PreviewGrid::BlockRect(image, c, row, tileSize);
      // A tile that does not lie inside one block of the present grid, for example one made with
      // another tile size, marks nothing.
      if (!k.Contains(r)) continue;
      const std::vector<wxRect> pieces = PreviewGrid::TilePieces(k, num, tileSize);
      // Pieces per row of this block, needed to turn the running index p into column p % n and row
      // p / n. With num 2 and tileSize 256, a block 256 wide has 2 and one 128 wide has 1. The
      // creation loop below must use the same formula.
      const int n = std::min(num, PreviewGrid::CeilDiv(num * k.width, tileSize));
      for (size_t p = 0; p < pieces.size(); ++p)
        if (pieces[p] == r) marks[place(c, row, int(p) % n, int(p) / n)] = 1;
    }
    for (int row = range.firstRow; row <= range.lastRow; ++row)
      for (int c = range.firstColumn; c <= range.lastColumn; ++c) {
        const wxRect k = PreviewGrid::BlockRect(image, c, row, tileSize);
        // Looked up once for the whole block, so its pieces share the same buffers. A null result
        // is passed on to the tile as it is.
        PreviewBuffer* source = CoveringBuffer(m_sourceBuffers, k);
        PreviewBuffer* filtered = CoveringBuffer(m_filteredBuffers, k);
        PreviewBuffer* mask = m_hasTransparency ? CoveringBuffer(m_maskBuffers, k) : nullptr;
        const std::vector<wxRect> pieces = PreviewGrid::TilePieces(k, num, tileSize);
        const int n = std::min(num, PreviewGrid::CeilDiv(num * k.width, tileSize));
        for (size_t p = 0; p < pieces.size(); ++p) {
          // Blocks in the range can reach beyond the visible part, so each piece is tested by
          // itself and those out of view are not made.
          if (marks[place(c, row, int(p) % n, int(p) / n)] || !Meets(pieces[p], visible)) continue;
          m_tiles.Append(new PreviewTile(this, pieces[p], num, denom, source, m_geometry.GetDisplayFactor(), filtered,
                                         mask, m_source, m_bridge, m_displayMode));
        }
      }
  }
  if (locked) m_tileMutex.Unlock();
}

void Preview::DeleteTilesOutside(const wxRect& r) {
  const bool locked = LockTiles();
  TileList::compatibility_iterator node = m_tiles.GetFirst();
  while (node) {
    // Fetched before Erase, which frees the node and its link to the next one.
    TileList::compatibility_iterator next = node->GetNext();
    PreviewTile* t = node->GetData();
    if (!Meets(t->GetRect(), r)) {
      m_tiles.Erase(node);
      delete t;
    }
    node = next;
  }
  if (locked) m_tileMutex.Unlock();
}

void Preview::DeleteAllTiles() {
  const bool locked = LockTiles();
  for (PreviewTile* t : m_tiles) delete t;
  m_tiles.Clear();
  if (locked) m_tileMutex.Unlock();
}

// True means the buffer is deleted. False means the manager kept it, and the caller must drop its
// pointer without deleting the buffer.
bool Preview::ReleaseBuffer(PreviewBuffer* buffer) {
  if (!m_manager || m_manager->ReleaseBuffer(buffer)) {
    delete buffer;
    return true;
  }
  return false;
}

// Without all, only buffers not in use go. True tells the caller that nothing was left with the
// manager, so that data the buffers rely on may be deleted at once.
bool Preview::ReleaseImageBuffers(bool all) {
  bool ok = true;
  if (all) {
    // ReleaseBuffer stands before && so that it still runs after an earlier buffer has made ok
    // false; the other way round the remaining buffers would be skipped and then lost by Clear.
    for (PreviewBuffer* b : m_filteredBuffers) ok = ReleaseBuffer(b) && ok;
    m_filteredBuffers.Clear();
    for (PreviewBuffer* b : m_sourceBuffers) ok = ReleaseBuffer(b) && ok;
    m_sourceBuffers.Clear();
    return ok;
  }
  auto releaseUnused = [this](BufferList& list) {
    bool allDeleted = true;
    BufferList::compatibility_iterator node = list.GetFirst();
    while (node) {
      BufferList::compatibility_iterator next = node->GetNext();
      PreviewBuffer* b = node->GetData();
      if (!b->IsInUse()) {
        list.Erase(node);
        allDeleted = ReleaseBuffer(b) && allDeleted;
      }
      node = next;
    }
    return allDeleted;
  };
  // A filtered buffer handed to the manager may still read its source: the sources wait.
  if (!releaseUnused(m_filteredBuffers)) return false;
  return releaseUnused(m_sourceBuffers);
}

// Mask buffers are released one by one without a result, since no filter data depends on them.
void Preview::ReleaseMaskBuffers(bool all) {
  BufferList::compatibility_iterator node = m_maskBuffers.GetFirst();
  while (node) {
    BufferList::compatibility_iterator next = node->GetNext();
    PreviewBuffer* b = node->GetData();
    if (all || !b->IsInUse()) {
      m_maskBuffers.Erase(node);
      ReleaseBuffer(b);
    }
    node = next;
  }
}

// The member is cleared in both cases, so RebuildTiles can create new data at once while the
// manager still holds the old data for a running job.
void Preview::ReleaseFilterData(bool deleteNow) {
  if (!m_filterData) return;
  if (deleteNow || !m_manager)
    delete m_filterData;
  else
    m_manager->DeleteAfterJob(m_filterData);
  m_filterData = nullptr;
}

// Goes from users to what they use: tiles, filtered buffers, source buffers, masks, then the
// filter data, whose deletion waits if a buffer is still with the manager.
void Preview::ReleaseAll() {
  DeleteAllTiles();
  const bool ok = ReleaseImageBuffers(true);
  ReleaseMaskBuffers(true);
  ReleaseFilterData(ok);
}

// Layout 0 needs only the unfiltered picture and layouts 1 to 8 need both; other values request
// nothing.
void Preview::RequestVisibleTiles() {
  const wxRect visible = m_geometry.GetVisibleRect();
  const int layout = m_geometry.GetViewLayout();
  for (PreviewTile* t : m_tiles) {
    if (!Meets(t->GetRect(), visible)) continue;
    if (layout >= 0 && layout <= 8) t->UpdateUnfiltered();
    if (layout >= 1 && layout <= 8) t->UpdateFiltered(false);
  }
}

// The result is what Enqueue reported before the next job was started, or 0 when there is no
// manager and nothing was queued.
int Preview::QueueBufferFill(PreviewBuffer* buffer) {
  if (!m_manager) return 0;
  const int wait = m_manager->Enqueue(buffer);
  m_manager->StartNextJob();
  return wait;
}

// Only the filtered buffers are updated. The source buffers keep their pixels, so this suits
// changed filter settings rather than a changed image.
void Preview::InvalidateBuffers(bool repaint) {
  for (PreviewBuffer* b : m_filteredBuffers) b->Update(false);
  RequestVisibleTiles();
  if (repaint) RefreshImageArea();
}

// Existing tiles are switched in place, while later ones get the mode from m_displayMode in
// CreateTiles.
void Preview::SetDisplayMode(int mode) {
  if (mode == m_displayMode) return;
  m_displayMode = mode;
  for (PreviewTile* t : m_tiles) t->SetDisplayMode(mode);
  RequestVisibleTiles();
  RefreshImageArea();
}

// A tile may be deleted while its event is still queued; such an event matches no tile in the list
// and is dropped.
void Preview::OnTileStep(wxCommandEvent& event) {
  wxObject* object = event.GetEventObject();
  if (!object) return;
  // Found by address first: a deleted tile's pointer is never followed.
  for (PreviewTile* t : m_tiles)
    if (static_cast<wxObject*>(t) == object) {
      t->Step();
      return;
    }
}

void Preview::RefreshTileArea(const wxRect& imageRect) {
  for (const wxRect& r : m_geometry.WindowRectsOf(imageRect)) RefreshRect(r, true);
}

// Painting does not wait for the list: if the mutex is taken, this pass draws no tiles. Tiles
// whose bitmap is not ready are left out as well.
void Preview::DrawTiles(wxDC& dc, bool filtered) {
  if (m_tileMutex.TryLock() != wxMUTEX_NO_ERROR) return;
  const wxRect visible = m_geometry.GetVisibleRect();
  for (PreviewTile* t : m_tiles) {
    if (!Meets(t->GetRect(), visible)) continue;
    wxBitmap* b = filtered ? t->GetFilteredDisplayBitmap() : t->GetUnfilteredDisplayBitmap();
    if (!b || !b->IsOk()) continue;
    dc.DrawBitmap(*b, m_geometry.TilePosition(t->GetRect()), true);
  }
  m_tileMutex.Unlock();
}

// Draws the list twice, filtered tiles clipped to side 0 and unfiltered ones to side 1, so a tile
// crossing the separator appears in both passes.
void Preview::DrawSplitTiles(wxDC& dc) {
  if (!m_separator) return;
  if (m_tileMutex.TryLock() != wxMUTEX_NO_ERROR) return;
  const double f = m_geometry.GetDisplayFactor();
  const int num = m_geometry.GetScaleNum(), denom = m_geometry.GetScaleDenom();
  for (int side = 0; side < 2; ++side) {
    const wxRegion region = m_separator->GetSideRegion(side);
    // A new clipping region is intersected with the current one, so without this reset side 1
    // could draw only where both sides overlap.
    dc.DestroyClippingRegion();
    dc.SetDeviceClippingRegion(region);
    for (PreviewTile* t : m_tiles) {
      const wxPoint at = m_geometry.TilePosition(t->GetRect());
      // Tile rectangle in device pixels, to match the region. With f 1.5, num 1 and denom 2, a
      // tile 512 wide at x 100 becomes 384 wide at x 150. DrawBitmap below still takes the
      // unscaled position.
      const wxRect shown(int(at.x * f + 0.5), int(at.y * f + 0.5),
                         int(double(t->GetRect().width) * f / denom * num + 0.5),
                         int(double(t->GetRect().height) * f / denom * num + 0.5));
      if (region.Contains(shown) == wxOutRegion) continue;
      wxBitmap* b = side == 0 ? t->GetFilteredDisplayBitmap() : t->GetUnfilteredDisplayBitmap();
      if (!b || !b->IsOk()) continue;
      dc.DrawBitmap(*b, at, true);
    }
  }
  dc.DestroyClippingRegion();
  m_tileMutex.Unlock();
}

// The point is in image coordinates, not window coordinates. A visible point without a tile gives
// false, and otherwise the tile decides whether it has a value.
bool Preview::GetColourAt(const wxPoint& point, int16_t values[4]) const {
  if (!m_geometry.GetVisibleRect().Contains(point)) return false;
  for (const PreviewTile* t : m_tiles)
    if (t->GetRect().Contains(point)) return t->GetHostPixel(point, values);
  return false;
}
