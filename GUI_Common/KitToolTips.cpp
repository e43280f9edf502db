/*
 * Hides GTK's visible tooltip windows and clears the has-tooltip flag of the widgets in the other
 * top-level windows, remembering each widget it changed. Switching on again restores just those,
 * so widgets without a tooltip stay without one. A nesting count decides which calls touch that
 * list.
 */
#include "KitToolTips.h"

#include <vector>

#include <gtk/gtk.h>
#include <wx/tooltip.h>

namespace kittips {

namespace {

int offDepth = 0;
// The widgets whose tooltips were switched off, held until they are switched on again.
std::vector<GtkWidget*> silenced;

template <class Fn>
void ForEachTooltipWindow(Fn fn) {
  GList* all = gtk_window_list_toplevels();
  for (GList* i = all; i; i = i->next) {
    GtkWindow* w = GTK_WINDOW(i->data);
    if (gtk_window_get_type_hint(w) == GDK_WINDOW_TYPE_HINT_TOOLTIP && gtk_widget_get_visible(GTK_WIDGET(w))) fn(w);
  }
  g_list_free(all);
}

void Silence(GtkWidget* widget, gpointer) {
  if (gtk_widget_get_has_tooltip(widget)) {
    // The reference keeps the widget valid should its window be destroyed before tooltips come
    // back.
    g_object_ref(widget);
    silenced.push_back(widget);
    gtk_widget_set_has_tooltip(widget, FALSE);
  }
  if (GTK_IS_CONTAINER(widget)) gtk_container_forall(GTK_CONTAINER(widget), Silence, nullptr);
}

}  // namespace

void Enable(bool on) {
  wxToolTip::Enable(on);
  if (!gtk_init_check(nullptr, nullptr)) return;
  if (!on) {
    // Just the outermost off collects widgets; nested ones only raise the count.
    if (offDepth++ > 0) return;
    ForEachTooltipWindow([](GtkWindow* w) { gtk_widget_hide(GTK_WIDGET(w)); });
    GList* all = gtk_window_list_toplevels();
    for (GList* i = all; i; i = i->next)
      if (gtk_window_get_type_hint(GTK_WINDOW(i->data)) != GDK_WINDOW_TYPE_HINT_TOOLTIP)
        Silence(GTK_WIDGET(i->data), nullptr);
    g_list_free(all);
    return;
  }
  // An "on" with no "off" before it leaves the count at 0.
  if (offDepth == 0 || --offDepth > 0) return;
  for (GtkWidget* w : silenced) {
    gtk_widget_set_has_tooltip(w, TRUE);
    g_object_unref(w);
  }
  silenced.clear();
}

bool AnyShown() {
  bool shown = false;
  ForEachTooltipWindow([&](GtkWindow*) { shown = true; });
  return shown;
}

}  // namespace kittips
