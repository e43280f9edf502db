// The host's script for the plug-in's modal dialogs.
#include "pl/dialog_script.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

namespace pl {
namespace test {
namespace {

// State shared by the script functions below, all of it guarded by the one mutex. The mutex is not
// recursive, so a function that holds it must not call another that locks it.
struct Script {
  std::mutex mutex;
  std::string screenshot;
  int shots = 0;
  std::vector<std::string> answers;
  // Index of the next answer to hand out. NextAnswer lets it run past the end of answers.
  size_t nextAnswer = 0;
  std::map<std::string, int> answersTo;  // scripted answers given to each dialog title
  std::vector<std::string> written;
  std::vector<DialogScript::NotWrittenPicture> notWritten;
  bool unattended = false;
};

Script& S() {
  static Script s;
  return s;
}

}  // namespace

// Restarts the numbering, so the next picture gets exactly this name.
void DialogScript::SetScreenshotPath(const std::string& path) {
  std::lock_guard<std::mutex> lock(S().mutex);
  S().screenshot = path;
  S().shots = 0;
}

std::string DialogScript::ScreenshotPath() {
  std::lock_guard<std::mutex> lock(S().mutex);
  return S().screenshot;
}

// The first picture takes the path as given, later ones a number before the extension: shot.png,
// shot-2.png, shot-3.png. "" means that no path is set.
std::string DialogScript::NextScreenshotFile() {
  std::lock_guard<std::mutex> lock(S().mutex);
  if (S().screenshot.empty()) return std::string();
  const int n = ++S().shots;
  if (n == 1) return S().screenshot;
  const std::string& p = S().screenshot;
  const size_t slash = p.find_last_of('/');
  const size_t dot = p.find_last_of('.');
  // A dot counts only after the last slash, so "/out.d/shot" becomes "/out.d/shot-2" and the
  // folder name stays whole.
  const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  const std::string suffix = "-" + std::to_string(n);
  return hasExtension ? p.substr(0, dot) + suffix + p.substr(dot) : p + suffix;
}

void DialogScript::SetAnswers(const std::vector<std::string>& answers) {
  std::lock_guard<std::mutex> lock(S().mutex);
  S().answers = answers;
  S().nextAnswer = 0;
  S().answersTo.clear();
}

bool DialogScript::HasAnswers() {
  std::lock_guard<std::mutex> lock(S().mutex);
  return !S().answers.empty();
}

// Repeats the last answer once the list is used up: answers a, b come out as a, b, b, b. "" is
// returned if there are none at all.
std::string DialogScript::NextAnswer() {
  std::lock_guard<std::mutex> lock(S().mutex);
  if (S().answers.empty()) return std::string();
  const size_t i = std::min(S().nextAnswer, S().answers.size() - 1);
  ++S().nextAnswer;
  return S().answers[i];
}

// Shares its position with NextAnswer but does not repeat: when the list is used up it returns
// false and leaves *answer alone.
bool DialogScript::NextAnswerLeft(std::string* answer) {
  std::lock_guard<std::mutex> lock(S().mutex);
  if (S().nextAnswer >= S().answers.size()) return false;
  *answer = S().answers[S().nextAnswer++];
  return true;
}

// Returns true for the first kMaxAnswersToOneDialog calls with a title and false from then on. The
// count stops one above the limit, so it cannot overflow however often a dialog returns.
bool DialogScript::CountAnswerTo(const std::string& title) {
  std::lock_guard<std::mutex> lock(S().mutex);
  int& n = S().answersTo[title];
  if (n <= kMaxAnswersToOneDialog) ++n;
  return n <= kMaxAnswersToOneDialog;
}

void DialogScript::ClearAnswerCounts() {
  std::lock_guard<std::mutex> lock(S().mutex);
  S().answersTo.clear();
}

std::vector<std::string> DialogScript::Written() {
  std::lock_guard<std::mutex> lock(S().mutex);
  return S().written;
}

void DialogScript::RecordWritten(const std::string& file) {
  std::lock_guard<std::mutex> lock(S().mutex);
  S().written.push_back(file);
}

std::vector<DialogScript::NotWrittenPicture> DialogScript::NotWritten() {
  std::lock_guard<std::mutex> lock(S().mutex);
  return S().notWritten;
}

void DialogScript::RecordNotWritten(const std::string& file, const std::string& why) {
  std::lock_guard<std::mutex> lock(S().mutex);
  S().notWritten.push_back({file, why});
}

namespace {

std::atomic<DialogScript::FileWriter> fileWriter{nullptr};

// Without a host's writer: a temporary beside the file, written, synced and renamed over it; any
// failure removes it.
bool WriteThroughTemporary(const std::string& file, const std::vector<uint8_t>& bytes, std::string* error) {
  // The temporary lies in the target's folder because rename cannot cross file systems. mkostemp
  // fills in the X characters in place, so temp then holds the real name.
  std::string temp = file + ".picture-XXXXXX";
  const int fd = ::mkostemp(&temp[0], O_CLOEXEC);
  // Takes the error number as an argument because close and unlink may change errno before the
  // message is built.
  auto fail = [&](int err) {
    if (error) *error = "cannot write " + file + ": " + std::strerror(err);
    return false;
  };
  if (fd < 0) return fail(errno);
  ::fchmod(fd, 0644);
  int err = 0;
  // A short write goes on from where it stopped, and an interrupted one is retried. A write of 0
  // bytes is turned into EIO, as retrying it could loop forever.
  for (size_t done = 0; done < bytes.size() && !err;) {
    const ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) err = w < 0 ? errno : EIO;
    else done += size_t(w);
  }
  // Synced before the rename, so that the final name is not given to data still waiting to reach
  // the disk. From here on err keeps the first failure, and the rename happens only without one.
  if (!err && ::fsync(fd) != 0) err = errno;
  if (::close(fd) != 0 && !err) err = errno;
  if (!err && std::rename(temp.c_str(), file.c_str()) != 0) err = errno;
  if (err) {
    ::unlink(temp.c_str());
    return fail(err);
  }
  return true;
}

}  // namespace

void DialogScript::SetFileWriter(FileWriter writer) { fileWriter.store(writer); }

// The pointer is loaded once, so a writer replaced by another thread between the test and the call
// does no harm.
bool DialogScript::WriteFile(const std::string& file, const std::vector<uint8_t>& bytes, std::string* error) {
  if (FileWriter writer = fileWriter.load()) return writer(file, bytes, error);
  return WriteThroughTemporary(file, bytes, error);
}

// Clears the script and its records. The unattended flag, the file writer and the functions set
// for a forced exit are left as they are.
void DialogScript::Reset() {
  std::lock_guard<std::mutex> lock(S().mutex);
  S().screenshot.clear();
  S().shots = 0;
  S().answers.clear();
  S().nextAnswer = 0;
  S().answersTo.clear();
  S().written.clear();
  S().notWritten.clear();
}

void DialogScript::SetUnattended(bool unattended) {
  std::lock_guard<std::mutex> lock(S().mutex);
  S().unattended = unattended;
}

// Scripted answers alone already make the run unattended, even if SetUnattended was not called.
bool DialogScript::Unattended() {
  std::lock_guard<std::mutex> lock(S().mutex);
  return S().unattended || !S().answers.empty();
}

namespace {
std::atomic<void (*)()> beforeForcedExit{nullptr};
}  // namespace

void DialogScript::SetBeforeForcedExit(void (*cleanUp)()) { beforeForcedExit.store(cleanUp); }

// The exchange takes the function out before calling it, so it runs once for each time it is set,
// even if two threads end the run together or the clean-up itself comes back here.
void DialogScript::RunBeforeForcedExit() {
  if (void (*cleanUp)() = beforeForcedExit.exchange(nullptr)) cleanUp();
}

namespace {
std::atomic<bool> lostDisplaySaidByParent{false};
}  // namespace

void DialogScript::SetLostDisplaySaidByParent(bool said) { lostDisplaySaidByParent.store(said); }

namespace {
std::atomic<void (*)()> connectionCutEnd{nullptr};
}  // namespace

void DialogScript::SetConnectionCutEnd(void (*end)()) { connectionCutEnd.store(end); }

namespace {

// One line naming the display (unless the parent says it), the host's clean-up, exit 6.
[[noreturn]] void EndForDisplay(const std::string& what) {
  // When the parent process reports the loss, the message is skipped, but the clean-up and the
  // exit code stay the same.
  if (!lostDisplaySaidByParent.load()) {
    // Written at once, unbuffered: nothing of the toolkit's may run now (its display is gone).
    const char* display = std::getenv("DISPLAY");
    const std::string line = std::string(program_invocation_short_name) + ": the display " +
                             ShownInMessages(display && *display ? display : "(none)") + " " + what +
                             ": the run ends here (exit " + std::to_string(DialogScript::kDisplayGoneExit) + ")\n";
    // Flushes what stderr already holds, so that earlier messages come out before the line written
    // straight to the descriptor.
    std::fflush(stderr);
    const ssize_t unused = ::write(STDERR_FILENO, line.data(), line.size());
    (void)unused;
  }
  DialogScript::RunBeforeForcedExit();
  // _Exit runs no atexit handlers and no static destructors, so whatever must still happen belongs
  // in the clean-up called just before.
  std::_Exit(DialogScript::kDisplayGoneExit);
}

}  // namespace

// The connection function is taken out and run first, once at most, ahead of the message and the
// general clean-up.
void DialogScript::EndForLostDisplay() {
  if (void (*end)() = connectionCutEnd.exchange(nullptr)) end();
  EndForDisplay("went away (its X server ended or the connection to it broke)");
}

void DialogScript::EndForUnopenedDisplay() {
  EndForDisplay("cannot be opened by the toolkit (its X server ended or refused the connection)");
}

// Prints the line as it is, so callers pass text from outside through ShownInMessages first. Does
// not return: it cleans up and exits with kBadAnswerExit.
void DialogScript::EndForBadAnswer(const std::string& line) {
  std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, line.c_str());
  std::fflush(stderr);
  RunBeforeForcedExit();
  std::_Exit(kBadAnswerExit);
}

