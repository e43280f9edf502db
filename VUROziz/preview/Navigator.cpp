#include "Navigator.h"

#include <algorithm>

#include <wx/dc.h>
#include <wx/sizer.h>

#include "IconicButton.h"
#include "Localizer/Localizer.h"

Navigator::Navigator(wxWindow* parent, wxWindowID id, wxWindowID innerId, const wxPoint& pos, const wxSize& size,
                     FilterRecord* record, ColourConverter* converter, FilterObjectPreview* filterObject,
                     PreviewImageSource* source, FilterThreadManager* manager, const wxString& keyPrefix,
                     wxEvtHandler* clickHandler, wxObjectEventFunction clickFunction, NavigatorControlKeyMap* keys,
                     bool showFiltered)
    : wxPanel(parent, id, pos, size, wxBORDER_NONE, keyPrefix), m_showFiltered(showFiltered) {
  // 2. The inner Preview: plain, fitted, no table, no captions.
  m_inner = new Preview(this, innerId, 0, 0, 0, record, converter, filterObject, source, manager, nullptr, 0,
                        wxDefaultPosition, wxDefaultSize, false, 1, false, -1, nullptr, wxString(), wxString());
  m_inner->SetTool(0);
  m_inner->SetOverlayPainter(
      [this](wxDC& dc, const PreviewViewInfo& view, bool first) { DrawFrame(dc, view, first); });
  // 3. The loupe point: the image rectangle's centre.
  const wxRect image = m_inner->GetImageRect();
  m_loupePoint = wxPoint(image.x + image.width / 2, image.y + image.height / 2);
  m_inner->SetLoupePoint(m_loupePoint, true);
  // 4. The lock button, hidden outside loupe mode.
  wxBitmap pictures[4];
  BuildLoupeLockPictures(pictures);
  m_lock = new IconicButton(this, wxWindow::NewControlId(), pictures[0], pictures[1], pictures[2], pictures[3],
                            Localizer::Translate("@CommonCtrl.Loupe.LockLoupe"));
  if (keys) (*keys)[m_lock->GetId()] = keyPrefix + "." + "Pin";
  if (clickHandler && clickFunction)
    Connect(m_lock->GetId(), wxEVT_COMMAND_BUTTON_CLICKED, clickFunction, nullptr, clickHandler);
  m_lock->Hide();
  m_lock->SetClickWhenToggled(true);
  m_frameColour = *wxRED;
  // 5. Sizers.
  auto* column = new wxBoxSizer(wxVERTICAL);
  column->Add(m_inner, 1, wxEXPAND, 0);
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(m_lock, 0, wxALL, 2);
  column->Add(row, 0, 0, 0);
  SetSizer(column);
  if (size != wxDefaultSize) SetSizeHints(size, wxDefaultSize, wxDefaultSize);
}

Navigator::~Navigator() {
  m_main = nullptr;
  if (m_inner) m_inner->SetOverlayPainter(nullptr);
}

void Navigator::SetLoupeFollowsMouse(bool follow) {
  if (!m_loupe) return;
  m_lock->SetToggled(!follow);
  m_lock->SetToolTip(Localizer::Translate(follow ? "@CommonCtrl.Loupe.LockLoupe" : "@CommonCtrl.Loupe.UnlockLoupe"));
  m_follows = follow;
  m_picking = false;
}

void Navigator::BeginPinLoupe() {
  if (!m_loupe) return;
  m_follows = true;
  m_lock->SetToggled(true);
  m_lock->SetToolTip(Localizer::Translate("@CommonCtrl.Loupe.UnlockLoupe"));
  m_picking = true;
}

void Navigator::SetLoupeMode(bool loupe, bool force) {
  if (loupe == m_loupe && !force) return;
  m_loupe = loupe;
  m_lock->Show(loupe);
  Layout();
  if (loupe) {
    m_inner->SetScaleAndUpdate(1, 1, 1.0);
    m_inner->SetViewLayout(m_showFiltered ? 1 : 7);
    m_inner->SetZoomMode(0);
    DeleteFrame();
    if (m_follows) {
      const wxRect image = m_inner->GetImageRect();
      m_loupePoint = wxPoint(image.x + image.width / 2, image.y + image.height / 2);
    }
    // The stored point may equal the new one: centre on it in any case.
    m_inner->SetLoupePoint(wxPoint(-1, -1), false);
    m_inner->SetLoupePoint(m_loupePoint, true);
    SetLoupeFollowsMouse(m_follows);
  } else {
    m_inner->SetViewLayout(m_showFiltered ? 1 : 0);
    m_inner->SetScaleAndUpdate(0, 0, 1.0);
    m_inner->SetZoomMode(1);
    if (m_main) MakeFrame();
  }
  m_inner->UpdateEffectiveTool(0);
  m_inner->Refresh(false);
}

void Navigator::MakeFrame() {
  m_hasFrame = true;
  m_frameRect = m_main->GetVisibleRect();
  m_inner->RefreshImageArea();
}

void Navigator::DeleteFrame() {
  if (!m_hasFrame) return;
  m_hasFrame = false;
  m_inner->RefreshImageArea();
}

void Navigator::SetMainPreview(Preview* main) {
  DeleteFrame();
  m_main = main;
  if (main && !m_loupe) MakeFrame();
}

void Navigator::OnMainPreviewScrolled(Preview* preview, const wxRect& visible) {
  if (!preview || preview != m_main || m_loupe || !m_hasFrame) return;
  m_syncing = true;
  if (visible != m_frameRect) {
    m_frameRect = visible;
    m_inner->RefreshImageArea();
  }
  m_syncing = false;
}

