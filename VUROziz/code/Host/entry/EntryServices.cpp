/*
 * Routes the entry's requests for a registry, the main dialog, a message box and the about window
 * either to an installed function or to a built-in default. Each request has one slot holding a
 * std::function; a setter replaces its content and the matching call tests it every time. Setting
 * an empty function therefore brings the default back at the next call. The slots are shared by
 * the whole process and have no lock here.
 */
#include "EntryServices.h"

#include <cstdio>

#include <wx/app.h>

#include "MessageDialog.h"
#include "SplashScreen.h"
#include "VUROzizDialog.h"


namespace {

// A function-local static is built on first use, so a setter called during another file's static
// initialisation still finds a constructed slot. The three slots below work the same way.
EntryRegistryFactory& RegistryFactory() {
  static EntryRegistryFactory f;
  return f;
}

MainDialogWindowFn& MainDialogFn() {
  static MainDialogWindowFn f;
  return f;
}

MessageDialogWindowFn& MessageFn() {
  static MessageDialogWindowFn f;
  return f;
}

AboutWindowFn& AboutFn() {
  static AboutWindowFn f;
  return f;
}

}  // namespace

void SetEntryRegistryFactory(EntryRegistryFactory factory) { RegistryFactory() = std::move(factory); }

std::unique_ptr<EntryRegistry> CreateEntryRegistry(const EntryRegistryArgs& args) {
  if (RegistryFactory()) return RegistryFactory()(args);
  return CreateFilterRegistry(args);
}

void SetMainDialogWindow(MainDialogWindowFn fn) { MainDialogFn() = std::move(fn); }

int RunMainDialogWindow(wxWindow* parent, DynamicParametersHostIPM* store, FilterRecord* record,
                        EntryRegistry* registry) {
  // An installed dialog is called even when the registry is null; only the default path needs the
  // module's filter registry.
  if (MainDialogFn()) return MainDialogFn()(parent, store, record, registry);
  IPMFilterRegistry* filters = registry ? registry->GetFilterRegistry() : nullptr;
  if (!filters) return kRunApply;
  return RunVUROzizDialog(parent, store, record, filters);
}

void SetMessageDialogWindow(MessageDialogWindowFn fn) { MessageFn() = std::move(fn); }

int ShowMessageDialogWindow(wxWindow* parent, const wxString& title, const wxString& message, int style) {
  if (MessageFn()) return MessageFn()(parent, title, message, style);
  // A Start without windows (nobody would see the box): the message goes to standard error and
  // the box's default answer, OK, stands.
  if (!wxAppConsole::GetInstance() || !wxAppConsole::GetInstance()->IsGUI()) {
    std::fprintf(stderr, "%s: %s\n", title.utf8_str().data(), message.utf8_str().data());
    std::fflush(stderr);
    return wxID_OK;
  }
  MessageDialog box(parent, title, message, style);
  return box.ShowModal();
}

void SetAboutWindow(AboutWindowFn fn) { AboutFn() = std::move(fn); }

// An installed window receives the whole struct, while the default one is given neither the
// plug-in folder nor the product name.
void ShowAboutWindow(const AboutWindowInfo& info) {
  if (AboutFn()) {
    AboutFn()(info);
    return;
  }
  // A modal dialog on the stack: its destructor destroys and deletes the window.
  SplashScreen about(nullptr, &info.bitmaps[0], &info.bitmaps[2], &info.bitmaps[1], 9, info.versionText,
                     info.productCode, info.moduleCode, info.localizationPrefix);
  about.ShowModal();
}
