#include "Notebook.h"

#include <wx/bookctrl.h>
#include <wx/notebook.h>

Notebook::Notebook(wxWindow* parent, NotebookControlInterface* tabs_, wxWindowID id) { Create(parent, tabs_, id); }

Notebook::~Notebook() { pages.clear(); }

bool Notebook::Create(wxWindow* parent, NotebookControlInterface* tabs_, wxWindowID id, const wxPoint& pos,
                      const wxSize& size, long style, const wxString& name) {
  if (!wxPanel::Create(parent, id, pos, size, style, name)) return false;
  tabs = tabs_;
  sizer = new wxBoxSizer(wxVERTICAL);
  if (tabs) tabs->SetListener(this);
  SetSizer(sizer, true);
  return true;
}

void Notebook::AddPage(wxWindow* page, const wxString& label, bool select) {
  const int n = int(pages.size());
  wxWindow* w = PreparePage(page);
  pages.push_back(w);
  if (tabs) tabs->AddTab(label);
  // A page to be selected while another is shown starts hidden too: if the change is vetoed it
  // must stay hidden, so that only one page ever shows.
  if (!select || selection >= 0) w->Show(false);
  sizer->Add(w, 0, wxEXPAND, 0);
  if (select) {
    SetSelection(n);
    if (tabs && selection == n) tabs->SelectTab(n);
  }
}

void Notebook::SelectPage(int index) {
  SetSelection(index);
  // After a veto the tab control already shows the current page again.
  if (tabs && selection == index) tabs->SelectTab(index);
}

wxWindow* Notebook::PreparePage(wxWindow* page) {
  if (page->GetParent() != this) page->Reparent(this);
  return page;
}

bool Notebook::SendPageEvent(wxEventType type, int index, int old) {
  wxBookCtrlEvent ev(type, GetId(), index, old);
  ev.Allow();
  GetEventHandler()->ProcessEvent(ev);
  return ev.IsAllowed();
}

void Notebook::SetSelection(int index) {
  const int old = selection, n = int(pages.size());
  if (index == old || index < 0 || index >= n) return;
  const bool hadPage = old >= 0 && old < n;
  if (hadPage) {
    if (!SendPageEvent(wxEVT_COMMAND_NOTEBOOK_PAGE_CHANGING, index, old)) {
      if (tabs) tabs->SelectTab(old);
      return;
    }
    pages[old]->Show(false);
  }
  selection = index;
  pages[index]->Show(true);
  Layout();
  if (hadPage) SendPageEvent(wxEVT_COMMAND_NOTEBOOK_PAGE_CHANGED, index, old);
}
