// A toolkit assertion is a finding of the fuzz targets: it would stop a real run with a modal box,
// so it is printed and the input ends the process.
#pragma once

#include <cstdio>
#include <cstdlib>

#include <wx/debug.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/string.h>

namespace fuzzassert {

inline void AbortOnToolkitAssertion() {
  wxSetAssertHandler([](const wxString& file, int line, const wxString& func, const wxString& cond,
                        const wxString& msg) {
    std::fprintf(stderr, "toolkit assertion at %s:%d in %s: %s %s\n", static_cast<const char*>(file.utf8_str()), line,
                 static_cast<const char*>(func.utf8_str()), static_cast<const char*>(cond.utf8_str()),
                 static_cast<const char*>(msg.utf8_str()));
    std::abort();
  });
}

// The toolkit started once for the targets whose readers use its strings and files, quiet, with
// its assertions findings. False when it cannot start.
inline bool StartQuietToolkit() {
  static wxInitializer toolkit;
  if (!toolkit.IsOk()) return false;
  wxLog::EnableLogging(false);
  AbortOnToolkitAssertion();
  return true;
}

}  // namespace fuzzassert
