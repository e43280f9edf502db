// The program's own handler of a broken connection to its X display, for the whole life of the
// process: the toolkit's start included. The toolkit's X back end installs its own handler as it
// opens the display, before any code of the plug-in or the runner can run again, and that handler
// ends the process with exit 1 and a message of its own (Xlib's default does the same). Once
// pinned, Xlib keeps the program's handler: a later call of XSetIOErrorHandler is answered as Xlib
// answers it (the handler asked for before is returned) and remembered, but the handler stays the
// pinned one. This works where the call resolves to the executable's own XSetIOErrorHandler, which
// the executables that link this export (see CMakeLists.txt); code that looks the setter up in
// Xlib itself by handle (a plug-in that must work in any host) still sets it for real.
#ifndef STANDIN_DISPLAY_GONE_HANDLER_H
#define STANDIN_DISPLAY_GONE_HANDLER_H

struct _XDisplay;

namespace standin {

// Xlib calls it with the display whose connection broke; it must not return (Xlib then ends the
// process itself).
using DisplayGoneHandler = int (*)(_XDisplay*);

// Installs handler in Xlib and keeps it there from now on. False when Xlib cannot be reached (then
// nothing changed). A second call replaces the pinned handler.
bool PinDisplayGoneHandler(DisplayGoneHandler handler);

}  // namespace standin

#endif  // STANDIN_DISPLAY_GONE_HANDLER_H
