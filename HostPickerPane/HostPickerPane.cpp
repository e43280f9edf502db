/*
 * Shows the installed hosts as a table on a page and writes the host list back when the user
 * leaves it. Entering forward runs initVars, which polls for the hosts file and lays out the page,
 * then checkForHosts, which collects the hosts and fills the table; leaving runs ShouldExitPane.
 * The pane owns the row and path lists, which match index for index, and TAVTableView reads them
 * through pointers, so initArray must follow a refill. Without a page the lists are still built,
 * but no icons are loaded.
 */
#include "HostPickerPane.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <sstream>

#include <wx/dc.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/settings.h>

#include "pl/bundle.h"
#include "pl/clock.h"

// ---- TAVTableView ----

wxBEGIN_EVENT_TABLE(TAVTableView, wxVListBox)
  EVT_KEY_DOWN(TAVTableView::OnKeyDown)
  EVT_LEFT_DOWN(TAVTableView::OnLeftDown)
  EVT_MOTION(TAVTableView::OnMotion)
wxEND_EVENT_TABLE()

TAVTableView::TAVTableView(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : wxVListBox(parent, id, pos, size, wxBORDER_NONE) {
  SetBackgroundColour(*wxWHITE);
}

// Keeps a pointer, not a copy: the vector must outlive the table, and a change to it needs another
// call so that the item count follows. The selection is cleared first, because it refers to rows
// of the old list.
void TAVTableView::initArray(const std::vector<DataObject>* rows) {
  nsMutaryDataObj = rows;
  deselectAllRows();
  SetItemCount(static_cast<size_t>(RowCount()));
  Refresh();
}

wxString TAVTableView::getHostName(int row) const {
  if (row < 0 || row >= RowCount()) return wxString();
  return (*nsMutaryDataObj)[static_cast<size_t>(row)].nsStrHostname;
}

void TAVTableView::deselectAllRows() {
  if (GetItemCount() > 0) SetSelection(wxNOT_FOUND);
}

// Leaves a row selected only when its name holds "Custom"; for another row, or none, the selection
// stays cleared and the button is disabled.
void TAVTableView::setRemoveButtonStatus(int row) {
  deselectAllRows();
  const bool custom = getHostName(row).Contains("Custom");
  if (Remove_Custom_Path) Remove_Custom_Path->Enable(custom);
  if (custom) SetSelection(row);
}

// floor rather than a plain cast keeps the offset the same in a cell scrolled above the top edge.
// With height 40 and text 16, a cell at 40 gives floor(51.5) = 51 and one at -40 gives
// floor(-28.5) = -29, both 11 below the cell's top; a cast would give -28.
int TAVTableView::CentredTextTop(int cellTop, int cellHeight, int textHeight) {
  return static_cast<int>(std::floor(cellTop - 0.5 + (cellHeight - textHeight) / 2.0));
}

void TAVTableView::OnKeyDown(wxKeyEvent& event) {
  const int key = event.GetKeyCode();
  if (key != WXK_DOWN && key != WXK_UP) {
    event.Skip();
    return;
  }
  if (RowCount() == 0) return;
  // With no selection GetSelection gives -1, so Down asks for row 0 and Up for row -2.
  const int target = moveSelectedRowTo(GetSelection() + (key == WXK_DOWN ? 1 : -1));
  SetSelection(target);
  setRemoveButtonStatus(target);
}

void TAVTableView::OnLeftDown(wxMouseEvent& event) {
  const int row = VirtualHitTest(event.GetPosition().y);
  setRemoveButtonStatus(row);  // a click on no row deselects and disables Remove
  event.Skip();
}

void TAVTableView::OnMotion(wxMouseEvent& event) {
  const int row = VirtualHitTest(event.GetPosition().y);
  if (row != toolTipRow) {
    toolTipRow = row;
    if (toolTips && row >= 0 && row < static_cast<int>(toolTips->size())) {
      SetToolTip((*toolTips)[static_cast<size_t>(row)]);
    } else {
      UnsetToolTip();
    }
  }
  event.Skip();
}

wxCoord TAVTableView::OnMeasureItem(size_t) const { return kRowHeight; }

void TAVTableView::OnDrawItem(wxDC& dc, const wxRect& rect, size_t n) const {
  // n comes from the item count set in initArray, while the list belongs to the pane, so it is
  // checked against the list itself.
  if (!nsMutaryDataObj || n >= nsMutaryDataObj->size()) return;
  const DataObject& row = (*nsMutaryDataObj)[n];
  if (row.nsImageIcon.IsOk()) {
    const int x = rect.x + (kIconColumnWidth - row.nsImageIcon.GetWidth()) / 2;
    const int y = rect.y + (rect.height - row.nsImageIcon.GetHeight()) / 2;
    dc.DrawBitmap(row.nsImageIcon, x, y, true);
  }
  dc.SetFont(GetFont());
  dc.SetTextForeground(IsSelected(n) ? wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHTTEXT)
                                     : wxSystemSettings::GetColour(wxSYS_COLOUR_LISTBOXTEXT));
  const wxSize text = dc.GetTextExtent(row.nsStrHostname);
  dc.DrawText(row.nsStrHostname, rect.x + kIconColumnWidth + 4, CentredTextTop(rect.y, rect.height, text.y));
}

