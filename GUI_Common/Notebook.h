// The kit's page container: pages stacked in a vertical sizer, one shown at a time, labels shown
// by a separate tab control. Page changes are announced with the toolkit's notebook events; the
// "changing" one can be vetoed.
#pragma once

#include <vector>

#include <wx/panel.h>
#include <wx/sizer.h>

#include "NotebookInterfaces.h"

class Notebook : public wxPanel, public NotebookInterface {
 public:
  Notebook() = default;
  Notebook(wxWindow* parent, NotebookControlInterface* tabs, wxWindowID id);
  ~Notebook() override;
  bool Create(wxWindow* parent, NotebookControlInterface* tabs, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
              const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL | wxBORDER_NONE,
              const wxString& name = "notebook");

  void AddPage(wxWindow* page, const wxString& label, bool select);
  void SelectPage(int index);
  int GetSelection() const { return selection; }
  size_t GetPageCount() const { return pages.size(); }
  wxWindow* GetPage(size_t i) const { return i < pages.size() ? pages[i] : nullptr; }

  void SetSelection(int index) override;
  virtual wxWindow* PreparePage(wxWindow* page);

 private:
  bool SendPageEvent(wxEventType type, int index, int old);

  std::vector<wxWindow*> pages;  // child windows, not owned
  wxBoxSizer* sizer = nullptr;
  NotebookControlInterface* tabs = nullptr;
  int selection = -1;
};
