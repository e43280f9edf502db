// How a page container and a separate tab control meet: the notebook adds and selects tabs through
// NotebookControlInterface; the tab control reports a user's choice through NotebookInterface.
#pragma once

class wxString;

class NotebookInterface {
 public:
  virtual ~NotebookInterface() = default;
  virtual void SetSelection(int index) = 0;
};

class NotebookControlInterface {
 public:
  virtual ~NotebookControlInterface() = default;
  // Shows tab index as selected without calling the listener; ignored when it is the current one
  // or out of range.
  virtual void SelectTab(int index) = 0;
  // Appends an unselected tab.
  virtual void AddTab(const wxString& label) = 0;
  // The notebook to tell about a user's choice; not owned.
  virtual void SetListener(NotebookInterface* listener) = 0;
};