// ---- HostPickerPane ----

HostPickerPane::HostPickerPane(const pl::PaneHost* host, std::string resourcesDir,
                               std::unique_ptr<hostpicker::Environment> env)
    : resourcesDir_(std::move(resourcesDir)), env_(std::move(env)) {
  // Both host and its hostsFolder may be null; either way the folder falls back to /tmp. The
  // folder text is copied into hostsFolder_, so HostsFilePath does not depend on the caller's
  // pointer.
  if (host) {
    host_ = *host;
    if (host->hostsFolder) hostsFolder_ = host->hostsFolder;
  }
  if (hostsFolder_.empty()) hostsFolder_ = "/tmp";
  if (!env_) env_ = std::make_unique<hostpicker::SystemEnvironment>();
  // The texts in the system language, as a bundle picks its localised strings.
  std::ifstream in(pl::LocalizedResourcePath(resourcesDir_, "Localizable.strings"), std::ios::binary);
  if (in) {
    std::ostringstream text;
    text << in.rdbuf();
    strings_ = pl::ParseLocalizableStrings(text.str());
  }
}

HostPickerPane::~HostPickerPane() = default;

std::string HostPickerPane::HostsFilePath() const { return hostsFolder_ + "/" + hostpicker::kHostsFileName; }

// The pointer leads into strings_, which is filled in the constructor, so it must not be used
// after the pane is gone.
const char* HostPickerPane::Title() const {
  const auto it = strings_.find("MHPtitle");
  return it != strings_.end() ? it->second.c_str() : "";
}

wxString HostPickerPane::Text(const char* key) const {
  const auto it = strings_.find(key);
  return it != strings_.end() ? wxString::FromUTF8(it->second) : wxString();
}

void HostPickerPane::CreateContent(wxWindow* page) {
  page_ = page;
  Info_Text = new wxStaticText(page, wxID_ANY, "");
  Error_Text = new wxStaticText(page, wxID_ANY, "");
  AutoSupport_Text = new wxStaticText(page, wxID_ANY, "");
  Duplicate_Host = new wxStaticText(page, wxID_ANY, "");
  Button_OK = new wxButton(page, wxID_ANY, "");
  Add_Custom_Path = new wxButton(page, wxID_ANY, "");
  Remove_Custom_Path = new wxButton(page, wxID_ANY, "");
  idScrollView = new wxPanel(page, wxID_ANY, wxDefaultPosition, wxSize(400, 230), wxBORDER_SIMPLE);
  idTableView = new TAVTableView(idScrollView, wxID_ANY, wxPoint(0, 0), idScrollView->GetClientSize());
  idTableView->SetRemoveButton(Remove_Custom_Path);
  // The table keeps the address of pathArray; checkForHosts clears and refills that same vector,
  // so the address stays right.
  idTableView->SetToolTips(&pathArray);
  Add_Custom_Path->SetSize(wxSize(130, -1));
  Remove_Custom_Path->SetSize(wxSize(130, -1));
  PlaceAt(Add_Custom_Path, 10, 8, false);
  PlaceAt(Remove_Custom_Path, 150, 8, false);
  PlaceAt(AutoSupport_Text, 10, 270, true);
  for (wxWindow* w : std::initializer_list<wxWindow*>{Info_Text, Error_Text, AutoSupport_Text, Duplicate_Host, Button_OK,
                                                      Add_Custom_Path, Remove_Custom_Path, idScrollView}) {
    w->Hide();
  }
}

