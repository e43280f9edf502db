// Whether the X display that DISPLAY names answers a new connection within a bound. The toolkit's
// own connection waits for ever on a server that takes the connection and never answers (one that
// is stopped or hung), or on a host that drops the packets; a run asks here first.
#ifndef STANDIN_DISPLAY_ANSWERS_H
#define STANDIN_DISPLAY_ANSWERS_H

#include <string>

namespace standin {

// How long an X server may take to answer a new connection: a loaded machine's answers within a
// second.
constexpr int kDisplayAnswerSeconds = 10;

// Why no window can be shown on the display DISPLAY names, as a clause ("no X server there accepts
// a connection", or that a connection got no answer within the bound); "" when its X server
// answers, and when DISPLAY is unset or WAYLAND_DISPLAY names a Wayland display that takes a
// connection (the toolkit's other way; one that is not there sends the toolkit to X). The
// connection is tried on a thread of its own, left behind if it never returns (the run then ends);
// one that answered stays open until the process ends, so that the server does not reset between
// this check and the toolkit's own connection.
std::string WhyTheDisplayDoesNotAnswer();

// Whether the X server that answered WhyTheDisplayDoesNotAnswer has ended since (its kept
// connection is closed), whatever server listens under the display's name now: another one
// started on the machine may take a free display number at once.
bool CheckedServerEnded();

}  // namespace standin

#endif  // STANDIN_DISPLAY_ANSWERS_H
