#include "standin/engine/colour_chooser.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include "pl/dialog_script.h"
#include "pl/runloop.h"

// Last: Xlib's macros (None, Status, Bool) must not meet other headers.
#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace standin {
namespace {

using Clock = std::chrono::steady_clock;
using pl::test::DialogScript;
using pl::test::ShownInMessages;

// A scripted answer waits until the chooser has been on the screen a moment; its steps come a
// moment apart; an answer that does not end it is given this long, then the run ends as the
// script's fault (a bound only: an answer that works ends the chooser at once, and a loaded machine
// may take seconds).
constexpr auto kSettle = std::chrono::milliseconds(400);
constexpr auto kStep = std::chrono::milliseconds(300);
constexpr auto kAnswerBound = std::chrono::seconds(30);

// The largest window of this process on the screen: the plug-in's dialog the chooser stands over.
GtkWindow* DialogUnderneath() {
  GtkWindow* found = nullptr;
  long largest = 0;
  GList* all = gtk_window_list_toplevels();
  for (GList* l = all; l; l = l->next) {
    GtkWidget* w = GTK_WIDGET(l->data);
    if (!gtk_widget_get_mapped(w) || gtk_window_get_window_type(GTK_WINDOW(w)) != GTK_WINDOW_TOPLEVEL) continue;
    const long area = long(gtk_widget_get_allocated_width(w)) * gtk_widget_get_allocated_height(w);
    if (area > largest) {
      largest = area;
      found = GTK_WINDOW(w);
    }
  }
  g_list_free(all);
  return found;
}

// The first widget shown inside root whose name (its own, else the toolkit's name of its kind) is
// name.
GtkWidget* FindShown(GtkWidget* root, const char* name) {
  if (gtk_widget_get_mapped(root) && std::strcmp(gtk_widget_get_name(root), name) == 0) return root;
  if (!GTK_IS_CONTAINER(root)) return nullptr;
  GtkWidget* found = nullptr;
  GList* children = gtk_container_get_children(GTK_CONTAINER(root));
  for (GList* l = children; l && !found; l = l->next) found = FindShown(GTK_WIDGET(l->data), name);
  g_list_free(children);
  return found;
}

cairo_status_t AppendBytes(void* closure, const unsigned char* data, unsigned int length) {
  auto* bytes = static_cast<std::vector<uint8_t>*>(closure);
  bytes->insert(bytes->end(), data, data + length);
  return CAIRO_STATUS_SUCCESS;
}

// The chooser as its own drawing paints it (nothing else on the screen can show in it), as a PNG.
bool WritePicture(GtkWidget* window, const std::string& file, std::string* error) {
  const int width = gtk_widget_get_allocated_width(window), height = gtk_widget_get_allocated_height(window);
  if (width <= 0 || height <= 0) {
    *error = "the window has no size";
    return false;
  }
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  cairo_t* cairo = cairo_create(surface);
  cairo_set_source_rgb(cairo, 1, 1, 1);
  cairo_paint(cairo);
  gtk_widget_draw(window, cairo);
  cairo_destroy(cairo);
  std::vector<uint8_t> bytes;
  const bool encoded = cairo_surface_write_to_png_stream(surface, AppendBytes, &bytes) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  if (!encoded) {
    *error = "the picture could not be encoded";
    return false;
  }
  return DialogScript::WriteFile(file, bytes, error);
}

// The windows of this process on the screen.
std::vector<GtkWidget*> MappedWindows() {
  std::vector<GtkWidget*> mapped;
  GList* all = gtk_window_list_toplevels();
  for (GList* l = all; l; l = l->next)
    if (gtk_widget_get_mapped(GTK_WIDGET(l->data))) mapped.push_back(GTK_WIDGET(l->data));
  g_list_free(all);
  return mapped;
}

// Raised, with the keyboard, as a window opened by the person's own action: the window manager is
// given the time now, later than that of any window of the plug-in's opened by the same click.
void Present(GtkWidget* window) {
  gtk_widget_realize(window);
  GdkWindow* made = gtk_widget_get_window(window);
  guint32 when = GDK_CURRENT_TIME;
  if (made && GDK_IS_X11_WINDOW(made)) {
    when = gdk_x11_get_server_time(made);
    gdk_x11_window_set_user_time(made, when);
  }
  gtk_window_present_with_time(GTK_WINDOW(window), when);
}

struct Chooser {
  GtkWidget* dialog = nullptr;
  bool answered = false;
  int response = GTK_RESPONSE_NONE;
};

void OnResponse(GtkDialog*, gint response, gpointer data) {
  auto* chooser = static_cast<Chooser*>(data);
  chooser->answered = true;
  chooser->response = response;
}

// Escape and the close box: the dialog has answered its response (not OK: a cancel) before this
// runs; kept, so that the toolkit does not destroy a window the chooser still reads.
gboolean KeepOnClose(GtkWidget*, GdkEvent*, gpointer) { return TRUE; }

// Plays a scripted answer on the chooser, as the plug-in's toolkit layer does on its dialogs.
class Script {
 public:
  // answer: the script's answer for the chooser; none (no answer left) in a run nobody watches
  // cancels it once it has been pictured.
  Script(Chooser* chooser, const std::optional<std::string>& answer, bool cancelUnanswered)
      : chooser_(chooser), answer_(answer.value_or("")), cancelUnanswered_(cancelUnanswered && !answer) {}