// Breaks greedily: words join the line while it fits, else the line is flushed. In a width of 10
// equal letters "install the plug-in" gives three lines, since "install the" and "the plug-in"
// need 11 each.
wxString HostPickerPane::WrapText(const wxWindow* control, const wxString& text, int width) {
  const auto fits = [&](const wxString& line) { return control->GetTextExtent(line).x <= width; };
  // Closing marks stay with the text before them rather than start a line.
  const wxString closing = wxString::FromUTF8("\xE3\x80\x81\xE3\x80\x82\xE3\x80\x8D\xE3\x80\x8F\xEF\xBC\x89)]!?.,:;");
  wxString out, line;
  const auto flush = [&] {
    if (!out.empty()) out += '\n';
    out += line;
    line.clear();
  };
  for (const wxString& word : wxSplit(text, ' ', '\0')) {
    const wxString joined = line.empty() ? word : line + ' ' + word;
    if (fits(joined)) {
      line = joined;
      continue;
    }
    if (!line.empty()) flush();
    // A word wider than the line on its own (Japanese runs without spaces): broken between characters.
    for (const wxUniChar c : word) {
      // A closing mark is added even when it passes the width, so a line can be wider than asked
      // by such marks.
      if (!line.empty() && !fits(line + c) && closing.Find(c) == wxNOT_FOUND) flush();
      line += c;
    }
  }
  if (!line.empty() || out.empty()) flush();
  return out;
}

// y counts from the page's bottom edge up to the control's: with y = 10, a control 20 high gets
// its top at kPageHeight - 30. The height enters the sum, so size and label must be set before the
// call.
void HostPickerPane::PlaceAt(wxWindow* control, int x, int y, bool fit) {
  if (fit) control->SetSize(control->GetBestSize());
  const wxSize size = control->GetSize();
  control->Move(x, kPageHeight - y - size.y);
}

void HostPickerPane::DelayTick() {
  if (host_.delayTicks) {
    host_.delayTicks(host_.context, 1);
  } else {
    pl::DelayTicks(1);
  }
}

void HostPickerPane::DidEnterPane(pl::PaneDirection direction) {
  // Coming back from a later page keeps the lists as they are, with no new wait and no reading.
  if (direction != pl::PaneDirection::Forward) return;
  // initVars sets hostsPlist and _numberOfHosts, which checkForHosts reads, so the order is fixed.
  initVars();
  checkForHosts();
}

// Writes in both directions. A failed write is logged and the page is left all the same.
// pluginsArray holds the hidden hosts too, so they are not lost from the file.
bool HostPickerPane::ShouldExitPane(pl::PaneDirection) {
  std::string why;
  if (hostpicker::WriteBack(HostsFilePath(), pluginsArray, &why) != hostpicker::WriteStatus::Written) {
    wxLogWarning("The host list was not written back: %s", wxString::FromUTF8(why));
  }
  return true;
}

