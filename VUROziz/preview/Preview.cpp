#include "Preview.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/rawbmp.h>
#include <wx/settings.h>
#include <wx/tooltip.h>

#include "FilterGeometry.h"
#include "FilterObject.h"
#include "FilterThreadManager.h"
#include "HostBitmaps.h"
#include "Localizer/Localizer.h"
#include "Navigator.h"
#include "PreviewBufferPS.h"
#include "PreviewCursors.h"
#include "PreviewImageSource.h"
#include "PreviewSeparator.h"

wxBEGIN_EVENT_TABLE(Preview, wxControl)
  EVT_PAINT(Preview::OnPaint)
  EVT_ERASE_BACKGROUND(Preview::OnEraseBackground)
  EVT_COMMAND(kPreviewTileStepId, wxEVT_COMMAND_ENTER, Preview::OnTileStep)
  EVT_MOUSE_EVENTS(Preview::OnMouse)
  EVT_MOUSE_CAPTURE_LOST(Preview::OnMouseCaptureLost)
wxEND_EVENT_TABLE()

namespace {

constexpr int kCentred = wxALIGN_CENTER_HORIZONTAL | wxALIGN_CENTER_VERTICAL;
// Size of the arrangement icon in the gap of the separate view.
const wxSize kIconSize(19, 16);

wxRect ToWx(const tavRect& r) { return wxRect(r.x, r.y, r.w, r.h); }
tavRect ToTav(const wxRect& r) { return tavRect{r.x, r.y, r.width, r.height}; }

bool Meets(const wxRect& a, const wxRect& b) { return a.Intersects(b); }

// A double to int that saturates (NaN gives 0).
int SaturatingInt(double v) {
  if (!(v == v)) return 0;
  if (v >= 2147483647.0) return 2147483647;
  if (v <= -2147483648.0) return -2147483647 - 1;
  return static_cast<int>(v);
}

}  // namespace

Preview::Preview(wxWindow* parent, wxWindowID id, int scaleNum, int scaleDenom, int viewLayout, FilterRecord* record,
                 ColourConverter* converter, FilterObjectPreview* filterObject, PreviewImageSource* source,
                 FilterThreadManager* manager, PreviewChildObjectList** lists, size_t listCount, const wxPoint& pos,
                 const wxSize& size, bool framed, int zoomMode, bool hasDividerButton, int appearance,
                 const std::vector<PreviewZoom>* zoomTable, const wxString& title, const wxString& info)
    : m_filterObject(nullptr),
      m_record(record),
      m_source(source),
      m_manager(manager),
      m_hasDividerButton(hasDividerButton),
      m_converter(converter) {
  m_title = title;
  m_info = info;
  // 1. The control; its paint handler draws every pixel.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  Create(parent, id, pos, size, wxBORDER_NONE, wxDefaultValidator, "preview");
  // 2. The host's image.
  ReadImageFromHost();
  m_bridge = new BitmapHelperPS(record);
  // 3. Frame, captions, zoom mode, appearance.
  m_geometry.SetFramed(framed);
  m_geometry.SetCaptions(!title.empty(), !info.empty());
  m_geometry.SetZoomMode(zoomMode);
  // An unframed Preview keeps the medium pieces for its background cells.
  BuildPreviewFramePieces(1, m_corners, m_strips, &m_background, m_cornerShapes);
  if (framed && appearance >= 0 && appearance <= 2) SetAppearance(appearance, true);
  // 4. Layout and arrangement.
  m_geometry.SetViewLayout(viewLayout);
  m_geometry.SetArrangement(m_imageSize.x > m_imageSize.y ? 3 : 2);
  m_geometry.SetIconSize(kIconSize);
  // 5. Zoom.
  m_geometry.SetClientSize(GetClientSize());
  ComputeViewSize();
  if (zoomTable) m_geometry.SetZoomTable(zoomTable->data(), zoomTable->size());
  m_geometry.SetScale(scaleNum, scaleDenom);
  m_bufferScale = m_maskScale = m_geometry.GetScaleDenom();
  m_filterObject = filterObject;
  // 6. The zoom label's pieces and the handle markers; the view starts at the image's top-left.
  BuildPreviewMarkers(m_handleMarkers, &m_zoomLabelCap, &m_zoomLabelMiddle);
  ScrollTo(0, 0, 0);
  // 7. Transparency.
  m_hasFilterObject = m_filterObject != nullptr;
  m_hasTransparency = record && (record->haveMask || record->filterCase == 4);
  // 8-9. Filter data and the grid.
  if (m_filterObject && m_geometry.IsImageValid()) {
    m_bufferScale = m_filterObject->AdjustScale(m_geometry.GetScaleDenom());
    m_filterData = m_filterObject->CreateFilterData(m_bufferScale);
  }
  RebuildTiles(false);
  // 10. The checkerboard.
  if (m_hasTransparency) MakeTransparencyBrush();
  // 11. The overlay lists, and the own list for the divider.
  if (lists)
    for (size_t i = 0; i < listCount; ++i)
      if (lists[i]) {
        m_lists.push_back(lists[i]);
        lists[i]->AddListener(this);
      }
  m_ownList = new PreviewChildObjectList(0, wxString());
  m_ownList->AddListener(this);
  // 12. The divider.
  SetupSeparator();
  // 13. The working indicator, hidden.
  BuildWorkingBackdrop();
}

Preview::~Preview() {
  if (HasCapture()) ReleaseMouse();
  // A parent being deleted may already have deleted the lists and the manager it gave us.
  if (GetParent() && GetParent()->IsBeingDeleted()) {
    m_manager = nullptr;
  } else {
    for (PreviewChildObjectList* list : m_lists) list->RemoveListener(this);
  }
  m_lists.clear();
  m_hotObject = m_hotSelected = nullptr;
  m_ownList->RemoveListener(this);
  delete m_separator;
  m_separator = nullptr;
  delete m_ownList;
  m_ownList = nullptr;
  ReleaseAll();
  delete m_transparencyBrush;
  delete m_bridge;
}

void Preview::ReadImageFromHost() {
  wxRect image;
  if (m_record) {
    image = ToWx(GetHostFilterRect(m_record));
    const tavSize s = GetHostImageSize(m_record);
    m_imageSize = wxSize(s.width, s.height);
  }
  // An image is shown only when the host has one.
  if (m_imageSize.x <= 0 || m_imageSize.y <= 0) image = wxRect();
  m_geometry.SetImage(image);
}

void Preview::MakeTransparencyBrush() {
  if (m_transparencyBrush) return;
  wxImage pattern(16, 16);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      const unsigned char v = ((x / 8) + (y / 8)) % 2 ? 0xFF : 0xC0;
      pattern.SetRGB(x, y, v, v, v);
    }
  m_transparencyBrush = new wxBrush(wxBitmap(pattern));
}

// ---------------------------------------------------------------------------------------------
// Image, pipeline

void Preview::SetImageSource(FilterObjectPreview* filterObject, PreviewImageSource* source) {
  m_filterObject = filterObject;
  m_source = source;
  m_hasFilterObject = filterObject != nullptr;
  // Data made for another filter object does not serve this one.
  ReleaseAll();
  RebuildTiles(true);
  Refresh(false);
}

void Preview::OnImageAvailable() {
  if (m_geometry.IsImageValid()) return;
  ReadImageFromHost();
  if (!m_geometry.IsImageValid()) return;
  m_hasTransparency = m_record && (m_record->haveMask || m_record->filterCase == 4);
  if (m_hasTransparency) MakeTransparencyBrush();
  m_geometry.SetArrangement(m_imageSize.x > m_imageSize.y ? 3 : 2);
  if (m_geometry.GetZoomMode() == 1) {
    ComputeViewSize();
    m_geometry.SetScale(0, 0);
  }
  ComputeViewSize();
  const wxRect image = m_geometry.GetImageRect();
  ScrollTo(image.x + image.width / 2 + 0.5, image.y + image.height / 2 + 0.5, kCentred);
  RebuildTiles(true);
  SetupSeparator();
  Refresh(true);
}

// ---------------------------------------------------------------------------------------------
// Geometry

void Preview::GetScale(int* num, int* denom) const {
  if (num) *num = m_geometry.GetScaleNum();
  if (denom) *denom = m_geometry.GetScaleDenom();
}

bool Preview::AcceptsFocusFromKeyboard() const { return AcceptsFocus() && IsScrollable(); }

wxPoint Preview::ToImageAreaPoint(const wxPoint& p, bool* first) const {
  return m_geometry.ToImageAreaPoint(p, m_dragging, m_pressInFirst, first);
}

PreviewViewInfo Preview::GetViewInfo(int64_t flags) const {
  const wxRect i = m_geometry.GetImageRect(), v = m_geometry.GetVisibleRect();
  const wxPoint o = m_geometry.GetDisplayOffset();
  return PreviewViewInfo{i.x,
                         i.y,
                         i.width,
                         i.height,
                         v.x,
                         v.y,
                         v.width,
                         v.height,
                         o.x,
                         o.y,
                         m_geometry.GetScaleNum(),
                         m_geometry.GetScaleDenom(),
                         m_geometry.GetDisplayFactor(),
                         flags};
}

wxPoint Preview::WindowToImagePoint(const wxPoint& p) const {
  if (m_geometry.HitTest(p) != 2) return wxPoint(-1, -1);
  bool first = true;
  const wxPoint a = m_geometry.ToImageAreaPoint(p, false, true, &first);
  const wxRect v = m_geometry.GetVisibleRect();
  const wxPoint o = m_geometry.GetDisplayOffset();
  const int num = m_geometry.GetScaleNum(), denom = m_geometry.GetScaleDenom();
  const wxPoint q(v.x + PreviewGrid::FloorDiv(a.x + o.x, num) * denom,
                  v.y + PreviewGrid::FloorDiv(a.y + o.y, num) * denom);
  return m_geometry.GetImageRect().Contains(q) ? q : wxPoint(-1, -1);
}

void Preview::SetScale(int num, int denom) { m_geometry.SetScale(num, denom); }

void Preview::SetScaleAndUpdate(int num, int denom, double displayFactor) {
  double cx = 0, cy = 0;
  GetViewCentre(&cx, &cy);
  const int oldNum = m_geometry.GetScaleNum(), oldDenom = m_geometry.GetScaleDenom();
  const double oldFactor = m_geometry.GetDisplayFactor();
  m_geometry.SetScale(num, denom);
  // The fractional fit mode's factor is not used by this system: it stays 1.0.
  (void)displayFactor;
  m_geometry.SetDisplayFactor(1.0);
  if (m_geometry.GetScaleNum() == oldNum && m_geometry.GetScaleDenom() == oldDenom &&
      m_geometry.GetDisplayFactor() == oldFactor)
    return;
  ScrollTo(cx, cy, kCentred);
  RebuildTiles(true);
  Refresh(false);
}

void Preview::SetZoomMode(int mode) {
  if (mode == m_geometry.GetZoomMode()) return;
  m_geometry.SetZoomMode(mode);
  ComputeViewSize();
}

void Preview::ComputeViewSize() {
  m_geometry.SetClientSize(GetClientSize());
  m_geometry.ComputeViewSize();
}

void Preview::ScrollTo(double cx, double cy, int flags) {
  m_geometry.SetClientSize(GetClientSize());
  m_geometry.ScrollTo(cx, cy, flags);
  LayoutImageAreas();
}

void Preview::ScrollToPoint(int x, int y, int flags) {
  m_geometry.SetClientSize(GetClientSize());
  m_geometry.ScrollToPoint(x, y, flags);
  LayoutImageAreas();
}

