#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pl/dialog_script.h"

namespace {

using pl::test::DialogScript;

// Only a run whose dialogs nobody sees, pictures or answers otherwise than with their default
// button may skip showing them.
TEST(DialogScript, DialogsGoUnseenOnlyWhenNothingButTheDefaultAnswerIsWanted) {
  const struct {
    const char* name;
    bool unattended;
    std::vector<std::string> answers;
    const char* screenshot;
    bool unseen;
  } kCases[] = {
      {"a person may answer", false, {}, "", false},
      {"unattended", true, {}, "", true},
      {"default answers", false, {"default"}, "", true},
      {"several defaults", true, {"default", "default"}, "", true},
      {"a button answer", true, {"button:OK"}, "", false},
      {"a default then a key", true, {"default", "key:Escape"}, "", false},
      {"a picture", true, {"default"}, "/tmp/box.png", false},
  };
  for (const auto& c : kCases) {
    DialogScript::Reset();
    DialogScript::SetUnattended(c.unattended);
    DialogScript::SetAnswers(c.answers);
    DialogScript::SetScreenshotPath(c.screenshot);
    EXPECT_EQ(c.unseen, DialogScript::DialogsGoUnseen()) << c.name;
  }
  DialogScript::Reset();
  DialogScript::SetUnattended(false);
}

}  // namespace
