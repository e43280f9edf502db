// The installer page that lists the host applications the installer's scripts found: it waits for
// their hosts file, shows each listed host with its icon and name (its plug-in folder as the tool
// tip), and writes the list back whenever the user leaves the page.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <wx/bitmap.h>
#include <wx/button.h>
#include <wx/panel.h>
#include <wx/stattext.h>
#include <wx/vlbox.h>

#include "HostPickerModel.h"
#include "pl/installer.h"

// One table row.
struct DataObject {
  wxBitmap nsImageIcon;
  wxString nsStrHostname;
};

// The host table: an icon column ("Col_ID1") and a name column ("Col_ID2"); the arrow keys move
// the selection, and the Remove button follows the selected row.
class TAVTableView : public wxVListBox {
 public:
  static constexpr int kRowHeight = 36;
  static constexpr int kIconColumnWidth = 44;

  TAVTableView(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size);

  void initArray(const std::vector<DataObject>* rows);
  void SetRemoveButton(wxButton* button) { Remove_Custom_Path = button; }
  void SetToolTips(const std::vector<wxString>* paths) { toolTips = paths; }
  int RowCount() const { return nsMutaryDataObj ? static_cast<int>(nsMutaryDataObj->size()) : 0; }

  wxString getHostName(int row) const;
  void deselectAllRows();
  void setRemoveButtonStatus(int row);
  int moveSelectedRowTo(int row) const { return hostpicker::ClampRow(row, RowCount()); }

  // The top of a text of `textHeight` in a cell: centred vertically, half a pixel higher.
  static int CentredTextTop(int cellTop, int cellHeight, int textHeight);

  void OnKeyDown(wxKeyEvent& event);
  void OnLeftDown(wxMouseEvent& event);
  void OnMotion(wxMouseEvent& event);

 protected:
  void OnDrawItem(wxDC& dc, const wxRect& rect, size_t n) const override;
  wxCoord OnMeasureItem(size_t n) const override;

 private:
  wxButton* Remove_Custom_Path = nullptr;
  const std::vector<DataObject>* nsMutaryDataObj = nullptr;
  const std::vector<wxString>* toolTips = nullptr;
  int toolTipRow = -1;

  wxDECLARE_EVENT_TABLE();
};

class HostPickerPane : public pl::InstallerPane {
 public:
  // `resourcesDir` holds the pane's texts (<language>.lproj/Localizable.strings, read in the
  // system language) and its default icon.
  HostPickerPane(const pl::PaneHost* host, std::string resourcesDir,
                 std::unique_ptr<hostpicker::Environment> env = nullptr);
  ~HostPickerPane() override;

  static constexpr int kPageWidth = 420;
  static constexpr int kPageHeight = 330;

  void CreateContent(wxWindow* page) override;
  void DidEnterPane(pl::PaneDirection direction) override;
  bool ShouldExitPane(pl::PaneDirection direction) override;
  const char* Title() const override;

  // The table's data source.
  int numberOfRowsInTableView() const { return static_cast<int>(nsMutaryDataObj.size()); }
  // The row's icon for "Col_ID1", its name for "Col_ID2"; false for any other column or row.
  bool objectValue(const wxString& column, int row, wxBitmap* icon, wxString* name) const;
  void setObjectValue(const wxString& column, int row, const wxBitmap& icon, const wxString& name);
  wxString toolTipForRow(int row) const;

  // What the page holds, for the runner's record and for tests.
  const std::vector<hostpicker::Host>& Plugins() const { return pluginsArray; }
  TAVTableView* idTableView = nullptr;
  wxStaticText* Info_Text = nullptr;
  wxStaticText* Error_Text = nullptr;
  wxStaticText* AutoSupport_Text = nullptr;
  wxStaticText* Duplicate_Host = nullptr;
  wxButton* Button_OK = nullptr;
  wxButton* Add_Custom_Path = nullptr;
  wxButton* Remove_Custom_Path = nullptr;
  wxPanel* idScrollView = nullptr;
  std::string HostsFilePath() const;

 private:
  void initVars();
  void checkForHosts();
  void DelayTick();
  wxString Text(const char* key) const;
  // The text broken into lines no wider than `width` in the control's font: at spaces, and between
  // characters where a word alone is wider.
  static wxString WrapText(const wxWindow* control, const wxString& text, int width);
  // Places a control by its bottom-left origin on the page.
  void PlaceAt(wxWindow* control, int x, int y, bool fit);
  wxBitmap LoadIcon(const std::string& path) const;

  pl::PaneHost host_{};
  std::string hostsFolder_;
  std::string resourcesDir_;
  std::unique_ptr<hostpicker::Environment> env_;
  wxWindow* page_ = nullptr;

  pl::Plist hostsPlist;
  int64_t _numberOfHosts = 0;
  int _numberOfHostsDisplay = 0;
  std::vector<hostpicker::Host> pluginsArray;
  std::vector<hostpicker::Host> pluginsArrayDisplay;
  std::vector<DataObject> nsMutaryDataObj;
  std::vector<wxString> pathArray;
  int sec = 0;
  std::map<std::string, std::string> strings_;
};