void Preview::LayoutImageAreas() {
  m_geometry.SetClientSize(GetClientSize());
  m_geometry.LayoutImageAreas();
  if (m_separator && m_separatorShown) m_separator->SetBounds(m_geometry.GetImageArea(), m_geometry.GetClientSize());
  if (m_navigator) m_navigator->OnMainPreviewScrolled(this, m_geometry.GetVisibleRect());
  if (m_geometry.IsFramed()) m_frame = ComputeFrameLayout(m_geometry.GetDecorationRect(), m_geometry.GetClientSize());
}

void Preview::ScrollToAndRefresh(double cx, double cy, int flags) {
  ScrollTo(cx, cy, flags);
  RebuildTiles(false);
  RefreshImageArea();
}

wxRect Preview::CentreOnRect(const wxRect& r) {
  ScrollTo(r.x + r.width * 0.5, r.y + r.height * 0.5, kCentred);
  RebuildTiles(false);
  RefreshImageArea();
  return m_geometry.GetVisibleRect();
}

void Preview::SetLoupePoint(const wxPoint& point, bool centre) {
  if (point == m_loupePoint) return;
  m_loupePoint = point;
  if (centre && point != wxPoint(-1, -1)) {
    ScrollTo(point.x, point.y, kCentred);
    RebuildTiles(false);
  }
  RefreshImageArea();
}

void Preview::SetViewLayout(int layout) {
  const int old = m_geometry.GetViewLayout();
  if (layout == old) return;
  m_geometry.SetViewLayout(layout);
  const bool twoNow = m_geometry.IsTwoImages(), twoBefore = old >= 2 && old <= 4;
  if (twoNow || twoBefore) {
    double cx = 0, cy = 0;
    GetViewCentre(&cx, &cy);
    const int oldDenom = m_geometry.GetScaleDenom();
    ComputeViewSize();
    if (m_geometry.GetZoomMode() == 1) m_geometry.SetScale(0, 0);
    ScrollTo(cx, cy, kCentred);
    RebuildTiles(m_geometry.GetScaleDenom() != oldDenom);
  }
  PlaceSeparator();
  RequestVisibleTiles();
  if (twoNow || twoBefore || (old >= 5 && old <= 8))
    Refresh(false);
  else
    RefreshImageArea();
}

void Preview::ToggleSeparateArrangement() {
  const int arrangement = m_geometry.GetArrangement() == 2 ? 3 : 2;
  m_geometry.SetArrangement(arrangement);
  // Passing through the arrangement's own layout recomputes the two-image geometry.
  SetViewLayout(arrangement);
  m_geometry.SetViewLayout(4);
  ComputeViewSize();
  LayoutImageAreas();
  Refresh(false);
}

void Preview::RefreshImageArea() {
  wxRect r = m_geometry.GetImageArea();
  if (m_geometry.IsSideBySide()) r.width += m_geometry.GetSecondImageArea().width + kPreviewImageGap;
  if (m_geometry.IsOneAboveOther()) r.height += m_geometry.GetSecondImageArea().height + kPreviewImageGap;
  RefreshRect(r, false);
}

wxColour Preview::GetInheritedBackgroundColour() const {
  for (const wxWindow* w = this; w; w = w->GetParent())
    if (w->UseBgCol()) return w->GetBackgroundColour();
  return GetBackgroundColour();
}

void Preview::DoSetSize(int x, int y, int width, int height, int sizeFlags) {
  double cx = 0, cy = 0;
  GetViewCentre(&cx, &cy);
  const wxSize before = GetClientSize();
  wxControl::DoSetSize(x, y, width, height, sizeFlags);
  if (GetClientSize() == before) return;
  ComputeViewSize();
  const int oldDenom = m_geometry.GetScaleDenom();
  if (m_geometry.GetZoomMode() == 1) m_geometry.SetScale(0, 0);
  ScrollTo(cx, cy, kCentred);
  RebuildTiles(m_geometry.GetScaleDenom() != oldDenom);
  Refresh(false);
}

void Preview::SetCursorKind(int kind) {
  if (kind == m_cursorKind) return;
  m_cursorKind = kind;
  if (kind < 0 || kind > 8) return;
  wxCursor cursor;
  if (kind == 0)
    cursor = wxCursor(wxCURSOR_ARROW);
  else if (kind <= 6)
    cursor = wxCursor(PreviewCursorPicture(kind));
  else
    cursor = m_customCursors[kind - 7];
  SetCursor(cursor);
  RefreshRect(wxRect(0, 0, 16, 16), false);
}

void Preview::ShowWorkingIndicator(bool show) {
  if (show == m_workingShown) return;
  m_workingShown = show;
  Refresh(true);
}

void Preview::SetWorkingProgress(double fraction) {
  m_workingProgress = fraction;
  Refresh(true);
}

// ---------------------------------------------------------------------------------------------
// Overlays

void Preview::Update(PreviewChildObjectList*, PreviewChildEvent* event, PreviewChildObject* object, wxRect) {
  // Codes 5 and 6 may arrive under a list's lock: nothing here locks a list.
  const int code = event ? event->GetCode() : 0;
  if (code == kChildRemoved) {
    if (object && object == m_hotObject) {
      if (m_leftButton) {
        m_dragging = m_leftButton = false;
        if (HasCapture()) ReleaseMouse();
      }
      m_hotObject = nullptr;
      UnsetToolTip();
    }
    if (object && object == m_hotSelected) m_hotSelected = nullptr;
    RefreshImageArea();
    return;
  }
  if (code == kChildAdded && m_dragging && !m_hotObject && object) {
    // An object placed during a press takes over the drag at once.
    m_hotObject = object;
    object->OnLeftDown(AreaPoint(m_pressPosition), GetViewInfo(event->GetFlags()), this, m_hotSelected != nullptr);
  }
  if (code == kChildSelected) m_hotSelected = object && object == m_hotObject ? object : nullptr;
  if (object && object->IsKindOf(wxCLASSINFO(PreviewSeparator)))
    Refresh(true);
  else
    RefreshImageArea();
}

void Preview::SetupSeparator() {
  if (m_separator || !m_geometry.IsImageValid() || !m_ownList) return;
  const wxRect area = m_geometry.GetImageArea();
  const int w = area.width, h = area.height;
  const int layout = m_geometry.GetViewLayout();
  const wxPoint start = layout == 6 ? wxPoint(w, h / 2) : wxPoint(w / 2, 0);
  const wxPoint end = layout == 6 ? wxPoint(0, h / 2) : wxPoint(w / 2, h);
  const wxSize handle = m_hasDividerButton ? m_handleMarkers[0].GetSize() : wxSize(-1, -1);
  m_separatorShown = layout >= 5 && layout <= 8;
  m_separator = new PreviewSeparator(m_ownList, m_geometry.GetImageRect(), GetFont(), area,
                                     m_geometry.GetClientSize(), start, end, false, handle);
  // Layout 5 is the split with the turnable divider.
  m_separator->SetTurnable(layout == 5);
}

void Preview::PlaceSeparator() {
  if (!m_geometry.IsImageValid()) return;
  const int layout = m_geometry.GetViewLayout();
  m_separatorShown = layout >= 5 && layout <= 8;
  if (!m_separatorShown || !m_separator) return;
  const wxRect area = m_geometry.GetImageArea();
  m_separator->SetBounds(area, m_geometry.GetClientSize());
  const int w = area.width, h = area.height;
  if (layout == 7) m_separator->SetLine(wxPoint(w / 2, 0), wxPoint(w / 2, h));
  if (layout == 6) m_separator->SetLine(wxPoint(w, h / 2), wxPoint(0, h / 2));
  m_separator->SetTurnable(layout == 5);
}

int Preview::HitTestSeparator(const wxPoint& p, const PreviewViewInfo& view) {
  if (m_separatorShown && m_separator && m_separator->HitTest(AreaPoint(p), view, IsHotSelected(m_separator))) {
    m_hotObject = m_separator;
    return 4;
  }
  m_hotObject = nullptr;
  return 0;
}

int Preview::HitTestOverlays(const wxPoint& p, const PreviewViewInfo& view) {
  // Walked without the lists' locks: every change of them happens on this thread.
  const wxPoint a = AreaPoint(p);
  PreviewChildObject* hit = nullptr;
  for (PreviewChildObjectList* list : m_lists)
    for (PreviewChildObject* object : *list)
      if (object && object->IsVisible() && object->HitTest(a, view, IsHotSelected(object))) hit = object;
  m_hotObject = hit;
  return hit ? 3 : 0;
}

// ---------------------------------------------------------------------------------------------
// Pointer, keys and tools

namespace {

bool IsSeparator(const PreviewChildObject* object) {
  return object && object->IsKindOf(wxCLASSINFO(PreviewSeparator));
}

int64_t FlagsOf(const wxMouseEvent& event, bool space) {
  // Command is the toolkit's command key: Control here.
  int64_t flags = 0;
  if (event.AltDown()) flags |= kPreviewAlt;
  if (event.ShiftDown()) flags |= kPreviewShift;
  if (event.CmdDown()) flags |= kPreviewCommand;
  if (space) flags |= kPreviewSpace;
  return flags;
}

wxRect Spanned(const wxPoint& a, const wxPoint& b) {
  return wxRect(std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x) + 1, std::abs(b.y - a.y) + 1);
}

wxCursor CursorFrom(const wxImage& picture, const wxPoint& hotSpot) {
  wxImage img = picture;
  img.SetOption(wxIMAGE_OPTION_CUR_HOTSPOT_X, hotSpot.x);
  img.SetOption(wxIMAGE_OPTION_CUR_HOTSPOT_Y, hotSpot.y);
  return wxCursor(img);
}

}  // namespace

wxPoint Preview::AreaPoint(const wxPoint& p) const {
  bool first = true;
  return m_geometry.ToImageAreaPoint(p, m_dragging, m_pressInFirst, &first);
}

wxPoint Preview::ImagePointOf(const wxPoint& p) const {
  const wxPoint a = AreaPoint(p), o = m_geometry.GetDisplayOffset();
  const wxRect v = m_geometry.GetVisibleRect();
  const int64_t num = m_geometry.GetScaleNum(), denom = m_geometry.GetScaleDenom();
  return wxPoint(int((a.x + o.x) * denom / num) + v.x, int((a.y + o.y) * denom / num) + v.y);
}

void Preview::PreciseImagePointOf(const wxPoint& p, double out[2]) const {
  const wxPoint a = AreaPoint(p), o = m_geometry.GetDisplayOffset();
  const wxRect v = m_geometry.GetVisibleRect();
  const double num = m_geometry.GetScaleNum(), denom = m_geometry.GetScaleDenom();
  out[0] = (a.x + o.x) * denom / num + v.x;
  out[1] = (a.y + o.y) * denom / num + v.y;
}

void Preview::Notify(int code, long extra, void* data, const wxString& text) {
  wxCommandEvent event(wxEVT_COMMAND_ENTER, GetId());
  event.SetInt(code);
  event.SetExtraLong(extra);
  event.SetClientData(data);
  event.SetString(text);
  GetEventHandler()->ProcessEvent(event);
}

void Preview::SetTool(int tool) {
  m_tool = tool;
  UpdateEffectiveTool(0);
}

void Preview::SetEffectiveTool(int tool) {
  if (!m_dragging) m_effectiveTool = tool;
}

void Preview::SetModifierKeys(int64_t flags) {
  m_wheelRemainder = 0;
  UpdateEffectiveTool(flags);
  if (m_navigator) m_navigator->SetModifierKeys(flags);
  m_spaceHeld = (flags & kPreviewSpace) != 0;
}