void DialogScript::EndForAnswerOfNothing(const std::string& step, const std::string& title, const std::string& what,
                                         const std::string& has) {
  EndForBadAnswer("the answer \"" + ShownInMessages(step) + "\" names no " + what + " of the dialog \"" +
                  ShownInMessages(title) + "\" (" + has + "), so the run ends here (exit " +
                  std::to_string(kBadAnswerExit) + ")");
}

void DialogScript::EndForAnswerNotEnding(const std::string& answer, const std::string& title, int seconds) {
  EndForBadAnswer("the answer \"" + ShownInMessages(answer) + "\" did not end the dialog \"" + ShownInMessages(title) +
                  "\" within " + std::to_string(seconds) + " seconds, so the run ends here (exit " +
                  std::to_string(kBadAnswerExit) + ")");
}

// True when dialogs are answered without anyone seeing them: the run is unattended or scripted, no
// screenshot is asked for, and no answer differs from "default". An unattended run with an empty
// list qualifies too. The test of Unattended() is repeated here because calling it would lock the
// held mutex again.
bool DialogScript::DialogsGoUnseen() {
  std::lock_guard<std::mutex> lock(S().mutex);
  if (!S().unattended && S().answers.empty()) return false;
  if (!S().screenshot.empty()) return false;
  return std::all_of(S().answers.begin(), S().answers.end(), [](const std::string& a) { return a == "default"; });
}

