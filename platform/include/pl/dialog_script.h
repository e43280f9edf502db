// How the host answers the plug-in's modal dialogs when no person does, and where it keeps their
// pictures. The host sets it in its own process before calling the plug-in; the plug-in's toolkit
// layer reads it whenever a dialog enters its modal loop. Nothing is set by default: dialogs then
// wait for a person and nothing is written. Thread-safe.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pl/api.h"

namespace pl {
namespace test {

class PL_API DialogScript {
 public:
  // Each dialog, once shown and idle, is written to this PNG; the second and later ones to the
  // same name with "-2", "-3", ... before the extension. Empty: no pictures.
  static void SetScreenshotPath(const std::string& path);
  static std::string ScreenshotPath();
  // The file for the next dialog's picture (numbered as above), or "" when none is wanted.
  static std::string NextScreenshotFile();

  // Answers for the dialogs, in the order they open; the last one also answers every later dialog.
  // An answer is "button:NAME" (a click on the child window of that name), "key:NAME" (Return,
  // Enter, Escape, Tab, Space or one character), "default" (the dialog's default button, else
  // Escape), "click:NAME@XxY" (a click through the display at that client point of the window of
  // that name) or "drag:NAME@XxY-XxY" (a press there, a move to the second point, a release); a
  // coordinate followed by "%" is a share of the window's client width or height. Several are
  // joined by commas. Empty: dialogs wait for a person.
  static void SetAnswers(const std::vector<std::string>& answers);
  static bool HasAnswers();
  // The answer for the next dialog ("" when none).
  static std::string NextAnswer();
  // The next answer not given yet, for a window that must not take another's answer again (the
  // host's colour chooser): false, taking nothing, once every answer has been given.
  static bool NextAnswerLeft(std::string* answer);

  // A scripted answer that only brings its dialog back (a prompt that refuses it and asks again)
  // would loop for ever: once one dialog, known by its title, has had more scripted answers than
  // this since the counts were last cleared, the toolkit layer ends the run. No script a person
  // writes answers one dialog that often within one call of the plug-in.
  static constexpr int kMaxAnswersToOneDialog = 100;
  // Counts one scripted answer given to the dialog of this title: false once that dialog has had
  // more than kMaxAnswersToOneDialog.
  static bool CountAnswerTo(const std::string& title);
  // The host's next call of the plug-in (a request, a script's line): every dialog's count starts
  // again. Reset and SetAnswers clear them too.
  static void ClearAnswerCounts();

  // Pictures written so far, oldest first.
  static std::vector<std::string> Written();
  static void RecordWritten(const std::string& file);
  // Pictures that could not be written, oldest first, each with the reason: the host ends such a
  // run with an error, and says it (the toolkit layer does not).
  struct NotWrittenPicture {
    std::string file, why;
  };
  static std::vector<NotWrittenPicture> NotWritten();
  static void RecordNotWritten(const std::string& file, const std::string& why);

  // Writes a picture file (its encoded bytes) whole or not at all: through the writer the host
  // set, which writes the picture as it writes its own outputs; else through a synced temporary
  // beside the file, renamed over it. False, with the reason in *error and nothing left beside
  // the file (which keeps what it held), when any step fails, a full disk too.
  using FileWriter = bool (*)(const std::string& file, const std::vector<uint8_t>& bytes, std::string* error);
  static void SetFileWriter(FileWriter writer);
  static bool WriteFile(const std::string& file, const std::vector<uint8_t>& bytes, std::string* error);

  // Clears the pictures and answers; the unattended flag and the file writer stay.
  static void Reset();

  // A run nobody watches (a script, a test, a private display): the toolkit layer then ends the
  // run with a failure on a toolkit assertion and writes toolkit messages to standard error
  // instead of showing them. Also true while answers are set. Off by default.
  static void SetUnattended(bool unattended);
  static bool Unattended();

  // What the host undoes before the toolkit layer ends an unattended run at once (such as the
  // temporaries of its unwritten outputs). It must not take locks the plug-in may hold. None by
  // default; RunBeforeForcedExit runs it, once.
  static void SetBeforeForcedExit(void (*cleanUp)());
  static void RunBeforeForcedExit();

  // The exit code of a run whose display cannot be opened or went away.
  static constexpr int kDisplayGoneExit = 6;
  // Ends the process because its display went away (its X server ended, the connection broke):
  // one line on standard error naming the display (unless the process's parent says it), what
  // RunBeforeForcedExit runs, then exit kDisplayGoneExit. For the toolkit layer's handler of a
  // broken display connection, and a host whose child on the same display ended so.
  [[noreturn]] static void EndForLostDisplay();
  // Ends the process because the toolkit could not open its display (its X server ended as the
  // run started, or refused the connection): as EndForLostDisplay, the line saying the display
  // cannot be opened. For a plug-in whose toolkit does not start on the display a window needs.
  [[noreturn]] static void EndForUnopenedDisplay();
  // For a process whose parent shares its display and says it for both (the palette's filter
  // process): EndForLostDisplay says nothing. Off by default.
  static void SetLostDisplaySaidByParent(bool said);
  // A host's own ending for a connection to the display that broke while the display itself lives
  // on (a window manager killed the client of a window that does not answer, as xkill does):
  // EndForLostDisplay calls it first and goes on as above only if it returns (the display did go
  // away). It runs inside the toolkit's handler: nothing of the toolkit's may be used. None by
  // default.
  static void SetConnectionCutEnd(void (*end)());

  // The exit code of a run whose scripted answers never end a dialog or name nothing in it: the
  // hosts' code for bad input.
  static constexpr int kBadAnswerExit = 4;
  // Ends an unattended run for its script's fault: the line on standard error, begun with the
  // program's name, what RunBeforeForcedExit runs, then exit kBadAnswerExit. For the toolkit layer's
  // dialogs and the host's own (its colour chooser) alike.
  [[noreturn]] static void EndForBadAnswer(const std::string& line);
  // EndForBadAnswer for an answer whose steps were all played and left its dialog open for
  // seconds: given again or cancelled, the run would end as a person's Cancel does.
  [[noreturn]] static void EndForAnswerNotEnding(const std::string& answer, const std::string& title, int seconds);
  // EndForBadAnswer for a step of an answer that names nothing its dialog has (a mistyped button, a
  // control it does not show, a key there is none of): given for nothing, the dialog would be
  // cancelled after a while as if a person had pressed Cancel. what: what the step should have
  // named ("window", "key", "step"); has: what there is to name.
  [[noreturn]] static void EndForAnswerOfNothing(const std::string& step, const std::string& title,
                                                 const std::string& what, const std::string& has);

  // A run nobody watches whose dialogs would only ever be answered with their default button,
  // unpictured: unattended, no picture path and no answer other than "default". A plug-in may then
  // write a dialog's message to standard error and take the default answer without showing it.
  static bool DialogsGoUnseen();
};

// The point "XxY" of a click or drag answer (the part after its '@') in a window of that size: each
// coordinate a whole number of pixels, or followed by '%' a share of the width or height. False
// when the text starts with no such point.
PL_API bool AnswerPoint(const std::string& text, int width, int height, int* x, int* y);

// A script's text (an answer, a line, a file name) as the host's messages show it: control bytes,
// a NUL and the backslash as \xHH, so that none cuts the message short or drives the terminal.
PL_API std::string ShownInMessages(const std::string& text);

}  // namespace test
}  // namespace pl