  // Called between passes of the chooser's loop.
  void Tick() {
    GtkWidget* dialog = chooser_->dialog;
    if (!gtk_widget_get_mapped(dialog)) return;
    const Clock::time_point now = Clock::now();
    if (mapped_ == Clock::time_point()) mapped_ = now;
    if (now - mapped_ < kSettle) return;
    if (!taken_) Take();
    if (next_ < steps_.size()) {
      if (now - lastStep_ < kStep) return;
      lastStep_ = now;
      Act(steps_[next_++]);
      return;
    }
    if (steps_.empty()) {
      if (cancelUnanswered_) gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
      return;  // else a picture only: a person answers
    }
    if (now - lastStep_ >= kAnswerBound)
      DialogScript::EndForAnswerNotEnding(answer_, Title(),
                                          int(std::chrono::duration_cast<std::chrono::seconds>(kAnswerBound).count()));
  }

 private:
  void Take() {
    taken_ = true;
    const std::string shot = DialogScript::NextScreenshotFile();
    if (!shot.empty()) {
      std::string error;
      if (WritePicture(chooser_->dialog, shot, &error))
        DialogScript::RecordWritten(shot);
      else
        DialogScript::RecordNotWritten(shot, error);
    }
    size_t from = 0;
    while (!answer_.empty()) {
      const size_t comma = answer_.find(',', from);
      steps_.push_back(answer_.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
      if (comma == std::string::npos) break;
      from = comma + 1;
    }
  }

  std::string Title() const {
    const char* title = gtk_window_get_title(GTK_WINDOW(chooser_->dialog));
    return title ? title : "";
  }

  // The names of the widgets the chooser shows, each once, as a step may name them.
  static void AddShownNames(GtkWidget* root, std::vector<std::string>* names) {
    if (!gtk_widget_get_mapped(root)) return;
    const std::string name = gtk_widget_get_name(root);
    if (!name.empty() && std::find(names->begin(), names->end(), name) == names->end()) names->push_back(name);
    if (!GTK_IS_CONTAINER(root)) return;
    GList* children = gtk_container_get_children(GTK_CONTAINER(root));
    for (GList* l = children; l; l = l->next) AddShownNames(GTK_WIDGET(l->data), names);
    g_list_free(children);
  }
  std::string WindowsShown() const {
    std::vector<std::string> names;
    AddShownNames(chooser_->dialog, &names);
    std::string text;
    for (const std::string& n : names) text += (text.empty() ? "" : ", ") + ShownInMessages(n);
    return names.empty() ? "it shows none" : "its windows are " + text;
  }

  Display* XDisplay() const {
    GdkDisplay* display = gtk_widget_get_display(chooser_->dialog);
    return GDK_IS_X11_DISPLAY(display) ? gdk_x11_display_get_xdisplay(display) : nullptr;
  }

  // Lets the display and the chooser take in what was sent.
  void Settle(Display* x) {
    XSync(x, False);
    for (int i = 0; i < 5; ++i) pl::RunLoop::Current().RunOnce(pl::RunLoopMode::ModalPanel, 0.01);
  }

  // The pointer to a point of the screen, as a person moves it.
  void MoveTo(Display* x, int rx, int ry) {
    XTestFakeMotionEvent(x, -1, rx, ry, CurrentTime);
    Settle(x);
  }

  // The screen point of "NAME@XxY" (each coordinate pixels of the named widget, or with '%' a share
  // of its width or height); false when the chooser has no such widget shown or the text is no point.
  bool PointOf(const std::string& text, int* rx, int* ry) {
    const size_t at = text.rfind('@');
    if (at == std::string::npos) return false;
    GtkWidget* widget = FindShown(chooser_->dialog, text.substr(0, at).c_str());
    if (!widget) return false;
    int px = 0, py = 0;
    if (!pl::test::AnswerPoint(text.substr(at + 1), gtk_widget_get_allocated_width(widget),
                               gtk_widget_get_allocated_height(widget), &px, &py))
      return false;
    GtkWidget* top = chooser_->dialog;
    int wx = 0, wy = 0, ox = 0, oy = 0;
    if (!gtk_widget_translate_coordinates(widget, top, px, py, &wx, &wy)) return false;
    gdk_window_get_origin(gtk_widget_get_window(top), &ox, &oy);
    *rx = ox + wx;
    *ry = oy + wy;
    return true;
  }

  bool ActPointer(const std::string& step) {
    const bool click = step.rfind("click:", 0) == 0, drag = step.rfind("drag:", 0) == 0;
    if (!click && !drag) return false;
    const std::string rest = step.substr(click ? 6 : 5);
    int fx = 0, fy = 0, tx = 0, ty = 0;
    bool ok = false;
    const size_t dash = rest.rfind('-');
    if (click) {
      ok = PointOf(rest, &fx, &fy);
    } else if (dash != std::string::npos && PointOf(rest.substr(0, dash), &fx, &fy)) {
      ok = PointOf(rest.substr(0, rest.rfind('@', dash) + 1) + rest.substr(dash + 1), &tx, &ty);
    }
    Display* x = XDisplay();
    if (!ok) DialogScript::EndForAnswerOfNothing(step, Title(), "window", WindowsShown());
    if (!x) return true;  // a display of another kind: nothing to send there
    Present(chooser_->dialog);
    MoveTo(x, fx, fy);
    XTestFakeButtonEvent(x, 1, True, CurrentTime);
    Settle(x);
    if (drag)
      for (int k = 1; k <= 10; ++k) MoveTo(x, fx + (tx - fx) * k / 10, fy + (ty - fy) * k / 10);
    XTestFakeButtonEvent(x, 1, False, CurrentTime);
    Settle(x);
    return true;
  }

  static KeySym KeyOf(const std::string& name) {
    if (name == "Return") return XK_Return;
    if (name == "Enter") return XK_KP_Enter;
    if (name == "Escape") return XK_Escape;
    if (name == "Tab") return XK_Tab;
    if (name == "Space") return XK_space;
    if (name.size() == 1 && name[0] > ' ' && name[0] < 127) return KeySym(static_cast<unsigned char>(name[0]));
    return NoSymbol;
  }

  // A key through the display, to the chooser under the pointer (and with the focus).
  void Key(const std::string& name) {
    const KeySym sym = KeyOf(name);
    Display* x = XDisplay();
    const KeyCode code = x && sym != NoSymbol ? XKeysymToKeycode(x, sym) : 0;
    if (sym == NoSymbol)
      DialogScript::EndForAnswerOfNothing("key:" + name, Title(), "key",
                                          "a key is Return, Enter, Escape, Tab, Space or one character");
    if (!code) return;  // a display of another kind, or one whose keyboard lacks the key
    GtkWidget* dialog = chooser_->dialog;
    Present(dialog);
    int ox = 0, oy = 0;
    gdk_window_get_origin(gtk_widget_get_window(dialog), &ox, &oy);
    MoveTo(x, ox + 4, oy + 4);
    const bool shift = XkbKeycodeToKeysym(x, code, 0, 0) != sym;
    const KeyCode shiftCode = XKeysymToKeycode(x, XK_Shift_L);
    if (shift) XTestFakeKeyEvent(x, shiftCode, True, CurrentTime);
    XTestFakeKeyEvent(x, code, True, CurrentTime);
    XTestFakeKeyEvent(x, code, False, CurrentTime);
    if (shift) XTestFakeKeyEvent(x, shiftCode, False, CurrentTime);
    Settle(x);
  }

  void Act(const std::string& step) {
    if (ActPointer(step)) return;
    GtkWidget* dialog = chooser_->dialog;
    if (step == "default") {
      if (!gtk_window_activate_default(GTK_WINDOW(dialog))) gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
    } else if (step.rfind("button:", 0) == 0) {
      GtkWidget* button = FindShown(dialog, step.substr(7).c_str());
      if (button && GTK_IS_BUTTON(button))
        gtk_button_clicked(GTK_BUTTON(button));
      else
        DialogScript::EndForAnswerOfNothing(step, Title(), "window", WindowsShown());
    } else if (step.rfind("key:", 0) == 0) {
      Key(step.substr(4));
    } else {
      DialogScript::EndForAnswerOfNothing(step, Title(), "step",
                                          "a step is default, button:NAME, key:NAME, click:NAME@XxY or drag:NAME@XxY-XxY");
    }
  }

  Chooser* chooser_;
  const std::string answer_;
  const bool cancelUnanswered_;
  Clock::time_point mapped_{}, lastStep_{};
  bool taken_ = false;
  std::vector<std::string> steps_;
  size_t next_ = 0;
};

bool OnTheToolkitsThread() { return ::syscall(SYS_gettid) == ::getpid(); }

}  // namespace

bool ChooseColourOnDisplay(const std::string& prompt, const uint8_t start[3], uint8_t chosen[3]) {
  // The toolkit is the plug-in's: it has a display only while the plug-in shows windows.
  if (!OnTheToolkitsThread() || !gdk_display_get_default()) return false;
  const bool scripted = DialogScript::HasAnswers();
  // Its own answer, never one the dialogs had: the last answer answers later dialogs again, but a
  // chooser with none left is cancelled.
  std::optional<std::string> answer;
  std::string next;
  if (scripted && DialogScript::NextAnswerLeft(&next)) answer = next;
  const bool unattended = DialogScript::Unattended();
  const bool pictured = !DialogScript::ScreenshotPath().empty();
  // Nobody watches and nothing answers it: a cancel, never a wait (pictured first when asked for).
  if (unattended && !answer && !pictured) return false;

  Chooser chooser;
  // The toolkit's chooser that keeps nothing of its own between runs (the newer one stores the
  // colours it was given in the desktop's settings service, which a run without one cannot reach).
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  chooser.dialog = gtk_color_selection_dialog_new(prompt.empty() ? "Color Picker" : prompt.c_str());
  // Held until the chooser is done with it, whatever ends it.
  g_object_ref(chooser.dialog);
  GtkColorSelection* selection = GTK_COLOR_SELECTION(
      gtk_color_selection_dialog_get_color_selection(GTK_COLOR_SELECTION_DIALOG(chooser.dialog)));
  const GdkRGBA first{start[0] / 255.0, start[1] / 255.0, start[2] / 255.0, 1.0};
  gtk_color_selection_set_has_opacity_control(selection, FALSE);
  gtk_color_selection_set_previous_rgba(selection, &first);
  gtk_color_selection_set_current_rgba(selection, &first);
  G_GNUC_END_IGNORE_DEPRECATIONS
  // Its buttons by the names a script gives them.
  GtkWidget* ok = nullptr;
  GtkWidget* cancel = nullptr;
  g_object_get(chooser.dialog, "ok-button", &ok, "cancel-button", &cancel, nullptr);
  if (ok) {
    gtk_widget_set_name(ok, "OK");
    g_object_unref(ok);
  }
  if (cancel) {
    gtk_widget_set_name(cancel, "Cancel");
    g_object_unref(cancel);
  }
  if (GtkWindow* under = DialogUnderneath()) {
    gtk_window_set_transient_for(GTK_WINDOW(chooser.dialog), under);
    gtk_window_set_position(GTK_WINDOW(chooser.dialog), GTK_WIN_POS_CENTER_ON_PARENT);
  } else {
    gtk_window_set_position(GTK_WINDOW(chooser.dialog), GTK_WIN_POS_CENTER);
  }
  // A group of its own: the plug-in's modal dialog holds its toolkit's grab over the windows of its
  // group, and may take it (again) after the chooser is shown; the chooser's input is its own.
  GtkWindowGroup* group = gtk_window_group_new();
  gtk_window_group_add_window(group, GTK_WINDOW(chooser.dialog));
  g_object_unref(group);
  gtk_window_set_modal(GTK_WINDOW(chooser.dialog), TRUE);
  g_signal_connect(chooser.dialog, "response", G_CALLBACK(OnResponse), &chooser);
  g_signal_connect(chooser.dialog, "delete-event", G_CALLBACK(KeepOnClose), nullptr);
  Present(chooser.dialog);

  Script script(&chooser, answer, unattended);
  std::vector<GtkWidget*> shown = MappedWindows();
  while (!chooser.answered) {
    pl::RunLoop::Current().RunOnce(pl::RunLoopMode::ModalPanel, 0.02);
    // The plug-in's stand-in for the chooser may come on the screen only now (its toolkit shows
    // some windows late), over the chooser and with the keyboard: the chooser is brought back.
    const std::vector<GtkWidget*> now = MappedWindows();
    for (GtkWidget* w : now)
      if (w != chooser.dialog && std::find(shown.begin(), shown.end(), w) == shown.end()) {
        Present(chooser.dialog);
        break;
      }
    shown = now;
    if ((scripted || pictured) && !chooser.answered) script.Tick();
  }
  const bool chosenOk = chooser.response == GTK_RESPONSE_OK;
  if (chosenOk) {
    GdkRGBA colour{};
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gtk_color_selection_get_current_rgba(selection, &colour);
    G_GNUC_END_IGNORE_DEPRECATIONS
    const double parts[3] = {colour.red, colour.green, colour.blue};
    for (int i = 0; i < 3; ++i) chosen[i] = uint8_t(std::clamp(parts[i] * 255.0 + 0.5, 0.0, 255.0));
  }
  gtk_widget_destroy(chooser.dialog);
  g_object_unref(chooser.dialog);
  return chosenOk;
}

}  // namespace standin
