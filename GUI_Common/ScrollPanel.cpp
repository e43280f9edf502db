#include "ScrollPanel.h"

#include <algorithm>

#include <wx/notebook.h>
#include <wx/sizer.h>

#include "ScrollBar.h"

wxBEGIN_EVENT_TABLE(ScrollPanel, wxPanel)
  EVT_COMMAND(wxID_ANY, wxEVT_NOTEBOOK_PAGE_CHANGED, ScrollPanel::OnPageChanged)
  EVT_ERASE_BACKGROUND(ScrollPanel::OnEraseBackground)
  EVT_MOUSEWHEEL(ScrollPanel::OnMouseWheel)
  EVT_SCROLLWIN_THUMBTRACK(ScrollPanel::OnScroll)
  EVT_SCROLLWIN_THUMBRELEASE(ScrollPanel::OnScroll)
wxEND_EVENT_TABLE()

ScrollPanel::ScrollPanel(wxWindow* parent, int paletteSkin, bool fitContent) {
  Create(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE, "scrollPanel",
         paletteSkin, fitContent);
}

bool ScrollPanel::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
                         const wxString& name, int paletteSkin, bool fitContent) {
  // No platform scroll bars at all (on GTK they would wrap the panel in a scrolled widget that
  // scrolls by itself); the kit's bar and the scrolling below take their place.
  style &= ~(wxHSCROLL | wxVSCROLL);
  if (!wxPanel::Create(parent, id, pos, size, style, name)) return false;
  DeleteEvtHandler();  // the toolkit's scroll handling must not take the bar's events
  m_paletteSkin = paletteSkin;
  m_fitContent = fitContent;
  m_content = nullptr;
  if (paletteSkin != 0)
    m_scrollBar = new ScrollBarDP(this, wxID_ANY, 100, 10);
  else
    m_scrollBar = new ScrollBarDark(this, wxID_ANY, 100, 10);
  return true;
}

void ScrollPanel::SetTargetWindow(wxWindow* content) {
  m_content = content;
  m_scrolledBy = 0;
}

void ScrollPanel::SetFooterWindow(wxWindow* footer) {
  m_footer = footer;
  if (footer && footer->GetParent() != this) footer->Reparent(this);
}

wxSize ScrollPanel::MinSizeOf(const wxWindow* w) {
  if (!w) return wxSize(0, 0);
  if (wxSizer* s = w->GetSizer()) {
    wxSize m = s->CalcMin();
    const wxSize set = s->GetMinSize();
    return wxSize(std::max(m.x, set.x), std::max(m.y, set.y));
  }
  wxSize m = w->GetMinSize();
  return wxSize(std::max(0, m.x), std::max(0, m.y));
}

wxSize ScrollPanel::GetContentMinSize() const { return MinSizeOf(m_content); }
wxSize ScrollPanel::GetFooterMinSize() const { return MinSizeOf(m_footer); }

int ScrollPanel::GetScrollBarWidth() const {
  return m_paletteSkin != 0 ? ScrollBarDP::GetBarWidth() : ScrollBarDark::GetBarWidth();
}
int ScrollPanel::GetScrollBarMinLength() const {
  return m_paletteSkin != 0 ? ScrollBarDP::GetMinLength() : ScrollBarDark::GetMinLength();
}
bool ScrollPanel::IsScrollBarShown() const { return m_scrollBar && m_scrollBar->IsShown(); }

void ScrollPanel::ScrollToStart() {
  if (IsScrollBarShown()) m_scrollBar->ScrollToStart();
}
void ScrollPanel::ScrollToEnd() {
  if (IsScrollBarShown()) m_scrollBar->ScrollToEnd();
}

void ScrollPanel::ScrollIntoView(wxWindow* w) {
  if (!m_content || !w || !IsScrollBarShown() || !m_content->IsDescendant(w)) return;
  // Where w lies in the content, from the positions the toolkit keeps (the platform places moved
  // windows only later).
  wxPoint at;
  for (wxWindow* p = w; p && p != m_content; p = p->GetParent()) at += p->GetPosition();
  const int top = at.y - m_area.y, bottom = at.y + w->GetSize().y - m_area.GetBottom() - 1;
  int y = m_scrolledBy;
  if (top < 0)
    y += top;
  else if (bottom > 0)
    y += std::min(top, bottom);
  const int maxPos = std::max(0, m_content->GetVirtualSize().y - m_area.height);
  y = std::clamp(y, 0, maxPos);
  if (y == m_scrolledBy) return;
  SetScrollPos(wxVERTICAL, y, true);
  ScrollContentTo(y);
}

void ScrollPanel::LayoutScrollBar() {
  const wxSize sz = GetSize();
  const int vh = sz.y - (m_footer ? GetFooterMinSize().y : 0);
  const int ch = GetContentMinSize().y;
  m_area = wxRect(0, 0, sz.x, (m_fitContent || ch >= vh) ? vh : ch);
}

