#include "standin/toolkit_words.h"

#include <glib.h>

#include <atomic>

#include "standin/display_answers.h"

namespace standin {
namespace {

std::atomic<void (*)()> g_end{nullptr};

GLogWriterOutput Writer(GLogLevelFlags level, const GLogField* fields, gsize count, gpointer data) {
  // Debug and info lines are GLib's to filter (G_MESSAGES_DEBUG); only what it always shows is
  // weighed. The check is one round trip on the connection kept since the display answered.
  constexpr int kShown = G_LOG_LEVEL_ERROR | G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING | G_LOG_LEVEL_MESSAGE;
  if ((level & kShown) && CheckedServerEnded()) {
    void (*end)() = g_end.load();
    // GLib aborts after a fatal message: the run ends as a lost display does instead.
    if ((level & (G_LOG_LEVEL_ERROR | G_LOG_FLAG_FATAL)) && end) end();
    return G_LOG_WRITER_HANDLED;
  }
  return g_log_writer_default(level, fields, count, data);
}

}  // namespace

void KeepToolkitWordsOfALostDisplayUnsaid(void (*endForLostDisplay)()) {
  static std::atomic<bool> set{false};
  g_end.store(endForLostDisplay);
  if (!set.exchange(true)) g_log_set_writer_func(Writer, nullptr, nullptr);
}

}  // namespace standin