void HostPickerPane::initVars() {
  // Wait for the installer's scripts to finish the file.
  hostsPlist = pl::Plist::Dict();
  // Read again only when the file changed: a large file that never says "found" is read once,
  // not on each of the ticks.
  struct stat seen {};
  bool haveSeen = false;
  // At 1/60 s a tick the wait ends after about 15 s. Running out is no error: the page goes on
  // with what the last reading gave, "found" or not.
  for (sec = 0; sec < hostpicker::kWaitTicks; ++sec) {
    DelayTick();
    struct stat now {};
    const bool there = lstat(HostsFilePath().c_str(), &now) == 0;
    // A file replaced by a rename shows as a new inode and one rewritten in place as new times or
    // size; an unchanged one costs just the lstat.
    if (there && haveSeen && now.st_dev == seen.st_dev && now.st_ino == seen.st_ino && now.st_size == seen.st_size &&
        now.st_mtim.tv_sec == seen.st_mtim.tv_sec && now.st_mtim.tv_nsec == seen.st_mtim.tv_nsec &&
        now.st_ctim.tv_sec == seen.st_ctim.tv_sec && now.st_ctim.tv_nsec == seen.st_ctim.tv_nsec)
      continue;
    // The state noted was taken before the read, so a write that lands during the read differs at
    // the next tick and is read again.
    seen = now;
    haveSeen = there;
    pl::Plist read;
    if (hostpicker::ReadHostsFile(HostsFilePath(), &read) == hostpicker::ReadStatus::Ok) {
      hostsPlist = std::move(read);
    } else {
      // A failed reading drops the earlier one, so entries of a file that is now gone or half
      // written are not shown.
      hostsPlist = pl::Plist::Dict();
    }
    if (hostpicker::NumberValue(hostsPlist, "found") > 0) break;
  }

  if (page_) {
    // A sentence that a language makes longer than the page is broken into lines, not cut off.
    const int textWidth = kPageWidth - 2 * 10;
    Info_Text->SetLabel(WrapText(Info_Text, Text("MHPtext1"), textWidth));
    Error_Text->SetLabel(WrapText(Error_Text, Text("MHPtext3"), textWidth));
    AutoSupport_Text->SetLabel(WrapText(AutoSupport_Text, Text("MHPtext2"), textWidth));
    Add_Custom_Path->SetLabel(Text("MHPtext4"));
    Remove_Custom_Path->SetLabel(Text("MHPtext7"));
    Duplicate_Host->SetLabel(WrapText(Duplicate_Host, Text("MHPtext5"), textWidth));
    Button_OK->SetLabel(Text("MHPtext6"));

    Info_Text->Show();
    idScrollView->Show();
    for (wxWindow* w : std::initializer_list<wxWindow*>{Error_Text, AutoSupport_Text, Remove_Custom_Path, Add_Custom_Path,
                                                        Duplicate_Host, Button_OK}) {
      w->Hide();
    }
    PlaceAt(idScrollView, 10, 40, false);
    PlaceAt(Error_Text, 10, 285, true);
    PlaceAt(Info_Text, 10, 305, true);
    PlaceAt(Duplicate_Host, 10, 250, true);
    Button_OK->SetSize(Button_OK->GetBestSize());
    PlaceAt(Button_OK, 180, 100, false);
  }
  _numberOfHosts = hostpicker::HostCount(hostsPlist);
}

wxBitmap HostPickerPane::LoadIcon(const std::string& path) const {
  // An application's icon is named by its Info.plist, which anyone may have written: only a regular
  // PNG file is read, and only when its header declares a size an icon can have, so that a small
  // file declaring a huge picture is not decoded.
  constexpr uint32_t kMaxIconSide = 1024;
  constexpr off_t kMaxIconBytes = 8 << 20;
  std::string bytes;
  {
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return wxBitmap();
    struct stat st {};
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= kMaxIconBytes) {
      bytes.resize(static_cast<size_t>(st.st_size));
      size_t got = 0;
      while (got < bytes.size()) {
        const ssize_t n = read(fd, &bytes[got], bytes.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<size_t>(n);
      }
      bytes.resize(got);
    }
    close(fd);
  }
  const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
  // A PNG starts with an 8-byte signature, then the IHDR chunk: 4 bytes of length, 4 of type, then
  // width at byte 16 and height at byte 20. The 24 bytes asked for cover all that is read here.
  if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 || bytes.compare(12, 4, "IHDR") != 0)
    return wxBitmap();
  // The numbers are stored with the high byte first: 0, 0, 2, 0 gives 512. The casts keep the
  // shift by 24 within unsigned arithmetic.
  const uint32_t width = uint32_t(b[16]) << 24 | uint32_t(b[17]) << 16 | uint32_t(b[18]) << 8 | b[19];
  const uint32_t height = uint32_t(b[20]) << 24 | uint32_t(b[21]) << 16 | uint32_t(b[22]) << 8 | b[23];
  if (width == 0 || height == 0 || width > kMaxIconSide || height > kMaxIconSide) return wxBitmap();
  wxImage image;
  {
    wxLogNull quiet;  // a broken icon file leaves the row without a picture
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
    wxMemoryInputStream stream(bytes.data(), bytes.size());
    if (!image.LoadFile(stream, wxBITMAP_TYPE_PNG)) return wxBitmap();
  }
  if (image.GetWidth() != 32 || image.GetHeight() != 32) image.Rescale(32, 32, wxIMAGE_QUALITY_HIGH);
  return wxBitmap(image);
}

