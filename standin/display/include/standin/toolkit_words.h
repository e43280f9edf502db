// The toolkit's libraries (GTK, GDK, the accessibility bridge, GLib itself) write their warnings
// through GLib's log. Once the X server a run found answering has ended, what they say is about
// the display that went away (the accessibility bridge cannot open it, a window cannot be drawn):
// the run ends with its own line saying so, and their words must not stand beside it.
#ifndef STANDIN_TOOLKIT_WORDS_H
#define STANDIN_TOOLKIT_WORDS_H

namespace standin {

// Installs the program's GLib log writer, once, at the start of main (GLib takes one writer per
// process, set by the program: a library never sets it). A warning, critical or plain message is
// written as GLib writes it unless the X server that answered WhyTheDisplayDoesNotAnswer has ended
// by then (CheckedServerEnded, asked before each such message): then it is not written, and an
// error, after which GLib aborts, ends the run through endForLostDisplay (the one line, exit 6)
// instead. A warning the user made fatal (G_DEBUG=fatal-warnings) reaches the writer as a warning
// and still aborts, as asked. A process that made no such check writes every message.
void KeepToolkitWordsOfALostDisplayUnsaid(void (*endForLostDisplay)());

}  // namespace standin

#endif  // STANDIN_TOOLKIT_WORDS_H
