#include "standin/display_gone_handler.h"

#include <dlfcn.h>

#include <atomic>

namespace standin {
namespace {

using Setter = DisplayGoneHandler (*)(DisplayGoneHandler);

// Xlib's own setter, looked up in Xlib itself (where this executable's definition is not seen).
// Xlib is loaded here if nothing has loaded it yet, and stays loaded: the toolkit loads it too.
Setter XlibSetter() {
  static const Setter setter = [] {
    void* xlib = dlopen("libX11.so.6", RTLD_LAZY);
    return xlib ? reinterpret_cast<Setter>(dlsym(xlib, "XSetIOErrorHandler")) : nullptr;
  }();
  return setter;
}

std::atomic<DisplayGoneHandler> pinned{nullptr};
std::atomic<DisplayGoneHandler> askedFor{nullptr};

}  // namespace

bool PinDisplayGoneHandler(DisplayGoneHandler handler) {
  const Setter set = XlibSetter();
  if (!set || !handler) return false;
  const DisplayGoneHandler before = set(handler);
  // Xlib's handler before the first pin is what a caller gets back from its first call, as from Xlib.
  if (!pinned.exchange(handler)) askedFor.store(before);
  return true;
}

}  // namespace standin

// Every call of the process (the toolkit's as it opens its display) comes here, not to Xlib.
extern "C" __attribute__((visibility("default"))) standin::DisplayGoneHandler XSetIOErrorHandler(
    standin::DisplayGoneHandler handler) {
  if (standin::pinned.load()) return standin::askedFor.exchange(handler);
  const standin::Setter set = standin::XlibSetter();
  return set ? set(handler) : nullptr;
}