void Preview::UpdateEffectiveTool(int64_t flags) {
  const bool fit = m_geometry.GetZoomMode() == 1;
  const bool command = (flags & kPreviewCommand) != 0, space = (flags & kPreviewSpace) != 0;
  int tool = m_effectiveTool;
  // Only the plain tool and the loupe in fit mode switch during a drag; the rest waits for the
  // release, which calls this again.
  auto idle = [&](int t) {
    if (!m_dragging) tool = t;
  };
  switch (m_tool) {
    case 0: tool = fit ? 2 : 1; break;
    case 4:
      if (space && !fit)
        idle(1);
      else
        idle(4);
      break;
    case 5:
      if (fit)
        tool = 2;
      else if (space)
        idle(1);
      else
        idle(4);
      break;
    default:
      if (command && space)
        idle(3);
      else if (command)
        idle(2);
      else if (space)
        idle(1);
      else
        idle(m_tool);
      break;
  }
  // Before the dialog is on screen there is no pointer position to map (the toolkit complains).
  const wxPoint p = IsShownOnScreen() ? ScreenToClient(wxGetMousePosition()) : wxPoint(-1, -1);
  const bool changed = tool != m_effectiveTool;
  m_effectiveTool = tool;
  if (m_hotObject) {
    if (!changed) return;
    m_hotObject->OnMouseLeave(AreaPoint(p), GetViewInfo(flags), this);
    m_hotObject = nullptr;
  }
  DispatchToTool(wxEVT_MOTION, p, flags);
}

void Preview::SetCustomTool(const wxString& name, const wxImage& picture1, const wxImage* picture2, wxPoint hot1,
                            wxPoint hot2) {
  if (hot1.x < 0) hot1.x = 6;
  if (hot1.y < 0) hot1.y = 6;
  wxCursor cursor2(wxCURSOR_ARROW);
  if (picture2 && picture2->IsOk()) {
    if (hot2.x < 0) hot2.x = hot1.x;
    if (hot2.y < 0) hot2.y = hot1.y;
    cursor2 = CursorFrom(*picture2, hot2);
  }
  SetCustomToolData(name, CursorFrom(picture1, hot1), cursor2);
}

void Preview::SetCustomToolData(const wxString& name, const wxCursor& cursor1, const wxCursor& cursor2) {
  m_customToolName = name;
  m_customCursors[0] = cursor1;
  m_customCursors[1] = cursor2;
  m_cursorKind = -1;
  m_tool = m_tool == 0 || m_tool == 5 ? 5 : 4;
  UpdateEffectiveTool(0);
}

void Preview::DispatchToTool(wxEventType type, const wxPoint& p, int64_t flags) {
  switch (m_effectiveTool) {
    case 1: OnMouseHandTool(type, p, flags); break;
    case 2: OnMouseArrowTool(type, p, flags); break;
    case 3: OnMouseZoomTool(type, p, flags); break;
    case 4: OnMouseCustomTool(type, p, flags); break;
    default: break;
  }
}

void Preview::OnMouse(wxMouseEvent& event) {
  const int64_t flags = FlagsOf(event, m_spaceHeld);
  const wxPoint p = event.GetPosition();
  const wxEventType type = event.GetEventType();
  if (type == wxEVT_LEFT_DOWN) {
    if (!m_dragging) {
      UpdateEffectiveTool(flags);
      m_pressPosition = p;
      bool first = true;
      m_geometry.ToImageAreaPoint(p, false, true, &first);
      m_pressInFirst = first;
      GetViewCentre(&m_pressCentre[0], &m_pressCentre[1]);
      m_altAtPress = event.AltDown();
      m_shiftAtPress = event.ShiftDown();
      if (!HasCapture()) CaptureMouse();
      m_dragging = m_leftButton = true;
      DispatchToTool(type, p, flags);
    }
    event.Skip();
  } else if (type == wxEVT_LEFT_UP) {
    if (m_dragging) {
      DispatchToTool(type, p, flags);
      if (HasCapture()) ReleaseMouse();
      m_dragging = m_leftButton = false;
      UpdateEffectiveTool(flags);
      DispatchToTool(wxEVT_MOTION, p, flags);
      if (m_navigator)
        m_navigator->TrackMainPreviewPoint(this, HitTest(p) == 2 ? ImagePointOf(p) : wxPoint(-1, -1));
    }
    event.Skip();
  } else if (type == wxEVT_RIGHT_DOWN) {
    if (!m_dragging) {
      if (HitTestOverlays(p, GetViewInfo(flags)) == 3) {
        DispatchToTool(type, p, flags);
      } else {
        const int code = HitTest(p);
        if (!HasCapture()) CaptureMouse();
        m_dragging = true;
        m_leftButton = false;
        const wxPoint q = ImagePointOf(p);
        int32_t point[2] = {q.x, q.y};
        Notify(kPreviewContextPress, code == 2 ? 1 : 0, point);
      }
    }
    event.Skip();
  } else if (type == wxEVT_RIGHT_UP) {
    if (m_dragging) {
      if (HasCapture()) ReleaseMouse();
      m_dragging = false;
    } else {
      event.Skip();
    }
  } else if (type == wxEVT_MOTION) {
    if (!m_leftButton) UpdateEffectiveTool(flags);
    bool made = false;
    wxPoint point(-1, -1);
    if (m_navigator && (!m_dragging || m_effectiveTool == 4)) {
      if (HitTest(p) == 2) point = ImagePointOf(p);
      made = true;
    }
    DispatchToTool(type, p, flags);
    if (made && m_navigator) m_navigator->TrackMainPreviewPoint(this, point);
  } else if (type == wxEVT_ENTER_WINDOW) {
    if (!m_leftButton) Refresh(true);
  } else if (type == wxEVT_LEAVE_WINDOW) {
    if (!m_leftButton) {
      if (m_navigator) m_navigator->TrackMainPreviewPoint(this, wxPoint(-1, -1));
      if (m_hotObject) {
        m_hotObject->OnMouseLeave(AreaPoint(p), GetViewInfo(flags), this);
        m_hotObject = nullptr;
      }
      Refresh(true);
    }
  } else if (type == wxEVT_LEFT_DCLICK) {
    OnDoubleClick(p, flags);
  } else if (type == wxEVT_MOUSEWHEEL) {
    const wxRect v = m_geometry.GetVisibleRect(), image = m_geometry.GetImageRect();
    if (v.width < image.width || v.height < image.height) {
      const int delta = event.GetWheelDelta();
      if (delta == 0) return;  // a smooth-scroll event without a notch size
      m_wheelRemainder += event.GetWheelRotation();
      const int steps = m_wheelRemainder / delta;
      m_wheelRemainder -= steps * delta;
      if (steps == 0) return;
      const double length = (event.ShiftDown() ? 100.0 : 3.0) * m_geometry.GetScaleDenom() / m_geometry.GetScaleNum();
      double c[2];
      GetViewCentre(&c[0], &c[1]);
      if (event.CmdDown())
        c[0] -= steps * length;
      else
        c[1] -= steps * length;
      ScrollTo(c[0], c[1], kCentred);
      RebuildTiles(false);
      RefreshImageArea();
    } else {
      event.Skip();
      event.ResumePropagation(65);
    }
  } else {
    event.Skip();
  }
}

void Preview::OnMouseCaptureLost(wxMouseCaptureLostEvent&) {
  if (m_hotObject)
    m_hotObject->OnLeftUp(m_pressPosition, GetViewInfo(0), this, IsHotSelected(m_hotObject));
  SetCursorKind(-1);
  m_dragging = m_leftButton = false;
  // A band whose release never comes ends with the capture.
  if (m_rubberBand) {
    m_rubberBand = false;
    Refresh(true);
  }
}

void Preview::ObjectPress(const wxPoint& p, const PreviewViewInfo& info) {
  if (!m_hotObject) return;
  if (m_shiftAtPress && !m_altAtPress && !IsSeparator(m_hotObject)) {
    m_hotSelected = nullptr;
    wxRect r(m_hotObject->GetPosition(), wxSize(1, 1));
    Notify(kPreviewSelectRect, 2, &r);
    Refresh(true);
  } else {
    SetCursorKind(-1);
    m_hotObject->OnLeftDown(AreaPoint(p), info, this, IsHotSelected(m_hotObject));
  }
}

void Preview::ObjectDrag(const wxPoint& p, const PreviewViewInfo& info) {
  if (m_duplicatePending) {
    PreviewChildObject* copy = m_hotObject;
    Notify(kPreviewDuplicate, 0, &copy);
    if (copy && copy != m_hotObject) {
      if (m_hotObject) m_hotObject->OnMouseLeave(AreaPoint(p), info, this);
      m_hotObject = copy;
      const wxPoint a = AreaPoint(m_pressPosition);
      copy->OnMouseEnter(a, info, this, false);
      copy->OnLeftDown(a, info, this, false);
    }
    m_duplicatePending = false;
  }
  if (!m_hotObject) return;
  if (m_shiftAtPress && !m_altAtPress && !IsSeparator(m_hotObject)) {
    const int num = m_geometry.GetScaleNum(), denom = m_geometry.GetScaleDenom();
    int32_t offset[2] = {(p.x - m_pressPosition.x) * denom / num, (p.y - m_pressPosition.y) * denom / num};
    Notify(kPreviewMoveObjects, 0, offset);
    Refresh(true);
    return;
  }
  m_hotObject->OnDrag(AreaPoint(p), info, this);
}

void Preview::SetIconHover(bool hover) {
  if (hover == m_iconHover) return;
  m_iconHover = hover;
  RefreshRect(m_geometry.GetIconRect(), false);
}

void Preview::Hover(const wxPoint& p, const PreviewViewInfo& info, bool hand) {
  PreviewChildObject* previous = m_hotObject;
  const wxPoint a = AreaPoint(p);
  int code;
  if (m_separatorShown && m_separator && m_separator->HitTest(a, info, IsHotSelected(m_separator))) {
    m_hotObject = m_separator;
    code = 4;
  } else {
    m_hotObject = nullptr;
    code = HitTestOverlays(p, info);
    if (code == 0) code = HitTest(p);
  }
  if (m_geometry.IsTwoImages()) SetIconHover(code == 6);
  if (previous && previous != m_hotObject) previous->OnMouseLeave(a, info, this);
  switch (code) {
    case 3:
    case 4:
      SetCursorKind(-1);
      if (m_hotObject == previous)
        m_hotObject->OnMouseMove(a, info, this, IsHotSelected(m_hotObject));
      else
        m_hotObject->OnMouseEnter(a, info, this, IsHotSelected(m_hotObject));
      break;
    case 1: SetCursorKind(0); break;
    case 2: SetCursorKind(hand && IsScrollable() ? 1 : 0); break;
    default: break;
  }
}

bool Preview::PressOnSeparatorOrObject(const wxPoint& p, const PreviewViewInfo& info, int* code) {
  if (m_separatorShown && m_separator && m_separator->HitTest(AreaPoint(p), info, IsHotSelected(m_separator))) {
    m_hotObject = m_separator;
    ObjectPress(p, info);
    *code = 4;
    return true;
  }
  m_hotObject = nullptr;
  *code = HitTestOverlays(p, info);
  if (*code == 0) *code = HitTest(p);
  if (*code == 3) {
    ObjectPress(p, info);
    return true;
  }
  if (*code == 6) ToggleSeparateArrangement();
  return false;
}

void Preview::StartRubberBand(const wxPoint& p) {
  m_rubberBand = true;
  m_rubberRect = Spanned(AreaPoint(m_pressPosition), AreaPoint(p));
  const wxRect origin = m_pressInFirst ? m_geometry.GetImageArea() : m_geometry.GetSecondImageArea();
  wxRect dirty = m_rubberRect;
  dirty.Offset(origin.GetTopLeft());
  RefreshRect(dirty, false);
}

