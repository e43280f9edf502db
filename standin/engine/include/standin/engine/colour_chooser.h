// The host's own colour chooser for a person at the display: the toolkit's colour selection dialog,
// over the plug-in's dialog, run modally in the host's own loop (the run loop's ModalPanel mode, so
// that the plug-in's timers of that mode keep pumping its toolkit meanwhile).
//
// Where the plug-in's dialogs are scripted (pl::test::DialogScript), the chooser is one of them: it
// takes the next answer in turn (default is OK; key:NAME, click:NAME@XxY and drag:NAME@XxY-XxY go
// through the display as a person's would, NAME a widget's name: OK, Cancel, or the toolkit's name
// of its kind such as GtkHSV; button:OK and button:Cancel press those) and the next picture, so a
// run nobody watches never waits on it.
#ifndef STANDIN_ENGINE_COLOUR_CHOOSER_H
#define STANDIN_ENGINE_COLOUR_CHOOSER_H

#include <cstdint>
#include <string>

namespace standin {

// Shows the chooser titled prompt at the 8-bit RGB colour start until it is answered: true with the
// colour chosen for OK, false for a cancel. Without a display in this process (a run that shows no
// window), off the toolkit's thread, or in a run nobody watches that has no answer for it, it shows
// nothing and answers false.
bool ChooseColourOnDisplay(const std::string& prompt, const uint8_t start[3], uint8_t chosen[3]);

}  // namespace standin

#endif
