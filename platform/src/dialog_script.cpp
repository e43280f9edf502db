// The host's script for the plug-in's modal dialogs.
#include "pl/dialog_script.h"

#include <algorithm>
#include <atomic>
#include <mutex>

namespace pl {
namespace test {
namespace {

struct Script {
  std::mutex mutex;
  std::string screenshot;
  int shots = 0;
  std::vector<std::string> answers;
  size_t nextAnswer = 0;
  std::vector<std::string> written;
  bool unattended = false;
};

Script& S() {
  static Script s;
  return s;
}

}  // namespace

void DialogScript::SetScreenshotPath(const std::string& path) {
  std::lock_guard<std::mutex> lock(S().mutex);
  S().screenshot = path;
  S().shots = 0;
}

std::string DialogScript::ScreenshotPath() {
  std::lock_guard<std::mutex> lock(S().mutex);
  return S().screenshot;
}

std::string DialogScript::NextScreenshotFile() {
  std::lock_guard<std::mutex> lock(S().mutex);
  if (S().screenshot.empty()) return std::string();
  const int n = ++S().shots;
  if (n == 1) return S().screenshot;
  const std::string& p = S().screenshot;
  const size_t slash = p.find_last_of('/');
  const size_t dot = p.find_last_of('.');
  const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  const std::string suffix = "-" + std::to_string(n);
  return hasExtension ? p.substr(0, dot) + suffix + p.substr(dot) : p + suffix;
}

void DialogScript::SetAnswers(const std::vector<std::string>& answers) {
  std::lock_guard<std::mutex> lock(S().mutex);
  S().answers = answers;
  S().nextAnswer = 0;
}

bool DialogScript::HasAnswers() {
  std::lock_guard<std::mutex> lock(S().mutex);
  return !S().answers.empty();
}

std::string DialogScript::NextAnswer() {
  std::lock_guard<std::mutex> lock(S().mutex);
  if (S().answers.empty()) return std::string();
  const size_t i = std::min(S().nextAnswer, S().answers.size() - 1);
  ++S().nextAnswer;
  return S().answers[i];
}

std::vector<std::string> DialogScript::Written() {
  std::lock_guard<std::mutex> lock(S().mutex);
  return S().written;
}

void DialogScript::RecordWritten(const std::string& file) {
  std::lock_guard<std::mutex> lock(S().mutex);
  S().written.push_back(file);
}

void DialogScript::Reset() {
  std::lock_guard<std::mutex> lock(S().mutex);
  S().screenshot.clear();
  S().shots = 0;
  S().answers.clear();
  S().nextAnswer = 0;
  S().written.clear();
}

void DialogScript::SetUnattended(bool unattended) {
  std::lock_guard<std::mutex> lock(S().mutex);
  S().unattended = unattended;
}

bool DialogScript::Unattended() {
  std::lock_guard<std::mutex> lock(S().mutex);
  return S().unattended || !S().answers.empty();
}

namespace {
std::atomic<void (*)()> beforeForcedExit{nullptr};
}  // namespace

void DialogScript::SetBeforeForcedExit(void (*cleanUp)()) { beforeForcedExit.store(cleanUp); }

void DialogScript::RunBeforeForcedExit() {
  if (void (*cleanUp)() = beforeForcedExit.exchange(nullptr)) cleanUp();
}

bool DialogScript::DialogsGoUnseen() {
  std::lock_guard<std::mutex> lock(S().mutex);
  if (!S().unattended && S().answers.empty()) return false;
  if (!S().screenshot.empty()) return false;
  return std::all_of(S().answers.begin(), S().answers.end(), [](const std::string& a) { return a == "default"; });
}

}  // namespace test
}  // namespace pl
