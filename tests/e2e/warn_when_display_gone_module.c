// A toolkit module (GTK_MODULES) that speaks as the toolkit's libraries do of a display that went
// away: the moment a connection of its own finds the X server ended (watched ahead of the
// toolkit's own connection, so before the process can know it by that one), a warning, then one
// every 20 ms for as long as the process lives. Once loaded it says so, so that a test knows it is
// there.
#include <glib.h>
#include <stdlib.h>
#include <unistd.h>
#include <xcb/xcb.h>

static xcb_connection_t* connection;

static gboolean Warn(gpointer unused) {
  (void)unused;
  g_warning("a library's word of a display gone");
  return G_SOURCE_CONTINUE;
}

static gboolean OnInput(GIOChannel* channel, GIOCondition condition, gpointer unused) {
  (void)channel;
  (void)condition;
  (void)unused;
  xcb_generic_event_t* event;
  while ((event = xcb_poll_for_event(connection))) free(event);
  if (!xcb_connection_has_error(connection)) return G_SOURCE_CONTINUE;
  Warn(NULL);
  g_timeout_add(20, Warn, NULL);
  return G_SOURCE_REMOVE;
}

// Exported whatever the build's default visibility: the toolkit looks it up by name.
__attribute__((visibility("default"))) void gtk_module_init(int* argc, char*** argv) {
  (void)argc;
  (void)argv;
  connection = xcb_connect(NULL, NULL);
  if (xcb_connection_has_error(connection)) return;
  GIOChannel* channel = g_io_channel_unix_new(xcb_get_file_descriptor(connection));
  g_io_add_watch_full(channel, G_PRIORITY_HIGH, G_IO_IN | G_IO_HUP | G_IO_ERR, OnInput, NULL, NULL);
  g_io_channel_unref(channel);
  g_message("the warning module is loaded in %d", (int)getpid());
}
