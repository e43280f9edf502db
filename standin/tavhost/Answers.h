// A scripted answer to a dialog, as tavhost's --answer and a palette script's `answer` line give it.
#ifndef TAVHOST_ANSWERS_H
#define TAVHOST_ANSWERS_H

#include <string>

namespace tavhost {

// The forms an answer takes, for the messages that refuse one.
extern const char kAnswerForms[];

// Whether answer is steps "default", "button:NAME", "key:NAME", "click:NAME@XxY" or
// "drag:NAME@XxY-XxY" (a coordinate a whole number, optionally followed by '%'), joined by commas.
bool IsAnswer(const std::string& answer);

}  // namespace tavhost

#endif
