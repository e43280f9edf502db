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

// The dialogs take the answers in order, the last again for every later dialog; a window that takes
// only an answer not yet given (the host's colour chooser) gets none once all were given, and takes
// nothing then.
TEST(DialogScript, TheLastAnswerAnswersLaterDialogsButNoWindowThatAsksForOneLeft) {
  DialogScript::Reset();
  DialogScript::SetAnswers({"click:a@1x1", "key:Escape"});
  EXPECT_EQ("click:a@1x1", DialogScript::NextAnswer());
  std::string left;
  ASSERT_TRUE(DialogScript::NextAnswerLeft(&left));
  EXPECT_EQ("key:Escape", left);
  left = "unchanged";
  EXPECT_FALSE(DialogScript::NextAnswerLeft(&left));
  EXPECT_EQ("unchanged", left);
  EXPECT_EQ("key:Escape", DialogScript::NextAnswer());
  EXPECT_FALSE(DialogScript::NextAnswerLeft(&left));
  DialogScript::SetAnswers({"default"});
  EXPECT_EQ("default", DialogScript::NextAnswer());
  EXPECT_EQ("default", DialogScript::NextAnswer());
  EXPECT_FALSE(DialogScript::NextAnswerLeft(&left));
  DialogScript::Reset();
  EXPECT_FALSE(DialogScript::NextAnswerLeft(&left));
}

// A dialog that keeps coming back takes its 100 answers, no more, each title counted alone; each
// way of starting afresh (a new call, new answers, a reset) gives every dialog its 100 again.
TEST(DialogScript, OneDialogTakesAtMostAHundredScriptedAnswersUntilTheCountsStartAgain) {
  ASSERT_EQ(100, DialogScript::kMaxAnswersToOneDialog);
  const struct {
    const char* name;
    void (*startAgain)();
  } kCases[] = {
      {"a new call", [] { DialogScript::ClearAnswerCounts(); }},
      {"new answers", [] { DialogScript::SetAnswers({"default"}); }},
      {"a reset", [] { DialogScript::Reset(); }},
  };
  for (const auto& c : kCases) {
    DialogScript::Reset();
    DialogScript::SetAnswers({"default"});
    for (int i = 1; i <= 100; ++i) ASSERT_TRUE(DialogScript::CountAnswerTo("Quick Save Slot")) << c.name << " " << i;
    EXPECT_TRUE(DialogScript::CountAnswerTo("Warning")) << c.name << ": another title has its own count";
    EXPECT_FALSE(DialogScript::CountAnswerTo("Quick Save Slot")) << c.name << ": the 101st answer";
    EXPECT_FALSE(DialogScript::CountAnswerTo("Quick Save Slot")) << c.name << ": and every later one";
    c.startAgain();
    for (int i = 1; i <= 100; ++i) ASSERT_TRUE(DialogScript::CountAnswerTo("Quick Save Slot")) << c.name << " " << i;
    EXPECT_FALSE(DialogScript::CountAnswerTo("Quick Save Slot")) << c.name;
  }
  DialogScript::Reset();
}

}  // namespace
