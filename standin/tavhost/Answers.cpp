#include "Answers.h"

#include <cctype>
#include <cstddef>
#include <vector>

namespace tavhost {
namespace {

// n points "XxY" joined by '-'; each coordinate a whole number, optionally followed by '%'.
bool IsPoints(const std::string& text, int n) {
  size_t i = 0;
  auto number = [&] {
    const size_t start = i;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
    if (i == start || i - start > 6) return false;
    if (i < text.size() && text[i] == '%') ++i;
    return true;
  };
  for (int k = 0; k < n; ++k) {
    if (k > 0 && (i >= text.size() || text[i++] != '-')) return false;
    if (!number() || i >= text.size() || text[i++] != 'x' || !number()) return false;
  }
  return i == text.size();
}

// The keys a "key:" step presses: the dialogs' own, or one character.
bool IsKey(const std::string& name) {
  return name == "Return" || name == "Enter" || name == "Escape" || name == "Tab" || name == "Space" ||
         name.size() == 1;
}

// The steps of an answer.
std::vector<std::string> Steps(const std::string& answer) {
  std::vector<std::string> steps;
  for (size_t from = 0;;) {
    const size_t comma = answer.find(',', from);
    steps.push_back(answer.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
    if (comma == std::string::npos) return steps;
    from = comma + 1;
  }
}

// Whether the step has one of the forms, a key's name aside.
bool HasAForm(const std::string& step) {
  const size_t at = step.rfind('@');
  const std::string point = at == std::string::npos ? std::string() : step.substr(at + 1);
  return step == "default" || (step.rfind("button:", 0) == 0 && step.size() > 7) ||
         (step.rfind("key:", 0) == 0 && step.size() > 4) ||
         (step.rfind("click:", 0) == 0 && at != std::string::npos && at > 6 && IsPoints(point, 1)) ||
         (step.rfind("drag:", 0) == 0 && at != std::string::npos && at > 5 && IsPoints(point, 2));
}

}  // namespace

const char kAnswerForms[] =
    "default, button:NAME, key:NAME, click:NAME@XxY or drag:NAME@XxY-XxY (several joined by commas)";

bool IsAnswer(const std::string& answer) { return WhyNoAnswer(answer).empty(); }

std::string WhyNoAnswer(const std::string& answer) {
  for (const std::string& step : Steps(answer)) {
    if (!HasAForm(step)) return std::string("takes ") + kAnswerForms + ", not \"" + answer + "\"";
    // A key no dialog takes would only be said once the dialog is up, after the work.
    if (step.rfind("key:", 0) == 0 && !IsKey(step.substr(4)))
      return "takes a key named Return, Enter, Escape, Tab or Space, or one character, not \"" + step.substr(4) +
             "\" (in \"" + answer + "\")";
  }
  return "";
}

}  // namespace tavhost
