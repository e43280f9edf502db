/*
 * Shows the dialog's modal boxes, builds its image and help texts and starts the browser.
 * ShowError and AskQuestion both end in ShowBox, and OpenHelp ends in a browser call; each of
 * these two exits first looks at a stored function and falls back to the kit or toolkit when it is
 * empty. The stored functions are the only state kept here, so a replacement stays in force until
 * it is set again.
 */
#include "DialogMessages.h"

#include <clocale>
#include <cstdio>

#include <wx/config.h>
#include <wx/filefn.h>
#include <wx/log.h>
#include <wx/utils.h>
#include <wx/window.h>

#include "KitToolTips.h"
#include "Localizer/Localizer.h"
#include "MessageDialog.h"

namespace dialogmsg {

namespace {

// The function object lives in a local static, so it is built at its first use and can be set
// during start-up; an empty one means the default box.
BoxFn& Box() {
  static BoxFn fn;
  return fn;
}

BrowserFn& Browser() {
  static BrowserFn fn;
  return fn;
}

// "%.1f" with a decimal point whatever the process's locale: the toolkit may change it.
wxString OneDecimal(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.1f", v);
  const char point = *std::localeconv()->decimal_point;
  // snprintf writes the locale's decimal sign, so "12,0" under a comma locale is turned back into
  // "12.0".
  if (point != '.')
    for (char* p = buf; *p; ++p)
      if (*p == point) *p = '.';
  return wxString::FromAscii(buf);
}

}  // namespace

void SetBoxFunction(BoxFn fn) { Box() = std::move(fn); }

int ShowBox(wxWindow* parent, const wxString& title, const wxString& message, int style) {
  if (Box()) return Box()(parent, title, message, style);
  kittips::Enable(false);
  auto* box = new MessageDialog(parent, title, message, style);
  const int result = box->ShowModal();
  box->Destroy();
  kittips::Enable(true);
  return result;
}

void SetBrowserFunction(BrowserFn fn) { Browser() = std::move(fn); }

void ShowError(wxWindow* parent, const wxString& message) {
  ShowBox(parent, Localizer::Translate("@VUROziz.WarningsErrors.TitleErrorOSDlg"), message, 0);
}

int AskQuestion(wxWindow* parent, const wxString& message, const wxString& key, bool ask, wxConfigBase* config) {
  bool show = true;
  if (!key.empty() && config) show = config->ReadBool(key, true);
  // Preset to Yes: a question that is not shown, because ask is false or the key is stored as
  // false, counts as agreed to.
  int result = kYes;
  if (ask && show)
    result = ShowBox(parent, Localizer::Translate("@VUROziz.WarningsErrors.TitleQuestionOSDlg"), message,
                     key.empty() ? 4 : 5);
  // The two not-again results are folded into plain Yes and No, so callers compare with those
  // alone. No with the box ticked still returns kNo this once.
  if (result == kYesNotAgain || result == kNoNotAgain) {
    if (!key.empty() && config) config->Write(key, false);
    return result == kYesNotAgain ? kYes : kNo;
  }
  return result;
}

wxString FormatImageInfo(const wxString& iso, const wxString& camera, int32_t width, int32_t height) {
  if (iso.empty() && camera.empty()) return wxString::Format("(%d x %d)", int(width), int(height));
  // Multiplied as doubles, since the product of two int32_t sides could overflow: 4000 x 3000
  // gives 12.0.
  const double megapixels = double(width) * double(height) / 1000000.0;
  wxString text = "(" + OneDecimal(megapixels) + Localizer::Translate("@CommonCtrl.Common.MPixAbbrev");
  if (!iso.empty()) text += ", " + Localizer::Translate("@CommonCtrl.Common.ISO") + " " + iso;
  if (!camera.empty()) text += ", " + camera;
  return text + ")";
}

wxString HelpPageUrl(const wxString& pluginFolder) {
  wxString url = "file://" + pluginFolder + "/Help/index.html";
  url.Replace(" ", "%20");
  return url;
}

void OpenHelp(const wxString& pluginFolder) {
  const wxString url = HelpPageUrl(pluginFolder);
  if (Browser()) {
    Browser()(url);
    return;
  }
  wxBusyCursor busy;
  // Nothing is reported when no browser can be started: the toolkit's own error box stays quiet.
  wxLogNull quiet;
  // The toolkit's launcher hands the desktop's opener a file URL as a plain path, split at its
  // spaces: the opener gets the URL itself, as one argument.
  wxString path, opener;
  if (wxGetEnv("PATH", &path) && wxFindFileInPath(&opener, path, "xdg-open")) {
    const wxChar* argv[] = {opener.wc_str(), url.wc_str(), nullptr};
    // A positive result is the process id of the started opener; otherwise control falls through
    // to the toolkit's launcher below.
    if (wxExecute(argv, wxEXEC_ASYNC) > 0) return;
  }
  wxLaunchDefaultBrowser(url, wxBROWSER_NEW_WINDOW);
}

void ActAsOkButton(wxWindow* dialog) {
  if (!dialog) return;
  wxCommandEvent click(wxEVT_COMMAND_BUTTON_CLICKED, kOK);
  click.SetEventObject(dialog);
  // ProcessEvent runs the handler before it returns, so the dialog may already have ended its
  // modal loop when the caller goes on.
  dialog->GetEventHandler()->ProcessEvent(click);
}

}  // namespace dialogmsg
