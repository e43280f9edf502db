// The main dialog's small services: the error box, the question the user can switch off, the
// one-line description of the host image and the help page. The dialog's methods of the same
// names forward here.
#pragma once

#include <cstdint>
#include <functional>

#include <wx/string.h>

class wxConfigBase;
class wxWindow;

namespace dialogmsg {

// Results of the boxes (the toolkit's standard ids).
enum : int {
  kOK = 5100,
  kCancel = 5101,
  kYes = 5103,
  kNo = 5104,
  kYesNotAgain = 5113,  // OK or Yes with the do-not-show-again box ticked
  kNoNotAgain = 5114,   // Cancel or No with it ticked
};

// Shows one modal box (title, message, MessageDialog style) and answers its result. Default: the
// kit's MessageDialog with tooltips off while it is shown. Tests put their own in its place; null
// restores the default.
using BoxFn = std::function<int(wxWindow* parent, const wxString& title, const wxString& message, int style)>;
void SetBoxFunction(BoxFn fn);
int ShowBox(wxWindow* parent, const wxString& title, const wxString& message, int style);

// Opens a URL in the default browser. Default: the toolkit's, in a new window. Null restores it.
using BrowserFn = std::function<void(const wxString& url)>;
void SetBrowserFunction(BrowserFn fn);

// The error box (OK only), titled "Error".
void ShowError(wxWindow* parent, const wxString& message);

// A question with Yes and No. With a preference key the box carries the do-not-show-again choice,
// and once it was ticked the question is not asked again and answers Yes. config: the
// preferences (none: nothing is read or written).
int AskQuestion(wxWindow* parent, const wxString& message, const wxString& key, bool ask, wxConfigBase* config);

// "(W x H)" without EXIF texts, else "(12.0MP, ISO 400, Camera)".
wxString FormatImageInfo(const wxString& iso, const wxString& camera, int32_t width, int32_t height);

// "file://" + folder + "/Help/index.html" with every space as "%20".
wxString HelpPageUrl(const wxString& pluginFolder);
// Opens the help page in the browser; a browser that cannot start is not reported.
void OpenHelp(const wxString& pluginFolder);

// Return and keypad Enter: the dialog's own handler gets the click of its OK button (id 5100).
void ActAsOkButton(wxWindow* dialog);

}  // namespace dialogmsg