void ScrollPanel::LayoutChildren() {
  if (!m_content) return;
  const wxSize sz = GetSize();
  const int fh = m_footer ? GetFooterMinSize().y : 0;
  const int vh = std::max(0, sz.y - fh);
  const int ch = GetContentMinSize().y;
  if (!IsScrollBarShown()) {
    const int h = m_fitContent ? vh : ch;
    m_content->SetSize(-1, -1, sz.x, h, 0);
    if (m_footer) m_footer->SetSize(0, h, sz.x, fh);
  } else {
    const int bw = m_scrollBar->GetMinSize().x;
    const int h = m_fitContent ? vh : std::min(vh, ch);
    // Before the first sizing the panel is narrower than its bar: the content gets no width then,
    // never a negative one.
    m_content->SetSize(-1, -1, std::max(0, sz.x - bw), h, 0);
    if (m_footer) m_footer->SetSize(0, h, sz.x, fh);
    m_scrollBar->SetSize(sz.x - bw, 0, bw, vh);
  }
}

bool ScrollPanel::Layout() {
  LayoutScrollBar();
  if (m_content) {
    // Page and range from the scrolled area and the content's virtual height, one pixel per unit.
    const int page = m_area.height;
    const int range = m_content->GetVirtualSize().y;
    const int maxPos = std::max(0, range - page);
    if (m_scrolledBy > maxPos) ScrollContentTo(maxPos);
    SetScrollbar(wxVERTICAL, m_scrolledBy, page, range, true);
  }
  LayoutChildren();
  return true;
}

void ScrollPanel::DoSetSize(int x, int y, int width, int height, int sizeFlags) {
  wxScrolledWindow::DoSetSize(x, y, width, height, sizeFlags);
  Layout();
}

void ScrollPanel::UpdateVirtualSize() {
  if (!m_content) return;
  const wxSize oldSize = m_content->GetSize();
  const wxSize cm = GetContentMinSize();
  const int vh = GetSize().y - (m_footer ? GetFooterMinSize().y : 0);
  m_content->SetVirtualSize(cm.x, m_fitContent ? std::max(vh, cm.y) : cm.y);
  LayoutChildren();
  Layout();
  ScrolledAreaChanged(oldSize, m_content->GetSize());
}

void ScrollPanel::ScrolledAreaChanged(wxSize, wxSize) {}

void ScrollPanel::SetScrollbar(int orient, int pos, int thumbVisible, int range, bool refresh) {
  if (!m_scrollBar || orient != wxVERTICAL) return;
  if (thumbVisible < range && range != 0) {
    if (!m_scrollBar->IsShown()) {
      m_scrollBar->Show(true);
      m_scrollBar->SetScrollbar(pos, thumbVisible, range, refresh);
      LayoutScrollBar();
    } else {
      m_scrollBar->SetScrollbar(pos, thumbVisible, range, refresh);
    }
  } else if (m_scrollBar->IsShown()) {
    m_scrollBar->Show(false);
    LayoutScrollBar();
  }
}

void ScrollPanel::SetScrollPos(int orient, int pos, bool refresh) {
  if (m_scrollBar && orient == wxVERTICAL) m_scrollBar->SetThumbPosition(pos, refresh);
}
int ScrollPanel::GetScrollPos(int) const { return m_scrollBar ? m_scrollBar->GetThumbPosition() : 0; }
int ScrollPanel::GetScrollThumb(int) const { return m_scrollBar ? m_scrollBar->GetThumbSize() : 0; }
int ScrollPanel::GetScrollRange(int) const { return m_scrollBar ? m_scrollBar->GetRange() : 0; }

void ScrollPanel::ScrollContentTo(int y) {
  const int dy = m_scrolledBy - y;
  m_scrolledBy = y;
  if (dy == 0 || !m_content) return;
  // Each child is moved through its own position, hidden ones too, so that a child shown later
  // appears where the scrolled layout puts it. Scrolling the content's native window instead
  // would hand the toolkit new allocations for hidden children, which GTK refuses.
  for (wxWindow* child : m_content->GetChildren()) {
    if (child->IsTopLevel()) continue;
    const wxRect r = child->GetRect();
    child->SetSize(r.x, r.y + dy, r.width, r.height, wxSIZE_ALLOW_MINUS_ONE);
  }
  m_content->Refresh(false, &m_area);
}

void ScrollPanel::OnScroll(wxScrollWinEvent& event) {
  if (event.GetOrientation() != wxVERTICAL || !m_content) return;
  const int maxPos = std::max(0, m_content->GetVirtualSize().y - m_area.height);
  const int y = std::clamp(event.GetPosition(), 0, maxPos);
  SetScrollPos(wxVERTICAL, y, true);
  ScrollContentTo(y);
}

void ScrollPanel::OnPageChanged(wxCommandEvent& event) {
  UpdateVirtualSize();
  Refresh(true, nullptr);
  event.Skip();
}
