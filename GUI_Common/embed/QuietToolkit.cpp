#include "QuietToolkit.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

#include <wx/debug.h>
#include <wx/log.h>

#include "pl/dialog_script.h"

namespace {

class QuietLog : public wxLogChain {
 public:
  QuietLog() : wxLogChain(nullptr) {}

 protected:
  void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo& info) override {
    if (!pl::test::DialogScript::Unattended()) {
      wxLogChain::DoLogRecord(level, msg, info);
      return;
    }
    if (level > wxLOG_Message) return;
    const char* kind = level <= wxLOG_Error ? "error" : level == wxLOG_Warning ? "warning" : "message";
    std::fprintf(stderr, "toolkit %s: %s\n", kind, msg.utf8_str().data());
    std::fflush(stderr);
  }
};

// Xlib's handler of a connection that broke, as the toolkit's X back end loads it (looked up in
// the library already loaded, so that nothing here needs X when the toolkit runs without it).
extern "C" typedef int (*DisplayGoneHandler)(void* display);
using SetDisplayGoneHandler = DisplayGoneHandler (*)(DisplayGoneHandler);

SetDisplayGoneHandler XlibSetter() {
  void* xlib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
  if (!xlib) return nullptr;
  auto set = reinterpret_cast<SetDisplayGoneHandler>(dlsym(xlib, "XSetIOErrorHandler"));
  dlclose(xlib);  // only drops the count taken above: the toolkit keeps the library loaded
  return set;
}

// Xlib ends the process if this returns: it never does. Nothing of the toolkit's runs here (it
// may be in any state, and its display is gone); only the host's own clean-up.
extern "C" int DisplayGone(void*) { pl::test::DialogScript::EndForLostDisplay(); }

struct Installed {
  bool on = false;
  wxAssertHandler_t previousHandler = nullptr;
  QuietLog* log = nullptr;
  SetDisplayGoneHandler setDisplayGone = nullptr;
  DisplayGoneHandler previousDisplayGone = nullptr;
};

Installed& State() {
  static Installed state;
  return state;
}

void QuietAssert(const wxString& file, int line, const wxString& func, const wxString& cond, const wxString& msg) {
  const std::string text = ToolkitAssertionText(file.utf8_str(), line, func.utf8_str(), cond.utf8_str(),
                                                msg.utf8_str());
  if (pl::test::DialogScript::Unattended()) {
    std::fprintf(stderr, "%s\nnobody watches this run: it ends here (exit %d)\n", text.c_str(),
                 kToolkitAssertionExit);
    std::fflush(stderr);
    // No clean-up of the toolkit's: it may be in any state, and a box or a lock now would hang the
    // run. Only the host's own (its staged output files) runs.
    pl::test::DialogScript::RunBeforeForcedExit();
    std::_Exit(kToolkitAssertionExit);
  }
  std::fprintf(stderr, "%s\n", text.c_str());
  std::fflush(stderr);
}

}  // namespace

std::string ToolkitAssertionText(const char* file, int line, const char* func, const char* cond, const char* msg) {
  std::string text = "toolkit assertion failed: ";
  text += cond ? cond : "";
  text += " in ";
  text += func && *func ? func : "?";
  text += " (";
  text += file ? file : "?";
  text += ":" + std::to_string(line) + ")";
  if (msg && *msg) {
    text += ": ";
    text += msg;
  }
  return text;
}

bool ToolkitDebugLogging() {
#ifdef TAV_TOOLKIT_DEBUG_LOG
  return true;
#else
  return false;
#endif
}

void InstallQuietToolkit() {
  Installed& s = State();
  if (s.on) return;
  s.on = true;
  s.previousHandler = wxSetAssertHandler(QuietAssert);
  // After the toolkit has opened its display, so that this replaces the toolkit's own handler.
  s.setDisplayGone = XlibSetter();
  if (s.setDisplayGone) s.previousDisplayGone = s.setDisplayGone(DisplayGone);
  // The toolkit's debug and trace lines (focus bookkeeping and the like) are for its own
  // developers: only a debug build shows them. Our own messages are errors, warnings and plain
  // messages, which stay on. The level is not put back on removal: another plug-in in the same
  // process may still rely on it.
  if (!ToolkitDebugLogging() && wxLog::GetLogLevel() > wxLOG_Info) wxLog::SetLogLevel(wxLOG_Info);
  // The toolkit's own target is made first, so that an attended run still sees its messages.
  wxLog::GetActiveTarget();
  s.log = new QuietLog;  // makes itself the active target
}

void RemoveQuietToolkit() {
  Installed& s = State();
  if (!s.on) return;
  s.on = false;
  if (wxTheAssertHandler == QuietAssert) wxSetAssertHandler(s.previousHandler);
  // This code may be unloaded with its plug-in: Xlib keeps no pointer into it.
  if (s.setDisplayGone) {
    const DisplayGoneHandler now = s.setDisplayGone(s.previousDisplayGone);
    if (now != DisplayGone) s.setDisplayGone(now);  // someone replaced it since: theirs stays
    s.setDisplayGone = nullptr;
  }
  if (wxLog::GetActiveTarget() == s.log) {
    delete s.log;  // puts the previous target back
  } else {
    // Someone replaced it since; leave their chain alone and keep the previous target alive.
    s.log->DetachOldLog();
  }
  s.log = nullptr;
}
