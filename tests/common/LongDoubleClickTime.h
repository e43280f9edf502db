// For its lifetime the desktop's double-click time is long (10 s), so that a second click at the
// spot of the last one is a double click however slowly a loaded machine delivers the two; the old
// time comes back at the end. Active() is false where the toolkit's settings cannot be reached.
// The toolkit's settings object of the GTK port is reached by name: the tests build without the
// port's headers. Setting "gtk-double-click-time" passes the time on to the display.
#pragma once

#include <dlfcn.h>

namespace tavtest {

class LongDoubleClickTime {
 public:
  LongDoubleClickTime() {
    const auto get = reinterpret_cast<GetSettings>(dlsym(RTLD_DEFAULT, "gtk_settings_get_default"));
    const auto read = reinterpret_cast<ObjectProperty>(dlsym(RTLD_DEFAULT, "g_object_get"));
    const auto write = reinterpret_cast<ObjectProperty>(dlsym(RTLD_DEFAULT, "g_object_set"));
    if (!get || !read || !write) return;
    settings_ = get();
    if (!settings_) return;
    read(settings_, "gtk-double-click-time", &saved_, nullptr);
    write(settings_, "gtk-double-click-time", 10000, nullptr);
  }
  ~LongDoubleClickTime() {
    if (!settings_) return;
    const auto write = reinterpret_cast<ObjectProperty>(dlsym(RTLD_DEFAULT, "g_object_set"));
    if (write) write(settings_, "gtk-double-click-time", saved_, nullptr);
  }
  LongDoubleClickTime(const LongDoubleClickTime&) = delete;
  LongDoubleClickTime& operator=(const LongDoubleClickTime&) = delete;
  bool Active() const { return settings_ != nullptr; }

 private:
  using GetSettings = void* (*)();
  using ObjectProperty = void (*)(void* object, const char* name, ...);
  void* settings_ = nullptr;
  int saved_ = 400;
};

}  // namespace tavtest
