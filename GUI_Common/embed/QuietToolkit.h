// Toolkit assertions and log messages that never wait for a person.
//
// The toolkit's own assertion handler and its GUI log target show modal boxes; in a run nobody
// watches (pl::test::DialogScript::Unattended) such a box hangs the run for good. Every program
// and plug-in that starts the toolkit installs these instead, right after the toolkit is up:
//   - assertions are written to standard error; in an unattended run the process then ends at
//     once with kToolkitAssertionExit (outputs are written whole or not at all, so nothing is
//     left half-written);
//   - log messages (errors, warnings, plain messages) go to standard error in an unattended run
//     and to the previous target (the toolkit's own) otherwise;
//   - the toolkit's debug and trace messages are switched off, except in a debug build;
//   - a display that goes away (its X server ended, the connection broke) ends the process through
//     pl::test::DialogScript::EndForLostDisplay: one line naming it, exit kDisplayGoneExit (the
//     toolkit's own handler ends it with exit 1 and, in a quiet run, nothing said).
#pragma once

#include <string>

#include "pl/dialog_script.h"

// The exit code of a run ended by a toolkit assertion.
constexpr int kToolkitAssertionExit = 70;
// The exit code of a run whose display cannot be opened or goes away.
constexpr int kDisplayGoneExit = pl::test::DialogScript::kDisplayGoneExit;

// Installs the handler and the log target; a second call before RemoveQuietToolkit does nothing.
void InstallQuietToolkit();
// Puts back what InstallQuietToolkit replaced (a plug-in must leave nothing of its code behind
// in the toolkit before it may be unloaded).
void RemoveQuietToolkit();

// Whether this build lets the toolkit's debug and trace messages through (debug builds only).
bool ToolkitDebugLogging();

// The text written for one assertion (without the newline), for tests.
std::string ToolkitAssertionText(const char* file, int line, const char* func, const char* cond, const char* msg);