void Preview::OnMouseHandTool(wxEventType type, const wxPoint& p, int64_t flags) {
  const PreviewViewInfo info = GetViewInfo(flags);
  if (type == wxEVT_LEFT_DOWN) {
    int code = 0;
    if (!PressOnSeparatorOrObject(p, info, &code)) {
      if (code == 2) {
        if (m_geometry.GetViewLayout() == 1) {
          RequestVisibleTiles();
          RefreshRect(m_geometry.GetImageArea(), false);
        }
        SetCursorKind(IsScrollable() ? 2 : 0);
      } else if (code == 1) {
        SetCursorKind(0);
      }
    }
    m_duplicatePending = m_altAtPress && m_hotObject && !IsSeparator(m_hotObject);
  } else if (type == wxEVT_LEFT_UP) {
    if (!m_hotObject) {
      // The filtered image comes back after a pan.
      if (m_geometry.GetViewLayout() == 1) RefreshRect(m_geometry.GetImageArea(), false);
    } else if (!(m_shiftAtPress && !m_altAtPress && !IsSeparator(m_hotObject))) {
      m_hotObject->OnLeftUp(AreaPoint(p), info, this, IsHotSelected(m_hotObject));
    }
    Notify(kPreviewHandRelease, 0, nullptr);
  } else if (type == wxEVT_RIGHT_DOWN) {
    if (m_separatorShown && m_separator && m_separator->HitTest(AreaPoint(p), info, IsHotSelected(m_separator))) {
      m_hotObject = m_separator;
      return;
    }
    if (HitTestOverlays(p, info) == 3 && !m_shiftAtPress && !m_altAtPress) {
      SetCursorKind(-1);
      m_hotObject->OnRightDown(AreaPoint(p), info, this, IsHotSelected(m_hotObject));
    }
  } else if (type == wxEVT_MOTION) {
    if (!m_leftButton) {
      Hover(p, info, true);
    } else if (m_hotObject) {
      ObjectDrag(p, info);
    } else if (HitTest(m_pressPosition) == 2) {
      const int num = m_geometry.GetScaleNum(), denom = m_geometry.GetScaleDenom();
      const double cx = m_pressCentre[0] - double((p.x - m_pressPosition.x) * denom) / num;
      const double cy = m_pressCentre[1] - double((p.y - m_pressPosition.y) * denom) / num;
      ScrollTo(cx, cy, kCentred);
      RebuildTiles(false);
      RefreshImageArea();
    }
  }
}

void Preview::OnMouseArrowTool(wxEventType type, const wxPoint& p, int64_t flags) {
  const PreviewViewInfo info = GetViewInfo(flags);
  if (type == wxEVT_LEFT_DOWN) {
    int code = 0;
    PressOnSeparatorOrObject(p, info, &code);
    m_rubberBand = false;
    m_duplicatePending = m_altAtPress && m_hotObject && !IsSeparator(m_hotObject);
  } else if (type == wxEVT_LEFT_UP) {
    if (m_hotObject) {
      if (!(m_shiftAtPress && !m_altAtPress && !IsSeparator(m_hotObject)))
        m_hotObject->OnLeftUp(AreaPoint(p), info, this, IsHotSelected(m_hotObject));
    } else {
      m_hotSelected = nullptr;
      if (m_rubberBand) {
        wxRect r = Spanned(ImagePointOf(m_pressPosition), ImagePointOf(p));
        Notify(kPreviewSelectRect, (m_altAtPress ? 1 : 0) + (m_shiftAtPress ? 2 : 0), &r);
      } else {
        Notify(kPreviewArrowClick, 0, nullptr);
      }
      Refresh(true);
    }
    m_rubberBand = false;
  } else if (type == wxEVT_RIGHT_DOWN) {
    OnMouseHandTool(type, p, flags);
  } else if (type == wxEVT_MOTION) {
    if (m_rubberBand) {
      UpdateRubberBand(p);
    } else if (m_leftButton) {
      const wxPoint d = p - m_pressPosition;
      if (m_hotObject)
        ObjectDrag(p, info);
      else if (HitTest(m_pressPosition) == 2 && d.x * d.x + d.y * d.y > 16)
        StartRubberBand(p);
    } else {
      Hover(p, info, false);
    }
  }
}

void Preview::OnMouseZoomTool(wxEventType type, const wxPoint& p, int64_t flags) {
  if (type == wxEVT_LEFT_DOWN) {
    m_rubberBand = false;
    if (HitTest(p) == 6) ToggleSeparateArrangement();
  } else if (type == wxEVT_LEFT_UP) {
    m_hotObject = nullptr;
    const int code = HitTest(p);
    if (code != 2 && !m_rubberBand) {
      if (code == 1) SetCursorKind(0);
      m_rubberBand = false;
      return;
    }
    wxPoint a = AreaPoint(p);
    if (m_rubberBand) {
      const wxPoint b = AreaPoint(m_pressPosition);
      a = wxPoint((a.x + b.x) / 2, (a.y + b.y) / 2);
    }
    const wxPoint o = m_geometry.GetDisplayOffset();
    const wxRect v = m_geometry.GetVisibleRect();
    const double num = m_geometry.GetScaleNum(), denom = m_geometry.GetScaleDenom();
    const double centre[2] = {(a.x + o.x) * denom / num + v.x, (a.y + o.y) * denom / num + v.y};
    const bool zoomIn = m_rubberBand || !m_altAtPress;
    m_rubberBand = false;
    ZoomStep(zoomIn, centre);
  } else if (type == wxEVT_MOTION) {
    if (m_rubberBand) {
      UpdateRubberBand(p);
    } else if (m_leftButton) {
      const wxPoint d = p - m_pressPosition;
      if (!m_altAtPress && HitTest(m_pressPosition) == 2 && d.x * d.x + d.y * d.y > 16) StartRubberBand(p);
    } else {
      if (m_hotObject) {
        m_hotObject->OnMouseLeave(AreaPoint(p), GetViewInfo(flags), this);
        m_hotObject = nullptr;
      }
      const int code = HitTest(p);
      if (m_geometry.IsTwoImages()) SetIconHover(code == 6);
      if (code == 2) SetCursorKind(flags & kPreviewAlt ? 6 : 5);
      if (code == 1) SetCursorKind(0);
    }
  }
}

void Preview::OnMouseCustomTool(wxEventType type, const wxPoint& p, int64_t flags) {
  const PreviewViewInfo info = GetViewInfo(flags);
  auto notify = [&](int code) {
    // The image point's quotient is also divided by the display factor before truncation.
    const wxPoint a = AreaPoint(p), o = m_geometry.GetDisplayOffset();
    const wxRect v = m_geometry.GetVisibleRect();
    const double num = m_geometry.GetScaleNum(), denom = m_geometry.GetScaleDenom();
    const double f = m_geometry.GetDisplayFactor() > 0 ? m_geometry.GetDisplayFactor() : 1.0;
    int32_t point[2] = {SaturatingInt((a.x + o.x) * denom / num / f) + v.x,
                        SaturatingInt((a.y + o.y) * denom / num / f) + v.y};
    Notify(code, HitTest(p) == 2 ? 1 : 0, point, m_customToolName);
    m_rubberBand = false;
  };
  if (type == wxEVT_LEFT_DOWN) {
    if (m_hotObject) {
      m_hotObject->OnMouseLeave(AreaPoint(p), info, this);
      m_hotObject = nullptr;
    }
    if (HitTest(p) == 6) ToggleSeparateArrangement();
    notify(kPreviewCustomPress);
  } else if (type == wxEVT_LEFT_UP) {
    if (m_hotObject) m_hotObject->OnLeftUp(AreaPoint(p), info, this, true);
    notify(kPreviewCustomRelease);
  } else if (type == wxEVT_MOTION) {
    if (m_leftButton) {
      if (m_hotObject) m_hotObject->OnDrag(AreaPoint(p), info, this);
      notify(kPreviewCustomDrag);
    } else {
      if (m_hotObject) {
        m_hotObject->OnMouseLeave(AreaPoint(p), info, this);
        m_hotObject = nullptr;
      }
      const int code = HitTest(p);
      if (m_geometry.IsTwoImages()) SetIconHover(code == 6);
      if (code == 2) SetCursorKind(7);
      if (code == 1) SetCursorKind(8);
    }
  }
}

void Preview::UpdateRubberBand(const wxPoint& p) {
  const wxPoint a = AreaPoint(m_pressPosition);
  wxPoint b = AreaPoint(p);
  const wxRect area = m_geometry.GetImageArea();
  b.x = std::min(std::max(b.x, 0), std::max(0, area.width - 1));
  b.y = std::min(std::max(b.y, 0), std::max(0, area.height - 1));
  const wxRect old = m_rubberRect;
  m_rubberRect = Spanned(a, b);
  SetCursorKind((b.x < a.x) == (b.y < a.y) ? 3 : 4);
  const wxRect origin = m_pressInFirst ? area : m_geometry.GetSecondImageArea();
  wxRect dirty = old.Union(m_rubberRect);
  dirty.Offset(origin.GetTopLeft());
  RefreshRect(dirty, false);
}

void Preview::OnDoubleClick(const wxPoint& p, int64_t) {
  if (m_tool == 0 || m_tool == 3 || m_tool == 4 || m_tool == 5) return;
  if (HitTest(p) != 2) return;
  if (m_geometry.GetZoomMode() != 1) {
    ZoomToFit();
    return;
  }
  const wxPoint q = ImagePointOf(p);
  const double centre[2] = {double(q.x), double(q.y)};
  ZoomTo100(centre);
}

void Preview::ZoomStep(bool zoomIn, const double centre[2]) {
  if (!m_geometry.IsImageValid() || !m_geometry.HasZoomTable()) return;
  const std::vector<PreviewZoom>& table = m_geometry.GetZoomTable();
  const int count = int(table.size());
  const int k = m_geometry.GetZoomIndex();
  const int index = zoomIn ? std::min(k + 1, count - 1) : std::max(k - 1, 0);
  const PreviewZoom entry = table[size_t(index)];
  const int oldMode = m_geometry.GetZoomMode();
  SetZoomMode(entry.num == 0 && entry.denom == 0 ? 1 : 0);
  const int oldNum = m_geometry.GetScaleNum(), oldDenom = m_geometry.GetScaleDenom();
  SetScaleAndUpdate(entry.num, entry.denom, 1.0);
  if (m_geometry.GetScaleNum() == oldNum && m_geometry.GetScaleDenom() == oldDenom &&
      m_geometry.GetZoomMode() != oldMode)
    Refresh(true);
  ScrollTo(centre[0], centre[1], kCentred);
  RebuildTiles(false);
  RefreshImageArea();
  int32_t scale[2] = {m_geometry.GetScaleNum(), m_geometry.GetScaleDenom()};
  Notify(kPreviewZoomChanged, m_geometry.GetZoomMode(), scale);
}

void Preview::ZoomTo100(const double centre[2]) {
  SetZoomMode(0);
  SetScaleAndUpdate(1, 1, 1.0);
  ScrollTo(centre[0], centre[1], kCentred);
  RebuildTiles(false);
  RefreshImageArea();
  Refresh(true);
  int32_t scale[2] = {m_geometry.GetScaleNum(), m_geometry.GetScaleDenom()};
  Notify(kPreviewZoomChanged, m_geometry.GetZoomMode(), scale);
}

void Preview::ZoomToFit() {
  SetZoomMode(1);
  SetScaleAndUpdate(0, 0, 1.0);
  LayoutImageAreas();
  Refresh(true);
  int32_t scale[2] = {m_geometry.GetScaleNum(), m_geometry.GetScaleDenom()};
  Notify(kPreviewZoomChanged, m_geometry.GetZoomMode(), scale);
}

// ---------------------------------------------------------------------------------------------
// Buffers and tiles

