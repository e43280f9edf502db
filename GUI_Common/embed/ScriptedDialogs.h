// Answers and pictures of modal dialogs for runs without a person (pl::test::DialogScript, set by
// the host): when a dialog enters its modal loop and the script asks for it, the dialog is written
// to a PNG once it is shown and idle, and then answered the way a person would (a click on a
// named button or a key, through the toolkit's input simulator). An answer whose steps all leave
// the dialog open for 30 seconds, answers that only bring their dialog back
// (pl::test::DialogScript::kMaxAnswersToOneDialog of them to one title), and an answer that names no window of its dialog (a button, a control to
// click) or no key, end the run with kEndlessAnswersExit, said in one line that begins with the
// program's name, as the toolkit layer's other lines do.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class wxDialog;
class wxImage;

// The exit code of a run whose scripted answers never end a dialog, or name nothing in it: the
// hosts' code for bad input.
constexpr int kEndlessAnswersExit = 4;

// Attaches the script's picture and answer to a dialog that enters its modal loop; nothing when the
// script wants neither.
void AttachDialogScript(wxDialog* dialog);

// Ends what AttachDialogScript started for a dialog that has left its modal loop (the dialog may
// be destroyed already; only its address is used).
void DetachDialogScript(wxDialog* dialog);

// Writes a shown window's client area, as it is on the screen, to a PNG, as WritePicture does.
// False, with the reason in *error, when it cannot.
bool WriteWindowPicture(wxDialog* dialog, const char* file, std::string* error = nullptr);

// The picture as a PNG file's bytes. False, with the reason in *error, when it cannot be encoded.
bool EncodePicture(const wxImage& image, std::vector<uint8_t>* png, std::string* error = nullptr);

// Writes a picture to a PNG file whole or not at all (pl::test::DialogScript::WriteFile: checked,
// through a temporary renamed over the file). False, with the reason in *error, when it cannot,
// a full disk too; the file then keeps what it held and nothing is left beside it.
bool WritePicture(const wxImage& image, const std::string& file, std::string* error = nullptr);

// A dialog that fills itself in after it is shown (the filter dialog's preview) holds its picture
// and its answer back while `busy` answers true for it, for at most 20 s. Null: no dialog waits.
void SetScriptedDialogBusyCheck(std::function<bool(const wxDialog*)> busy);
