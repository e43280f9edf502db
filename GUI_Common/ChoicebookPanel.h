// A notebook whose pages are picked from the kit's drop-down list (optionally behind a grey caption
// on the same row); it can be bound to an integer parameter holding the shown page's index.
// ChoicebookAlignHelper is an invisible control as wide as such a list, for lining controls up.
#pragma once

#include <wx/control.h>
#include <wx/panel.h>

#include "DynamicControlInterface.h"

class ComboBox;
class Notebook;

class ChoicebookPanel : public wxPanel, public DynamicControlInterface {
 public:
  ChoicebookPanel(wxWindow* parent, wxWindowID id, const wxString& caption);

  void AddPage(wxWindow* page, const wxString& label, bool select);
  void AddPage(wxWindow* page, const wxString& label, int minWidth, bool select);
  void SetMinChoiceWidth(int width);
  void SetSelection(int index);
  wxSize GetChoiceSize() const;
  int GetMinChoiceWidth() const { return minChoiceWidth; }

  void SetValue(const wxString& name, int type, const void* value) override;
  bool GetValue(const wxString& name, int type, void* out) override;
  void EnableControl(bool enable) override { Enable(enable); }

  Notebook* GetNotebook() const { return notebook; }
  ComboBox* GetChoice() const { return choice; }

 private:
  Notebook* notebook = nullptr;
  ComboBox* choice = nullptr;
  int minChoiceWidth = 0;
};

class ChoicebookAlignHelper : public wxControl {
 public:
  ChoicebookAlignHelper(wxWindow* parent, ChoicebookPanel* panel);
  bool AcceptsFocus() const override { return false; }

 protected:
  wxSize DoGetBestSize() const override;

 private:
  ChoicebookPanel* panel;
};