// Reads a point such as "50%x20", where each number is in pixels or a percentage of its dimension:
// in a 200 by 100 area this gives x = 100, y = 20. On false, *x and *y are untouched.
bool AnswerPoint(const std::string& text, int width, int height, int* x, int* y) {
  const int size[2] = {width, height};
  int v[2] = {0, 0};
  const char* p = text.c_str();
  for (int k = 0; k < 2; ++k) {
    char* end = nullptr;
    const long n = std::strtol(p, &end, 10);
    // strtol leaves end at the start when it finds no number, so empty text or a missing second
    // number is refused here.
    if (end == p) return false;
    v[k] = int(n);
    if (*end == '%') {
      v[k] = int(n * size[k] / 100);
      ++end;
    }
    // Steps over the 'x' after the first number only; the second has no separator to check.
    if (k == 0 && *end++ != 'x') return false;
    p = end;
  }
  *x = v[0];
  *y = v[1];
  return true;
}

// Makes control characters visible, so a title cannot break up a message line: a tab becomes \x09.
// The backslash is written as \x5C, which keeps it distinct from an escape. Bytes from 0x80 up
// pass unchanged, so UTF-8 text stays readable.
std::string ShownInMessages(const std::string& text) {
  std::string out;
  for (const char ch : text) {
    // Where char is signed, a UTF-8 byte would be negative and fail the comparison with 0x20.
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c >= 0x20 && c != 0x7F && c != '\\') {
      out += ch;
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  return out;
}

}  // namespace test
}  // namespace pl
