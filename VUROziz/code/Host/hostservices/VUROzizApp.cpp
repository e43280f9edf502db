#include "VUROzizApp.h"

#include <wx/event.h>

#include "QuietToolkit.h"

wxIMPLEMENT_DYNAMIC_CLASS(tavAppPreview, tavApp);

wxBEGIN_EVENT_TABLE(tavAppPreview, tavApp)
wxEND_EVENT_TABLE()

namespace {

PreviewModifierKeysFn& PreviewKeysFn() {
  static PreviewModifierKeysFn fn;
  return fn;
}

}  // namespace

bool tavAppPreview::OnInit() {
  spaceHeld_ = false;
  preview_ = nullptr;
  modifierFlags_ = 0;
  return tavApp::OnInit();
}

int tavAppPreview::FilterEvent(wxEvent& event) {
  const wxEventType type = event.GetEventType();
  if (!preview_ || (type != wxEVT_KEY_DOWN && type != wxEVT_KEY_UP && type != wxEVT_CHAR_HOOK)) return -1;
  const wxKeyEvent& key = static_cast<const wxKeyEvent&>(event);
  // The toolkit here looks a key up in the window's accelerator table before it makes a key-down
  // event of it, and the dialog's table takes Space: the key-down is seen only as the char hook
  // that comes first. The hook of the other keys is left to their key-down.
  const bool hook = type == wxEVT_CHAR_HOOK;
  if (hook && key.GetKeyCode() != WXK_SPACE) return -1;
  const bool down = type != wxEVT_KEY_UP;
  bool notify = false;
  switch (key.GetKeyCode()) {
    case WXK_SHIFT:
    case WXK_ALT:
    case WXK_RAW_CONTROL:
      notify = true;
      break;
    case WXK_SPACE:
      if (down) {
        if (!spaceHeld_) {
          spaceHeld_ = true;
          notify = true;
        }
      } else {
        spaceHeld_ = false;
        notify = true;
      }
      break;
    default:
      break;
  }
  // The command flag is the platform's command key (Ctrl here), as the preview's mouse handling
  // and the accelerator tables read it.
  modifierFlags_ = (key.AltDown() ? kModifierAlt : 0) | (key.ShiftDown() ? kModifierShift : 0) |
                   (key.CmdDown() ? kModifierMeta : 0) | (spaceHeld_ ? kModifierSpace : 0);
  if (notify) SendPreviewModifierKeys(preview_, modifierFlags_);
  return -1;
}

bool VUROzizApp::OnInit() {
  SetAppName("LUP3");
  SetVendorName("Tav Software");
  return tavAppPreview::OnInit();
}

bool VUROzizConsoleApp::OnInit() {
  SetAppName("LUP3");
  SetVendorName("Tav Software");
  InstallQuietToolkit();
  return true;
}

int VUROzizConsoleApp::OnExit() {
  RemoveQuietToolkit();
  return wxAppConsole::OnExit();
}

void SetPreviewModifierKeysFunction(PreviewModifierKeysFn fn) { PreviewKeysFn() = std::move(fn); }

void SendPreviewModifierKeys(Preview* preview, long flags) {
  if (PreviewKeysFn()) PreviewKeysFn()(preview, flags);
}

wxAppConsole* CreateVUROzizApp() {
  wxAppConsole::CheckBuildOptions(WX_BUILD_OPTIONS_SIGNATURE, "lup3zurovivu");
  return new VUROzizApp;
}

void InstallVUROzizAppInitializer() { wxApp::SetInitializerFunction(CreateVUROzizApp); }

wxAppConsole* CreateVUROzizConsoleApp() {
  wxAppConsole::CheckBuildOptions(WX_BUILD_OPTIONS_SIGNATURE, "lup3zurovivu");
  return new VUROzizConsoleApp;
}

void InstallVUROzizConsoleAppInitializer() { wxApp::SetInitializerFunction(CreateVUROzizConsoleApp); }

namespace {
// The initialiser is in place from load on, as the toolkit's own application macro would do it.
const bool s_initializerAtLoad = (InstallVUROzizAppInitializer(), true);
}  // namespace