bool Preview::LockTiles() { return m_tileMutex.Lock() == wxMUTEX_NO_ERROR; }

bool Preview::IsTileListBusy() {
  if (m_tileMutex.TryLock() != wxMUTEX_NO_ERROR) return true;
  m_tileMutex.Unlock();
  return false;
}

void Preview::RebuildTiles(bool full) {
  if (!m_geometry.IsImageValid()) return;
  const int denom = m_geometry.GetScaleDenom();
  const int oldBufferScale = m_bufferScale;
  m_bufferScale = m_filterObject ? std::max(1, int(m_filterObject->AdjustScale(denom))) : denom;
  const int block = 256 * m_bufferScale;
  int tile = std::min(256 * denom, block);
  int maskBlock = 0;
  const int oldMaskScale = m_maskScale;
  if (m_hasTransparency) {
    m_maskScale = denom;
    maskBlock = 256 * m_maskScale;
    tile = std::min(tile, maskBlock);
  }
  if (full) {
    DeleteAllTiles();
    const bool ok = ReleaseImageBuffers(true);
    if (m_hasTransparency && m_maskScale != oldMaskScale) ReleaseMaskBuffers(true);
    if (m_filterObject) {
      if (m_filterData && m_filterData->GetScale() != m_bufferScale) ReleaseFilterData(ok);
      if (!m_filterData) m_filterData = m_filterObject->CreateFilterData(m_bufferScale);
    }
  } else {
    const wxRect v = m_geometry.GetVisibleRect();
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
    if (m_bufferScale == oldBufferScale) ReleaseImageBuffers(false);
    if (m_hasTransparency && m_maskScale == oldMaskScale) ReleaseMaskBuffers(false);
  }
  RequestVisibleTiles();
}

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
  std::vector<char> marks(size_t(std::max(0, across * down)), 0);
  for (const PreviewBuffer* b : list) {
    const wxRect r = b->GetRect();
    // The block holding the buffer's last pixel.
    const int c = (r.GetRight() - image.x) / block, row = (r.GetBottom() - image.y) / block;
    if (c < range.firstColumn || c > range.lastColumn || row < range.firstRow || row > range.lastRow) continue;
    const wxRect k = PreviewGrid::BlockRect(image, c, row, block);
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
        const tavRect st = m_filterObject->GetSourceRect(&kt, m_bufferScale);
        auto* source = new PreviewBufferPS(ToWx(st), m_bufferScale, m_filterObject->ChoosePlaneLayout(0), hostMode,
                                           m_record, true);
        if (!m_filterObject->SupportsImageMode(hostMode))
          source->SetConversionMode(m_filterObject->GetImageMode(), m_converter);
        m_sourceBuffers.Append(source);
        PreviewBufferFiltered* filtered = m_filterObject->CreatePreviewBuffer(&kt, m_bufferScale, hostMode, &st,
                                                                              source, m_filterData, m_converter);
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
      return ((size_t(row - range.firstRow) * size_t(across) + size_t(c - range.firstColumn)) * size_t(num) +
              size_t(j)) * size_t(num) + size_t(i);
    };
    for (PreviewTile* t : m_tiles) {
      const wxRect r = t->GetRect();
      const int c = (r.GetRight() - image.x) / tileSize, row = (r.GetBottom() - image.y) / tileSize;
      if (c < range.firstColumn || c > range.lastColumn || row < range.firstRow || row > range.lastRow) continue;
      const wxRect k = PreviewGrid::BlockRect(image, c, row, tileSize);
      if (!k.Contains(r)) continue;
      const std::vector<wxRect> pieces = PreviewGrid::TilePieces(k, num, tileSize);
      const int n = std::min(num, PreviewGrid::CeilDiv(num * k.width, tileSize));
      for (size_t p = 0; p < pieces.size(); ++p)
        if (pieces[p] == r) marks[place(c, row, int(p) % n, int(p) / n)] = 1;
    }
    for (int row = range.firstRow; row <= range.lastRow; ++row)
      for (int c = range.firstColumn; c <= range.lastColumn; ++c) {
        const wxRect k = PreviewGrid::BlockRect(image, c, row, tileSize);
        PreviewBuffer* source = CoveringBuffer(m_sourceBuffers, k);
        PreviewBuffer* filtered = CoveringBuffer(m_filteredBuffers, k);
        PreviewBuffer* mask = m_hasTransparency ? CoveringBuffer(m_maskBuffers, k) : nullptr;
        const std::vector<wxRect> pieces = PreviewGrid::TilePieces(k, num, tileSize);
        const int n = std::min(num, PreviewGrid::CeilDiv(num * k.width, tileSize));
        for (size_t p = 0; p < pieces.size(); ++p) {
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

bool Preview::ReleaseBuffer(PreviewBuffer* buffer) {
  if (!m_manager || m_manager->ReleaseBuffer(buffer)) {
    delete buffer;
    return true;
  }
  return false;
}

bool Preview::ReleaseImageBuffers(bool all) {
  bool ok = true;
  if (all) {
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

void Preview::ReleaseFilterData(bool deleteNow) {
  if (!m_filterData) return;
  if (deleteNow || !m_manager)
    delete m_filterData;
  else
    m_manager->DeleteAfterJob(m_filterData);
  m_filterData = nullptr;
}

void Preview::ReleaseAll() {
  DeleteAllTiles();
  const bool ok = ReleaseImageBuffers(true);
  ReleaseMaskBuffers(true);
  ReleaseFilterData(ok);
}

void Preview::RequestVisibleTiles() {
  const wxRect visible = m_geometry.GetVisibleRect();
  const int layout = m_geometry.GetViewLayout();
  for (PreviewTile* t : m_tiles) {
    if (!Meets(t->GetRect(), visible)) continue;
    if (layout >= 0 && layout <= 8) t->UpdateUnfiltered();
    if (layout >= 1 && layout <= 8) t->UpdateFiltered(false);
  }
}

int Preview::QueueBufferFill(PreviewBuffer* buffer) {
  if (!m_manager) return 0;
  const int wait = m_manager->Enqueue(buffer);
  m_manager->StartNextJob();
  return wait;
}

void Preview::InvalidateBuffers(bool repaint) {
  for (PreviewBuffer* b : m_filteredBuffers) b->Update(false);
  RequestVisibleTiles();
  if (repaint) RefreshImageArea();
}

void Preview::SetDisplayMode(int mode) {
  if (mode == m_displayMode) return;
  m_displayMode = mode;
  for (PreviewTile* t : m_tiles) t->SetDisplayMode(mode);
  RequestVisibleTiles();
  RefreshImageArea();
}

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

void Preview::DrawSplitTiles(wxDC& dc) {
  if (!m_separator) return;
  if (m_tileMutex.TryLock() != wxMUTEX_NO_ERROR) return;
  const double f = m_geometry.GetDisplayFactor();
  const int num = m_geometry.GetScaleNum(), denom = m_geometry.GetScaleDenom();
  for (int side = 0; side < 2; ++side) {
    const wxRegion region = m_separator->GetSideRegion(side);
    dc.DestroyClippingRegion();
    dc.SetDeviceClippingRegion(region);
    for (PreviewTile* t : m_tiles) {
      const wxPoint at = m_geometry.TilePosition(t->GetRect());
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

bool Preview::GetColourAt(const wxPoint& point, int16_t values[4]) const {
  if (!m_geometry.GetVisibleRect().Contains(point)) return false;
  for (const PreviewTile* t : m_tiles)
    if (t->GetRect().Contains(point)) return t->GetHostPixel(point, values);
  return false;
}

// ---------------------------------------------------------------------------------------------
// Frame, border and background

void Preview::SetAppearance(int appearance, bool force) {
  if (appearance == m_appearance && !force) return;
  m_appearance = appearance;
  const int a = appearance == 1 || appearance == 2 ? appearance : 0;
  BuildPreviewFramePieces(a, m_corners, m_strips, &m_background, m_cornerShapes);
  BuildPreviewGapPieces(a, m_gapCaps, m_gapStrips, m_arrangementIcons);
  // The framed window's own background: the frame is drawn around it.
  SetBackgroundColour(m_background);
  static const unsigned char kText[3] = {42, 42, 198}, kShadow[3] = {208, 157, 0};
  BuildCaptionBitmap(wxColour(kText[a], kText[a], kText[a]), wxColour(kShadow[a], kShadow[a], kShadow[a]));
  Refresh(true);
}

void Preview::SetCaptionImage(const wxBitmap& caption) {
  m_caption = caption;
  m_captionBackdrop = wxNullBitmap;
  Refresh(false);
}

void Preview::BuildCaptionBitmap(const wxColour& text, const wxColour& shadow) {
  const bool hasTitle = m_geometry.IsFramed() && !m_title.empty();
  const bool hasInfo = hasTitle && !m_info.empty();
  m_captionBackdrop = wxNullBitmap;
  if (!hasTitle) {
    m_caption = wxNullBitmap;
    return;
  }
  wxFont font1 = GetFont(), font2 = GetFont();
  font1.SetFaceName("Arial");
  font1.SetWeight(wxFONTWEIGHT_BOLD);
  font1.SetPixelSize(wxSize(0, 14));
  font2.SetFaceName("Arial");
  font2.SetWeight(wxFONTWEIGHT_NORMAL);
  font2.SetPixelSize(wxSize(0, 13));
  wxCoord w1 = 0, h1 = 0, w2 = 0, h2 = 0;
  {
    wxBitmap probe(1, 1, 24);
    wxMemoryDC dc(probe);
    dc.SetFont(font1);
    dc.GetTextExtent(m_title, &w1, &h1);
    if (hasInfo) {
      dc.SetFont(font2);
      dc.GetTextExtent(m_info, &w2, &h2);
    }
    dc.SelectObject(wxNullBitmap);
  }
  const int W = std::max(1, hasInfo ? std::max(w1, w2) : w1);
  const int H = h1 + 8 + (hasInfo ? h2 + 1 : 0);
  // The text's coverage: white drawn on black, read back from the red channel. The toolkit keeps
  // no alpha while drawing text, so the alpha picture is composed from the coverage afterwards.
  wxBitmap coverage(W, H, 24);
  {
    wxMemoryDC dc(coverage);
    dc.SetBackground(*wxBLACK_BRUSH);
    dc.Clear();
    dc.SetTextForeground(*wxWHITE);
    dc.SetFont(font1);
    dc.DrawText(m_title, W - w1, 5);
    if (hasInfo) {
      dc.SetFont(font2);
      dc.DrawText(m_info, W - w2, h1 + 6);
    }
    dc.SelectObject(wxNullBitmap);
  }
  const wxImage cov = coverage.ConvertToImage();
  m_caption = wxBitmap(ComposeCaptionShadow(cov, text, shadow), 32);
}

wxImage ComposeCaptionShadow(const wxImage& coverage, const wxColour& text, const wxColour& shadow) {
  const int W = coverage.GetWidth(), H = coverage.GetHeight();
  wxImage out(W, H);
  out.InitAlpha();
  std::vector<int> above(size_t(std::max(0, W)), 0);
  const int tc[3] = {text.Red(), text.Green(), text.Blue()}, sc[3] = {shadow.Red(), shadow.Green(), shadow.Blue()};
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const int E = coverage.GetRed(x, y), G = above[size_t(x)];
      const int alpha = E + G - (E * G) / 255;
      int c[3];
      for (int k = 0; k < 3; ++k) {
        // Premultiplied, as composed; stored straight.
        const int pre = (E * tc[k] + ((255 - E) * G * sc[k]) / 255) / 255;
        c[k] = alpha > 0 ? std::min(255, (pre * 255 + alpha / 2) / alpha) : 0;
      }
      out.SetRGB(x, y, static_cast<unsigned char>(c[0]), static_cast<unsigned char>(c[1]),
                 static_cast<unsigned char>(c[2]));
      out.SetAlpha(x, y, static_cast<unsigned char>(alpha));
      above[size_t(x)] = E;
    }
  return out;
}

void Preview::SetWorkingText(const wxString& text, double progress) {
  m_workingProgress = progress;
  m_workingText = text;
  BuildWorkingBackdrop();
  Refresh(true);
}

void Preview::DrawStrip(wxDC& dc, const wxImage& strip, const wxRect& r, bool frame) {
  if (!strip.IsOk()) return;
  const bool rows = r.width > 0;
  const int thickness = rows ? strip.GetHeight() : strip.GetWidth();
  const int lines = frame ? std::min(thickness, kPreviewStripThickness) : kPreviewStripThickness;
  dc.SetPen(*wxTRANSPARENT_PEN);
  for (int i = 0; i < lines; ++i) {
    const int px = rows ? 0 : std::min(i, strip.GetWidth() - 1), py = rows ? std::min(i, strip.GetHeight() - 1) : 0;
    dc.SetBrush(wxBrush(wxColour(strip.GetRed(px, py), strip.GetGreen(px, py), strip.GetBlue(px, py))));
    if (rows)
      dc.DrawRectangle(r.x, r.y + i, r.width, 1);
    else
      dc.DrawRectangle(r.x + i, r.y, 1, r.height);
  }
}

void Preview::DrawFrameAndBackground(wxDC& dc, const wxRect& D, const wxRect& R) {
  const wxColour background = GetInheritedBackgroundColour();
  const wxBrush brush(background);
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(brush);
  const wxSize client = GetClientSize();
  const int cw = client.x, ch = client.y, X = D.x, Y = D.y, W = D.width, H = D.height;
  if (!m_geometry.IsFramed()) {
    if (H < ch) {
      dc.DrawRectangle(0, 0, cw, Y);
      dc.DrawRectangle(0, Y + H, cw, ch - Y - H);
    }
    if (W < cw) {
      dc.DrawRectangle(0, Y, X, H);
      dc.DrawRectangle(X + W, Y, cw - X - W, H);
    }
    return;
  }
  const int hfree = cw - W, vfree = ch - H, rm = hfree - X, bm = vfree - Y;
  const bool fits = W != 0 && H != 0 && hfree >= 40 && vfree >= 40;
  if (!(hfree > 0 || vfree > 0)) return;
  wxRegion Q(R);
  wxPoint backdropAt;
  bool backdrop = false;
  if (m_geometry.HasTitle() && m_geometry.GetZoomMode() == 1) {
    BuildCaptionBackdrop(W, bm);
    if (m_captionBackdrop.IsOk()) {
      backdrop = true;
      backdropAt = wxPoint(X + W - m_captionBackdrop.GetWidth(), Y + H);
      Q.Subtract(wxRect(backdropAt, m_captionBackdrop.GetSize()));
      dc.DestroyClippingRegion();
      dc.SetDeviceClippingRegion(Q);
    }
  }
  int T, L, B, Rr, M, N;
  if (fits) {
    T = Y - 20;
    L = X - 20;
    B = bm - 20;
    Rr = rm - 20;
    M = W + 20;
    N = H + 20;
  } else {
    T = std::max(0, Y - 10);
    L = std::max(0, X - 10);
    B = std::max(0, bm - 10);
    Rr = std::max(0, rm - 10);
    M = std::min(W, cw - 20);
    N = std::min(H, ch - 20);
  }
  if (fits) {
    // The middle cell is left to the frame and the image, but the frame's rounded outer corners
    // leave pixels of it uncovered: those get the background first.
    for (int i = 0; i < 4; ++i) dc.DrawRectangle(wxRect(m_frame.corners[i], wxSize(20, 20)));
    const bool clipped = backdrop;
    for (int i = 0; i < 4; ++i) {
      if (m_corners[i].IsOk()) {
        wxRegion shape(m_cornerShapes[i]);
        shape.Offset(m_frame.corners[i]);
        shape.Intersect(Q);
        if (!shape.IsEmpty()) {
          dc.DestroyClippingRegion();
          dc.SetDeviceClippingRegion(shape);
          dc.DrawBitmap(m_corners[i], m_frame.corners[i], false);
          dc.DestroyClippingRegion();
          if (clipped) dc.SetDeviceClippingRegion(Q);
        }
      }
      DrawStrip(dc, m_strips[i], m_frame.edges[i], true);
    }
  }
  if (hfree < 20 || vfree < 20) {
    wxRegion withoutImage(Q);
    withoutImage.Subtract(D);
    dc.DestroyClippingRegion();
    dc.SetDeviceClippingRegion(withoutImage);
  }
  for (int i = 4; i < 8; ++i) {
    if (m_corners[i].IsOk()) dc.DrawBitmap(m_corners[i], m_frame.corners[i], false);
    DrawStrip(dc, m_strips[i], m_frame.edges[i], false);
  }
  dc.DestroyClippingRegion();
  dc.SetDeviceClippingRegion(Q);
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(brush);
  if (T > 0) {
    if (L > 0) dc.DrawRectangle(10, 10, L, T);
    dc.DrawRectangle(L + 10, 10, M, T);
    if (Rr > 0) dc.DrawRectangle(L + M + 10, 10, Rr, T);
  }
  if (L > 0) dc.DrawRectangle(10, T + 10, L, N);
  if (Rr > 0) dc.DrawRectangle(L + M + 10, T + 10, Rr, N);
  if (B > 0) {
    if (L > 0) dc.DrawRectangle(10, T + 10 + N, L, B);
    dc.DrawRectangle(L + 10, T + 10 + N, M, B);
    if (Rr > 0) dc.DrawRectangle(L + M + 10, T + 10 + N, Rr, B);
  }
  dc.DestroyClippingRegion();
  if (backdrop) {
    dc.SetDeviceClippingRegion(wxRegion(R));
    dc.DrawBitmap(m_captionBackdrop, backdropAt, false);
    dc.DestroyClippingRegion();
  }
}

void Preview::BuildCaptionBackdrop(int wc, int hc) {
  if (!m_caption.IsOk()) {
    m_captionBackdrop = wxNullBitmap;
    return;
  }
  const CaptionBackdropLayout b = ComputeCaptionBackdrop(wc, hc, m_caption.GetSize());
  if (!b.valid) {
    m_captionBackdrop = wxNullBitmap;
    return;
  }
  if (m_captionBackdrop.IsOk() && b.stored == m_captionBackdropSize) return;
  m_captionBackdropSize = b.stored;
  m_captionBackdrop = wxBitmap(b.size.x, b.size.y);
  wxMemoryDC dc(m_captionBackdrop);
  dc.SetPen(*wxTRANSPARENT_PEN);
  if (b.leftCorner && m_corners[3].IsOk()) dc.DrawBitmap(m_corners[3], b.leftCornerAt, false);
  if (m_corners[2].IsOk()) dc.DrawBitmap(m_corners[2], b.rightCornerAt, false);
  const wxImage& strip = m_strips[2];
  for (int i = 0; i < 10 && strip.IsOk() && i < strip.GetHeight(); ++i) {
    dc.SetBrush(wxBrush(wxColour(strip.GetRed(0, i), strip.GetGreen(0, i), strip.GetBlue(0, i))));
    dc.DrawRectangle(b.stripRow.x, i, b.stripRow.width, 1);
  }
  const wxImage& border = m_strips[6];
  for (int j = 0; j < b.borderRows && border.IsOk() && j < border.GetHeight(); ++j) {
    dc.SetBrush(wxBrush(wxColour(border.GetRed(0, j), border.GetGreen(0, j), border.GetBlue(0, j))));
    dc.DrawRectangle(0, b.stored.y + j, b.size.x, 1);
  }
  dc.SetBrush(wxBrush(GetInheritedBackgroundColour()));
  if (!b.topBackground.IsEmpty()) dc.DrawRectangle(b.topBackground);
  dc.DrawRectangle(b.background);
  dc.DrawBitmap(m_caption, b.captionAt, true);
  dc.SelectObject(wxNullBitmap);
}

// ---------------------------------------------------------------------------------------------
// Painting

void Preview::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  // A paint that starts inside another paint of this window (a nested event loop) draws nothing.
  if (m_paintMutex.TryLock() != wxMUTEX_NO_ERROR) return;
  PaintAll(dc, GetUpdateRegion());
  m_paintMutex.Unlock();
}

wxBitmap Preview::RenderToBitmap() {
  const wxSize size = GetClientSize();
  wxBitmap bitmap(std::max(1, size.x), std::max(1, size.y));
  wxMemoryDC dc(bitmap);
  PaintAll(dc, wxRegion(0, 0, size.x, size.y));
  dc.SelectObject(wxNullBitmap);
  return bitmap;
}

void Preview::PaintAll(wxDC& dc, const wxRegion& update) {
  // Overlays keep their hover look while a drag leaves the window.
  const wxPoint mouse = IsShownOnScreen() ? ScreenToClient(wxGetMousePosition()) : wxPoint(-1, -1);
  const wxSize client = GetClientSize();
  const bool pointerActive = wxRect(0, 0, client.x, client.y).Contains(mouse) || m_dragging;
  const wxRect D = m_geometry.GetDecorationRect();
  if (!m_geometry.IsImageValid()) {
    for (wxRegionIterator it(update); it; ++it) {
      DrawFrameAndBackground(dc, D, it.GetRect());
      if (m_workingShown) DrawWorkingIndicator(dc, client);
    }
    return;
  }
  const PreviewViewInfo info = GetViewInfo();
  const wxRect first = m_geometry.GetImageArea();
  const wxRect second = m_geometry.GetSecondImageArea();
  const bool two = m_geometry.IsTwoImages();
  for (wxRegionIterator it(update); it; ++it) {
    const wxRect R = it.GetRect();
    DrawFrameAndBackground(dc, D, R);
    DrawDividerMarks(dc);
    wxBitmap area1;
    const bool hasFirst = first.width > 0 && first.height > 0 && R.Intersects(first);
    if (hasFirst) {
      area1 = wxBitmap(first.width, first.height);
      wxMemoryDC mdc(area1);
      DrawImageArea(mdc, first, true, info, pointerActive);
      mdc.SelectObject(wxNullBitmap);
    }
    if (two) {
      DrawGap(dc, R);
      if (second.width > 0 && second.height > 0 && R.Intersects(second)) {
        wxBitmap area2(second.width, second.height);
        wxMemoryDC mdc(area2);
        DrawImageArea(mdc, second, false, info, pointerActive);
        mdc.SelectObject(wxNullBitmap);
        dc.DrawBitmap(area2, second.GetTopLeft(), false);
      }
    }
    if (hasFirst) dc.DrawBitmap(area1, first.GetTopLeft(), false);
  }
  DrawHandleMarker(dc);
}

void Preview::DrawImageArea(wxDC& mdc, const wxRect& area, bool first, const PreviewViewInfo& info,
                            bool pointerActive) {
  const int layout = m_geometry.GetViewLayout();
  mdc.SetPen(*wxTRANSPARENT_PEN);
  if (m_transparencyBrush) {
    mdc.SetBrush(*m_transparencyBrush);
  } else {
    // Only where no tile is drawn yet; the fresh bitmap is not cleared by the toolkit.
    mdc.SetBrush(wxBrush(GetInheritedBackgroundColour()));
  }
  mdc.DrawRectangle(0, 0, area.width, area.height);
  if (first) {
    if (layout >= 5 && layout <= 8)
      DrawSplitTiles(mdc);
    else if (layout == 0 || m_geometry.IsTwoImages() || (m_leftButton && !m_hotObject && m_effectiveTool == 1))
      DrawTiles(mdc, false);  // panning in layout 1 shows the unfiltered image
    else
      DrawTiles(mdc, true);
    DrawZoomLabel(mdc, area.width);
  } else {
    DrawTiles(mdc, true);
  }
  DrawOverlays(mdc, area, info, pointerActive);
  if (first && m_separatorShown && m_separator)
    m_separator->Draw(mdc, wxRect(0, 0, area.width, area.height), info, IsHotSelected(m_separator),
                      m_hotObject == m_separator, pointerActive);
  if (m_rubberBand && m_pressInFirst == first) {
    mdc.SetPen(wxPen(*wxWHITE, 1, wxPENSTYLE_DOT));
    mdc.SetBrush(*wxTRANSPARENT_BRUSH);
    mdc.DrawRectangle(m_rubberRect);
  }
  if (!first) return;
  if (m_tool == 5 && m_geometry.GetScaleNum() == 1 && m_geometry.GetScaleDenom() == 1 &&
      m_loupePoint != wxPoint(-1, -1))
    DrawLoupeCross(mdc);
  if (m_workingShown) DrawWorkingIndicator(mdc, area.GetSize());
}

void Preview::DrawOverlays(wxDC& dc, const wxRect& area, const PreviewViewInfo& info, bool pointerActive) {
  const wxRect local(0, 0, area.width, area.height);
  PreviewViewInfo view = info;
  for (PreviewChildObjectList* list : m_lists) {
    // One list at a time under its own lock; a list this thread already holds is skipped.
    if (!list->Lock()) continue;
    for (PreviewChildObject* object : *list)
      if (object && object->IsInView(view) && object->IsVisible())
        object->Draw(dc, local, view, IsHotSelected(object), object == m_hotObject, pointerActive);
    list->Unlock();
  }
}

void Preview::DrawGap(wxDC& dc, const wxRect& R) {
  const wxRect a = m_geometry.GetImageArea();
  const int layout = m_geometry.GetViewLayout(), arrangement = m_geometry.GetArrangement();
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(wxBrush(GetInheritedBackgroundColour()));
  if (layout == 2 || layout == 3) {
    const wxRect gap = layout == 2 ? wxRect(a.x + a.width, a.y, kPreviewImageGap, a.height)
                                   : wxRect(a.x, a.y + a.height, a.width, kPreviewImageGap);
    if (gap.Intersects(R)) dc.DrawRectangle(gap);
    return;
  }
  if (layout != 4) return;
  if (arrangement == 2) {
    wxRect gap(a.x + a.width, a.y, kPreviewImageGap, a.height);
    if (a.y > 0) {
      if (m_gapCaps[0].IsOk()) dc.DrawBitmap(m_gapCaps[0], gap.x - 10, a.y - 10, true);
      if (m_gapCaps[1].IsOk()) dc.DrawBitmap(m_gapCaps[1], gap.x - 10, a.y + a.height - 10, true);
      gap.y += 10;
      gap.height -= 20;
    }
    // Without a skin (an unframed Preview) the gap is plain background.
    if (gap.Intersects(R) && !m_gapStrips[0].IsOk()) dc.DrawRectangle(gap);
    if (gap.Intersects(R) && m_gapStrips[0].IsOk())
      for (int j = 0; j < kPreviewImageGap && j < m_gapStrips[0].GetWidth(); ++j) {
        const wxImage& s = m_gapStrips[0];
        dc.SetBrush(wxBrush(wxColour(s.GetRed(j, 0), s.GetGreen(j, 0), s.GetBlue(j, 0))));
        dc.DrawRectangle(gap.x + j, gap.y, 1, gap.height);
      }
  } else {
    wxRect gap(a.x, a.y + a.height, a.width, kPreviewImageGap);
    if (a.x > 0) {
      if (m_gapCaps[2].IsOk()) dc.DrawBitmap(m_gapCaps[2], a.x - 10, gap.y - 10, true);
      if (m_gapCaps[3].IsOk()) dc.DrawBitmap(m_gapCaps[3], a.x + a.width - 10, gap.y - 10, true);
      gap.x += 10;
      gap.width -= 20;
    }
    if (gap.Intersects(R) && !m_gapStrips[1].IsOk()) dc.DrawRectangle(gap);
    if (gap.Intersects(R) && m_gapStrips[1].IsOk())
      for (int i = 0; i < kPreviewImageGap && i < m_gapStrips[1].GetHeight(); ++i) {
        const wxImage& s = m_gapStrips[1];
        dc.SetBrush(wxBrush(wxColour(s.GetRed(0, i), s.GetGreen(0, i), s.GetBlue(0, i))));
        dc.DrawRectangle(gap.x, gap.y + i, gap.width, 1);
      }
  }
  const wxBitmap& icon = m_arrangementIcons[m_iconHover ? 1 : 0];
  if (icon.IsOk()) dc.DrawBitmap(icon, m_geometry.GetIconRect().GetTopLeft(), false);
}

const wxBitmap* Preview::HandlePicture(int index) const {
  // The framed Preview's skin and the built markers share one art.
  return index >= 0 && index < 4 && m_handleMarkers[index].IsOk() ? &m_handleMarkers[index] : nullptr;
}

void Preview::DrawDividerMarks(wxDC& dc) {
  const int layout = m_geometry.GetViewLayout();
  if (!m_separatorShown || !m_separator || layout < 5 || layout > 8) return;
  const bool hot = m_separator->IsHandleHighlighted();
  const wxBitmap* top = HandlePicture(hot ? 1 : 0);
  const wxBitmap* right = HandlePicture(hot ? 3 : 2);
  const wxRect a = m_geometry.GetImageArea();
  if (top && right && m_hasDividerButton) {
    wxPoint h;
    m_separator->GetHandlePosition(&h);
    if (h != wxPoint(-1, -1) && layout == 8) {
      if (h.y == 0) {
        if (a.y != 0) dc.DrawBitmap(*top, h.x, 0, false);
      } else if (h.y != a.y && h.x + right->GetWidth() != a.x + a.width) {
        dc.DrawBitmap(*right, h.x, h.y, false);
      }
    }
  }
  wxPoint start, end;
  m_separator->GetLineEnds(&start, &end);
  if (start == wxPoint(-1, -1) || end == wxPoint(-1, -1)) return;
  dc.SetPen(*wxRED_PEN);
  dc.DrawLine(start, end);
}

void Preview::DrawHandleMarker(wxDC& dc) {
  if (!m_separatorShown || !m_separator || !m_hasDividerButton || !HandlePicture(0) || !HandlePicture(2)) return;
  wxPoint h;
  m_separator->GetHandlePosition(&h);
  if (h == wxPoint(-1, -1)) return;
  const bool hot = m_separator->IsHandleHighlighted();
  const wxSize size = HandlePicture(2)->GetSize();
  const wxRect a = m_geometry.GetImageArea();
  const int T = a.y, Rt = a.x + a.width - 1;
  if (h.y <= T && h.y + size.y > T) dc.DrawBitmap(*HandlePicture(hot ? 1 : 0), h.x, h.y, false);
  if (h.x + size.x > Rt && Rt > h.x) dc.DrawBitmap(*HandlePicture(hot ? 3 : 2), h.x, h.y, false);
}

void Preview::DrawLoupeCross(wxDC& dc) {
  const wxRect v = m_geometry.GetVisibleRect();
  const int px = m_loupePoint.x - v.x, py = m_loupePoint.y - v.y;
  dc.SetPen(*wxWHITE_PEN);
  dc.DrawLine(px - 5, py - 1, px - 1, py - 1);
  dc.DrawLine(px - 5, py + 1, px - 1, py + 1);
  dc.DrawLine(px + 5, py - 1, px + 1, py - 1);
  dc.DrawLine(px + 5, py + 1, px + 1, py + 1);
  dc.DrawLine(px - 1, py - 5, px - 1, py - 1);
  dc.DrawLine(px + 1, py - 5, px + 1, py - 1);
  dc.DrawLine(px - 1, py + 5, px - 1, py + 1);
  dc.DrawLine(px + 1, py + 5, px + 1, py + 1);
  dc.SetPen(*wxBLACK_PEN);
  dc.DrawLine(px - 5, py, px - 1, py);
  dc.DrawLine(px + 5, py, px + 1, py);
  dc.DrawLine(px, py - 5, px, py - 1);
  dc.DrawLine(px, py + 5, px, py + 1);
}

void Preview::DrawZoomLabel(wxDC& dc, int A) {
  if (m_geometry.GetZoomMode() != 0 || m_geometry.GetScaleDenom() != 1 || m_tool == 0 || m_tool == 5) return;
  const wxString text = wxString::Format("%d%%", m_geometry.GetScaleNum() * 100);
  dc.SetFont(GetFont());
  wxCoord tw = 0, th = 0;
  dc.GetTextExtent(text, &tw, &th);
  const int capWidth = m_zoomLabelCap.IsOk() ? m_zoomLabelCap.GetWidth() : 0;
  const int capHeight = m_zoomLabelCap.IsOk() ? m_zoomLabelCap.GetHeight() : th;
  if (m_zoomLabelCap.IsOk()) dc.DrawBitmap(m_zoomLabelCap, A - tw - 4 - capWidth, 0, true);
  if (m_zoomLabelMiddle.IsOk())
    for (int i = 1; i <= tw + 4; ++i) dc.DrawBitmap(m_zoomLabelMiddle, A - i, 0, true);
  dc.SetTextForeground(*wxWHITE);
  dc.DrawText(text, A - tw - 4, (capHeight - th) / 2);
}

wxFont Preview::IndicatorFont() const {
  wxFont font = GetFont();
  font.SetFaceName("Arial");
  font.SetWeight(wxFONTWEIGHT_BOLD);
  font.SetPixelSize(wxSize(0, m_workingText.empty() ? 19 : 16));
  return font;
}

wxString Preview::IndicatorLabel() const {
  return m_workingText.empty() ? Localizer::Translate("@CommonCtrl.Preview.WorkingIndicator.Label") : m_workingText;
}

void Preview::BuildWorkingBackdrop() {
  wxBitmap probe(1, 1, 32);
  wxMemoryDC dc(probe);
  dc.SetFont(IndicatorFont());
  wxCoord tw = 0, th = 0;
  dc.GetTextExtent(IndicatorLabel(), &tw, &th);
  dc.SelectObject(wxNullBitmap);
  m_workingBackdrop = BuildPreviewWorkingBackdrop(tw + 30);
}

void Preview::DrawWorkingIndicator(wxDC& dc, const wxSize& size) {
  if (!m_workingBackdrop.IsOk()) return;
  const int bw = m_workingBackdrop.GetWidth(), bh = m_workingBackdrop.GetHeight();
  const int x0 = (size.x - bw) / 2, y0 = (size.y - bh) / 2;
  dc.DrawBitmap(m_workingBackdrop, x0, y0, true);
  dc.SetFont(IndicatorFont());
  dc.SetTextForeground(wxColour(233, 233, 233));
  const wxString label = IndicatorLabel();
  wxCoord tw = 0, th = 0;
  dc.GetTextExtent(label, &tw, &th);
  const int ty = (bh - th) / 2 - (m_workingProgress >= 0 ? 2 : 0);
  dc.DrawText(label, x0 + (bw - tw) / 2, y0 + ty);
  if (m_workingProgress >= 0) {
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(wxColour(255, 168, 29)));
    const double width = (bw - 20) * m_workingProgress;
    dc.DrawRectangle(x0 + 10, y0 + bh - 6, SaturatingInt(width), 1);
  }
}

// ---------------------------------------------------------------------------------------------
// The frame pictures: a recessed frame that darkens toward the image, a border that darkens
// toward the window edge, rounded at the frame's outer corners.

namespace {

wxColour Mix(const wxColour& a, const wxColour& b, double t) {
  auto m = [t](int x, int y) { return static_cast<unsigned char>(std::lround(x + (y - x) * t)); };
  return wxColour(m(a.Red(), b.Red()), m(a.Green(), b.Green()), m(a.Blue(), b.Blue()));
}

// Shade of the frame at distance d (1 next to the image .. 10 outermost) from the image.
wxColour FrameShade(const wxColour& bg, double d) {
  const double t = std::max(0.0, (10.5 - d) / 10.0);
  return Mix(bg, wxColour(0, 0, 0), 0.55 * t * t);
}

// Shade of the border at distance d (0 at the window edge .. 9) from the edge.
wxColour BorderShade(const wxColour& bg, int d) {
  const double t = (9 - d) / 9.0;
  return Mix(bg, wxColour(0, 0, 0), 0.28 * t * t);
}

}  // namespace

void BuildPreviewFramePieces(int appearance, wxBitmap corners[8], wxImage strips[8], wxColour* background,
                             wxRegion cornerShapes[4]) {
  wxColour bg;
  switch (appearance) {
    case 0:
      bg = wxColour(177, 177, 177);
      break;
    case 2:
      bg = wxColour(48, 46, 52);
      break;
    default:
      bg = wxColour(129, 129, 129);
      break;
  }
  if (background) *background = bg;
  // Strips: top (rows, outer first), right (columns, inner first), bottom (rows, inner first),
  // left (columns, outer first).
  strips[0] = wxImage(1, 10);
  strips[1] = wxImage(10, 1);
  strips[2] = wxImage(1, 10);
  strips[3] = wxImage(10, 1);
  for (int i = 0; i < 10; ++i) {
    const wxColour outerFirst = FrameShade(bg, 10 - i), innerFirst = FrameShade(bg, i + 1);
    strips[0].SetRGB(0, i, outerFirst.Red(), outerFirst.Green(), outerFirst.Blue());
    strips[1].SetRGB(i, 0, innerFirst.Red(), innerFirst.Green(), innerFirst.Blue());
    strips[2].SetRGB(0, i, innerFirst.Red(), innerFirst.Green(), innerFirst.Blue());
    strips[3].SetRGB(i, 0, outerFirst.Red(), outerFirst.Green(), outerFirst.Blue());
  }
  // Border strips: top and left start at the window edge, right and bottom end there.
  strips[4] = wxImage(1, 10);
  strips[5] = wxImage(10, 1);
  strips[6] = wxImage(1, 10);
  strips[7] = wxImage(10, 1);
  for (int i = 0; i < 10; ++i) {
    const wxColour fromEdge = BorderShade(bg, i), toEdge = BorderShade(bg, 9 - i);
    strips[4].SetRGB(0, i, fromEdge.Red(), fromEdge.Green(), fromEdge.Blue());
    strips[5].SetRGB(i, 0, toEdge.Red(), toEdge.Green(), toEdge.Blue());
    strips[6].SetRGB(0, i, toEdge.Red(), toEdge.Green(), toEdge.Blue());
    strips[7].SetRGB(i, 0, fromEdge.Red(), fromEdge.Green(), fromEdge.Blue());
  }
  // Frame corners, 20 x 20: the image covers the inner quarter; outside, the shade follows the
  // distance to the image's corner, transparent beyond the frame's 10 pixels.
  // Corner order: top-left, top-right, bottom-right, bottom-left; (ix, iy) is the image side.
  const int innerX[4] = {10, 0, 0, 10}, innerY[4] = {10, 10, 0, 0};
  for (int c = 0; c < 4; ++c) {
    // The opaque pixels also as a region: the frame corner is drawn clipped to it.
    wxImage img(20, 20);
    if (cornerShapes) cornerShapes[c] = wxRegion();
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 20; ++x) {
        const int dx = innerX[c] == 10 ? std::max(0, 10 - x) : std::max(0, x - 9);
        const int dy = innerY[c] == 10 ? std::max(0, 10 - y) : std::max(0, y - 9);
        const double d = std::sqrt(double(dx * dx + dy * dy));
        const wxColour s = FrameShade(bg, std::max(1.0, d));
        if (d <= 10.0) {
          img.SetRGB(x, y, s.Red(), s.Green(), s.Blue());
          if (cornerShapes) cornerShapes[c].Union(x, y, 1, 1);
        } else {
          img.SetRGB(x, y, 255, 0, 255);
        }
      }
    img.SetMaskColour(255, 0, 255);
    corners[c] = wxBitmap(img);
  }
  // Border corners, 10 x 10: the shade of the nearer window edge.
  for (int c = 0; c < 4; ++c) {
    wxImage img(10, 10);
    for (int y = 0; y < 10; ++y)
      for (int x = 0; x < 10; ++x) {
        const int ex = (c == 0 || c == 3) ? x : 9 - x, ey = (c == 0 || c == 1) ? y : 9 - y;
        const wxColour s = BorderShade(bg, std::min(ex, ey));
        img.SetRGB(x, y, s.Red(), s.Green(), s.Blue());
      }
    corners[4 + c] = wxBitmap(img);
  }
}

namespace {

// A picture with alpha from a shape function: each pixel's colour and opacity.
template <typename F>
wxBitmap AlphaPicture(int w, int h, F pixel) {
  wxImage img(w, h);
  img.InitAlpha();
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      unsigned char grey = 0, alpha = 0;
      pixel(x, y, &grey, &alpha);
      img.SetRGB(x, y, grey, grey, grey);
      img.SetAlpha(x, y, alpha);
    }
  return wxBitmap(img, 32);
}

// Shade of the gap trough at column j (0..24): darkest next to the images.
wxColour GapShade(const wxColour& bg, int j) {
  const double d = std::min(j, kPreviewImageGap - 1 - j);  // 0 at the image edges
  const double t = std::max(0.0, (10.5 - (d + 1)) / 10.0);
  return Mix(bg, wxColour(0, 0, 0), 0.55 * t * t);
}

}  // namespace

void BuildPreviewGapPieces(int appearance, wxBitmap caps[4], wxImage strips[2], wxBitmap icons[2]) {
  const wxColour bg = appearance == 2 ? wxColour(48, 46, 52) : appearance == 1 ? wxColour(129, 129, 129)
                                                                  : wxColour(177, 177, 177);
  strips[0] = wxImage(kPreviewImageGap, 1);
  strips[1] = wxImage(1, kPreviewImageGap);
  for (int j = 0; j < kPreviewImageGap; ++j) {
    const wxColour c = GapShade(bg, j);
    strips[0].SetRGB(j, 0, c.Red(), c.Green(), c.Blue());
    strips[1].SetRGB(0, j, c.Red(), c.Green(), c.Blue());
  }
  // Caps join the gap's trough to the frame: the trough's shades across, faded out at the frame's
  // rounded ends (transparent beyond them).
  auto cap = [&](int w, int h, bool across, bool atStart) {
    wxImage img(w, h);
    img.SetMaskColour(255, 0, 255);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const int along = across ? y : x, over = across ? x : y;  // over: 0..44 across the gap
        const int j = over - 10;
        const int depth = atStart ? along : (across ? h : w) - 1 - along;  // from the frame's edge
        const bool inside = j >= 0 && j < kPreviewImageGap && depth >= std::abs(j - 12) / 3;
        if (!inside) {
          img.SetRGB(x, y, 255, 0, 255);
          continue;
        }
        const wxColour c = GapShade(bg, j);
        img.SetRGB(x, y, c.Red(), c.Green(), c.Blue());
      }
    return wxBitmap(img);
  };
  caps[0] = cap(45, 20, true, true);
  caps[1] = cap(45, 18, true, false);
  caps[2] = cap(20, 45, false, true);
  caps[3] = cap(20, 45, false, false);
  // The arrangement icon: two small frames, the second one toggling side.
  for (int k = 0; k < 2; ++k) {
    const unsigned char ink = k ? 250 : 205;
    icons[k] = AlphaPicture(19, 16, [&](int x, int y, unsigned char* g, unsigned char* a) {
      const bool box1 = x >= 1 && x <= 8 && y >= 3 && y <= 12;
      const bool box2 = x >= 10 && x <= 17 && y >= 3 && y <= 12;
      const bool edge1 = box1 && (x == 1 || x == 8 || y == 3 || y == 12);
      const bool edge2 = box2 && (x == 10 || x == 17 || y == 3 || y == 12);
      *g = edge1 || edge2 ? ink : 60;
      *a = edge1 || edge2 ? 255 : (box1 || box2 ? 120 : 0);
    });
    // No mask on drawing: the icon is made opaque over the gap colour.
    wxImage opaque = icons[k].ConvertToImage();
    const wxColour under = GapShade(bg, 12);
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 19; ++x) {
        const int al = opaque.GetAlpha(x, y);
        auto blend = [al](int c, int u) { return static_cast<unsigned char>((c * al + u * (255 - al)) / 255); };
        opaque.SetRGB(x, y, blend(opaque.GetRed(x, y), under.Red()), blend(opaque.GetGreen(x, y), under.Green()),
                      blend(opaque.GetBlue(x, y), under.Blue()));
      }
    opaque.ClearAlpha();
    icons[k] = wxBitmap(opaque);
  }
}