void Navigator::OnFrameMoved(const wxRect& rect) {
  if (m_syncing || !m_main || !m_hasFrame) return;
  m_frameRect = rect;
  m_main->CentreOnRect(rect);
}

void Navigator::Update(PreviewChildObjectList*, PreviewChildEvent*, PreviewChildObject*, wxRect) {
  // The frame object's update events arrive through OnFrameMoved.
}

void Navigator::TrackMainPreviewPoint(Preview* preview, const wxPoint& point) {
  if (!preview || preview != m_main || !m_loupe) return;
  if (m_follows) {
    m_loupePoint = point;
    m_inner->SetLoupePoint(point, true);
  } else {
    m_inner->SetLoupePoint(point, false);
  }
}

void Navigator::RestoreView() {
  if (m_loupe)
    m_inner->SetViewLayout(m_showFiltered ? 1 : 7);
  else
    m_inner->SetViewLayout(m_showFiltered ? 1 : 0);
  m_inner->SetTool(0);
}

void Navigator::SetModifierKeys(int64_t flags) { m_inner->UpdateEffectiveTool(flags); }

void Navigator::SetImageSource(FilterObjectPreview* filterObject, PreviewImageSource* source) {
  m_inner->SetImageSource(filterObject, source);
}

void Navigator::InvalidateBuffers() { m_inner->InvalidateBuffers(true); }

bool Navigator::AcceptsFocusFromKeyboard() const { return m_inner && m_inner->AcceptsFocusFromKeyboard(); }

void Navigator::DoSetSize(int x, int y, int width, int height, int sizeFlags) {
  wxPanel::DoSetSize(x, y, width, height, sizeFlags);
  if (!m_inner) return;
  // The sizer places the inner Preview; a fitted navigator follows its new size.
  Layout();
  if (m_loupe) return;
  m_inner->SetScaleAndUpdate(0, 0, 1.0);
}

wxRect Navigator::FrameAreaRect() const {
  const PreviewGeometry& g = m_inner->GetGeometry();
  const int num = g.GetScaleNum(), denom = g.GetScaleDenom();
  const wxRect v = g.GetVisibleRect();
  const wxPoint o = g.GetDisplayOffset();
  // Corners of the frame rectangle in area pixels, the far edge rounded outwards.
  const int left = PreviewGrid::FloorDiv((m_frameRect.x - v.x) * num, denom) - o.x;
  const int top = PreviewGrid::FloorDiv((m_frameRect.y - v.y) * num, denom) - o.y;
  const int right = PreviewGrid::FloorDiv((m_frameRect.GetRight() + 1 - v.x) * num + denom - 1, denom) - o.x;
  const int bottom = PreviewGrid::FloorDiv((m_frameRect.GetBottom() + 1 - v.y) * num + denom - 1, denom) - o.y;
  return wxRect(left, top, std::max(1, right - left), std::max(1, bottom - top));
}

void Navigator::DrawFrame(wxDC& dc, const PreviewViewInfo&, bool first) {
  if (!m_hasFrame || m_loupe || !first) return;
  // The frame stays inside the area even where the main Preview shows the whole image.
  const wxRect area = m_inner->GetImageArea();
  wxRect r = FrameAreaRect().Intersect(wxRect(0, 0, area.width, area.height));
  if (r.IsEmpty()) return;
  dc.SetBrush(*wxTRANSPARENT_BRUSH);
  dc.SetPen(wxPen(m_frameColour, 1));
  dc.DrawRectangle(r);
}

void BuildLoupeLockPictures(wxBitmap pictures[4]) {
  // A padlock: the shackle open (raised and shifted) or closed over the body.
  for (int k = 0; k < 4; ++k) {
    const bool closed = k >= 2, hot = k % 2 == 1;
    const unsigned char ink = hot ? 250 : 215;
    const wxColour body = closed ? wxColour(255, 168, 29) : wxColour(ink, ink, ink);
    wxImage img(24, 18);
    img.SetAlpha();
    memset(img.GetAlpha(), 0, 24 * 18);
    auto put = [&](int x, int y, const wxColour& c) {
      if (x < 0 || y < 0 || x >= 24 || y >= 18) return;
      img.SetRGB(x, y, c.Red(), c.Green(), c.Blue());
      img.SetAlpha(x, y, 255);
    };
    // Body: 10 x 8 at (7, 9), with a keyhole.
    for (int y = 9; y < 17; ++y)
      for (int x = 7; x < 17; ++x) put(x, y, body);
    const wxColour hole(40, 40, 40);
    put(11, 11, hole);
    put(12, 11, hole);
    put(11, 12, hole);
    put(12, 12, hole);
    put(11, 13, hole);
    put(12, 13, hole);
    // Shackle: two legs and a top bar, 2 pixels thick.
    const int lift = closed ? 0 : 3, shift = closed ? 0 : 4;
    const wxColour metal(ink, ink, ink);
    for (int y = 3 - lift; y < 9 - (closed ? 0 : lift - 1); ++y) {
      put(8 + shift, y, metal);
      put(9 + shift, y, metal);
      if (closed || y < 6) {
        put(14 + shift, y, metal);
        put(15 + shift, y, metal);
      }
    }
    for (int x = 9 + shift; x < 15 + shift; ++x) {
      put(x, 2 - lift, metal);
      put(x, 3 - lift, metal);
    }
    pictures[k] = wxBitmap(img, 32);
  }
}