void HostPickerPane::checkForHosts() {
  pluginsArray.clear();
  pluginsArrayDisplay.clear();
  nsMutaryDataObj.clear();
  pathArray.clear();
  // Count from the file decides here, not how many entries prove usable. The table is still given
  // the empty list so that rows of an earlier visit go.
  if (_numberOfHosts <= 0) {
    _numberOfHostsDisplay = 0;
    if (page_) {
      Info_Text->Hide();
      Add_Custom_Path->Hide();
      Remove_Custom_Path->Hide();
      idScrollView->Hide();
      Error_Text->Show();
      idTableView->initArray(&nsMutaryDataObj);
    }
    return;
  }
  // pluginsArray takes all collected hosts for the write-back, pluginsArrayDisplay those that are
  // listed: of 5 hosts with 2 hidden, 3 become rows and 5 are written.
  pluginsArray = hostpicker::CollectHosts(hostsPlist, *env_, resourcesDir_ + "/defaulticon.png");
  for (const hostpicker::Host& h : pluginsArray) {
    if (h.shown) pluginsArrayDisplay.push_back(h);
  }
  _numberOfHostsDisplay = static_cast<int>(pluginsArrayDisplay.size());
  for (const hostpicker::Host& h : pluginsArrayDisplay) {
    pathArray.push_back(wxString::FromUTF8(h.folder));
    nsMutaryDataObj.push_back({page_ ? LoadIcon(h.icon) : wxBitmap(), wxString::FromUTF8(h.name)});
  }
  if (idTableView) idTableView->initArray(&nsMutaryDataObj);
}

// True means the row and column exist; icon and name may be null, and only the one that belongs to
// the column is set.
bool HostPickerPane::objectValue(const wxString& column, int row, wxBitmap* icon, wxString* name) const {
  if (row < 0 || row >= numberOfRowsInTableView()) return false;
  const DataObject& d = nsMutaryDataObj[static_cast<size_t>(row)];
  if (column == "Col_ID1") {
    if (icon) *icon = d.nsImageIcon;
    return true;
  }
  if (column == "Col_ID2") {
    if (name) *name = d.nsStrHostname;
    return true;
  }
  return false;
}

// Changes the row on screen but not pluginsArray, so a new name does not reach the hosts file.
void HostPickerPane::setObjectValue(const wxString& column, int row, const wxBitmap& icon, const wxString& name) {
  if (row < 0 || row >= numberOfRowsInTableView()) return;
  DataObject& d = nsMutaryDataObj[static_cast<size_t>(row)];
  if (column == "Col_ID1") d.nsImageIcon = icon;
  if (column == "Col_ID2") d.nsStrHostname = name;
  if (idTableView) idTableView->RefreshRow(static_cast<size_t>(row));
}

wxString HostPickerPane::toolTipForRow(int row) const {
  if (row < 0 || row >= static_cast<int>(pathArray.size())) return wxString();
  return pathArray[static_cast<size_t>(row)];
}
