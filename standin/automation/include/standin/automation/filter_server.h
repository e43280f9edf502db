// The filter plug-in out of process. A palette keeps its toolkit running from start-up to
// shut-down, and the filter plug-in starts and cleans up the same shared toolkit around its own
// calls; in one process the filter's clean-up would tear the palette's toolkit down. So while an
// automation plug-in is loaded, plays of the filter's event go to a child process
// (`tavhost filter-server --fd N --plugin BUNDLE`) that loads the filter plug-in and runs it.
//
// Protocol over a socket pair, every number a little-endian 32-bit value:
//   request:  'PLfq', dialog option, host window (an X window id, 0 none), descriptor flag and bytes
//             ("PLds" form), image
//   reply:    'PLfr', status, result-descriptor flag and bytes, image
//   image:    width, height, bits, colour kind, alpha flag, then every plane's rows
// Every length and size is checked before anything is allocated.
#ifndef STANDIN_AUTOMATION_FILTER_SERVER_H
#define STANDIN_AUTOMATION_FILTER_SERVER_H

#include <functional>
#include <string>
#include <vector>

#include "standin/automation/automation_host.h"

namespace standin {

// Starts the child (`executable filter-server --fd N --plugin bundle [arguments...]`) and answers a
// runner that sends it each play. The child ends when the runner and its copies are gone, and with
// this process however it ends, also while a play runs (a dialog it shows goes with it): started from
// the main thread at once by the kernel's signal on a parent's death (SIGKILL, which ends a stopped
// process too), from any other thread when the channel closes. Throws DataError when the child
// cannot be started.
//
// A play's dialog belongs to the topmost shown window of this process (the palette): the child makes
// its dialog that window's transient, so the window manager keeps the dialog above it. While a play
// waits for the child, a play on the main thread serves its run loop in the modal mode, so that this
// process's windows keep painting (their input is theirs to refuse); a play asked for meanwhile is
// refused.
//
// The child is reaped as soon as it ends, however it ends. A play it does not answer (it crashed, was
// killed, broke the protocol and is ended, or stayed stopped for 2 s, by SIGSTOP or the like, and is
// ended) answers kAutoErrFilterFailed and is said once through `report`, in one line naming how the
// child ended; the next play starts a new child. A child that ended between plays is replaced without
// a word. A child that is stopped when the runner goes is ended (SIGKILL), as is one that lingers.
// A child that ended because its display connection broke fails only its play while the display
// still takes connections (its client was killed, as a window manager does to a window that does not
// answer); when the display is gone this process ends as the toolkit's handler of a lost display
// would (pl::test::DialogScript::EndForLostDisplay).
FilterRunner OutOfProcessFilter(const std::string& executable, const std::string& bundle,
                                const std::vector<std::string>& arguments = {},
                                std::function<void(const std::string&)> report = {});

// The child's side: loads the bundle's filter plug-in and serves requests from `fd` until it is
// closed. Answers 0 at a clean end, non-zero for a broken connection or an unloadable plug-in. A
// close while a request runs ends the process by SIGTERM, as a supervisor would.
int ServeFilterRequests(int fd, const std::string& bundle, std::string* error);

}  // namespace standin

#endif  // STANDIN_AUTOMATION_FILTER_SERVER_H
