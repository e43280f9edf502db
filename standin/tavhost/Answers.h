// A scripted answer to a dialog, as tavhost's --answer and a palette script's `answer` line give it.
#ifndef TAVHOST_ANSWERS_H
#define TAVHOST_ANSWERS_H

#include <string>

namespace tavhost {

// The forms an answer takes, for the messages that refuse one.
extern const char kAnswerForms[];

// Whether answer is steps "default", "button:NAME", "key:NAME", "click:NAME@XxY" or
// "drag:NAME@XxY-XxY" (a coordinate a whole number, optionally followed by '%'), joined by commas,
// each NAME not empty and each key one the dialogs take.
bool IsAnswer(const std::string& answer);

// Why answer is none (for the line that refuses it, after the option's name): "takes <the forms>,
// not ..." or, for a key the dialogs do not take, the keys they do; "" for an answer.
std::string WhyNoAnswer(const std::string& answer);

}  // namespace tavhost

#endif