void BuildPreviewMarkers(wxBitmap handles[4], wxBitmap* labelCap, wxBitmap* labelMiddle) {
  // Handle markers, 17 x 14: a tab with an arrow showing the quarter turn; top-edge markers point
  // down, right-edge markers point left.
  for (int k = 0; k < 4; ++k) {
    const bool right = k >= 2, hot = k % 2 == 1;
    const wxColour body = hot ? wxColour(255, 168, 29) : wxColour(215, 215, 215);
    wxImage img(17, 14);
    for (int y = 0; y < 14; ++y)
      for (int x = 0; x < 17; ++x) {
        const bool border = x == 0 || y == 0 || x == 16 || y == 13;
        // Arrow: a triangle centred in the tab.
        const int cx = 8, cy = 7;
        const bool arrow = right ? (x >= 4 && x <= 11 && std::abs(y - cy) <= (x - 4) / 2)
                                 : (y >= 3 && y <= 10 && std::abs(x - cx) <= (10 - y) * 2 / 3);
        const wxColour c = border ? wxColour(40, 40, 40) : arrow ? wxColour(30, 30, 30) : body;
        img.SetRGB(x, y, c.Red(), c.Green(), c.Blue());
      }
    handles[k] = wxBitmap(img);
  }
  // Zoom label: a dark translucent tab with a rounded left end.
  if (labelCap)
    *labelCap = AlphaPicture(18, 15, [](int x, int y, unsigned char* g, unsigned char* a) {
      const int dx = 7 - x, dy = y < 7 ? 7 - y : y - 7;
      const bool in = x >= 7 || dx * dx + dy * dy <= 56;
      *g = 0;
      *a = in ? 150 : 0;
    });
  if (labelMiddle)
    *labelMiddle = AlphaPicture(1, 15, [](int, int, unsigned char* g, unsigned char* a) {
      *g = 0;
      *a = 150;
    });
}

wxBitmap BuildPreviewWorkingBackdrop(int width) {
  // Left cap, middle and right cap of a rounded bar, stretched to the width (at least the caps).
  const int w = std::max(12, width), h = 33;
  return AlphaPicture(w, h, [w, h](int x, int y, unsigned char* g, unsigned char* a) {
    const int r = 6;
    const int cx = x < r ? r : (x >= w - r ? w - r - 1 : x), cy = y < r ? r : (y >= h - r ? h - r - 1 : y);
    const int dx = x - cx, dy = y - cy;
    const bool in = dx * dx + dy * dy <= r * r;
    *g = 20;
    *a = in ? 200 : 0;
  });
}
