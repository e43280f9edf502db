// Once pinned, Xlib keeps the program's handler of a broken connection whoever sets one later (the
// toolkit's X back end as it opens its display); each later call is answered as Xlib answers it, with
// the handler asked for before. Before any pin a call is Xlib's own.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include "standin/display_gone_handler.h"

namespace {

using standin::DisplayGoneHandler;

int A(_XDisplay*) { return 1; }
int B(_XDisplay*) { return 2; }
int C(_XDisplay*) { return 3; }
int D(_XDisplay*) { return 4; }
int E(_XDisplay*) { return 5; }
int F(_XDisplay*) { return 6; }

}  // namespace

// The executable's setter: the one every caller of the process reaches (the library exports it).
extern "C" DisplayGoneHandler XSetIOErrorHandler(DisplayGoneHandler handler);

namespace {

using Setter = DisplayGoneHandler (*)(DisplayGoneHandler);

// Xlib's own setter, past the executable's.
Setter XlibSetter() {
  void* xlib = dlopen("libX11.so.6", RTLD_LAZY);
  return xlib ? reinterpret_cast<Setter>(dlsym(xlib, "XSetIOErrorHandler")) : nullptr;
}

// The handler Xlib holds now (asked by setting it again).
DisplayGoneHandler HeldByXlib(Setter xlib) {
  const DisplayGoneHandler held = xlib(nullptr);
  xlib(held);
  return held;
}

// One sequence: the pin is the process's for good, so each step stands on the ones before it.
TEST(DisplayGoneHandler, APinnedHandlerStaysInXlibAndLaterCallsAreAnsweredAsXlibWould) {
  const Setter xlib = XlibSetter();
  ASSERT_NE(nullptr, xlib) << "Xlib cannot be loaded";
  ASSERT_NE(reinterpret_cast<void*>(xlib), reinterpret_cast<void*>(&XSetIOErrorHandler));
  const DisplayGoneHandler xlibDefault = HeldByXlib(xlib);

  // Not pinned yet: the call is Xlib's.
  EXPECT_EQ(xlibDefault, XSetIOErrorHandler(A));
  EXPECT_EQ(&A, HeldByXlib(xlib));

  // No handler, nothing changed.
  EXPECT_FALSE(standin::PinDisplayGoneHandler(nullptr));
  EXPECT_EQ(&A, HeldByXlib(xlib));

  ASSERT_TRUE(standin::PinDisplayGoneHandler(B));
  EXPECT_EQ(&B, HeldByXlib(xlib));
  // The first caller after the pin gets what Xlib held before it; the next the one asked for before.
  EXPECT_EQ(&A, XSetIOErrorHandler(C));
  EXPECT_EQ(&B, HeldByXlib(xlib)) << "a later setter replaced the pinned handler";
  EXPECT_EQ(&C, XSetIOErrorHandler(D));
  EXPECT_EQ(&B, HeldByXlib(xlib));

  // Still no handler after a pin: the pinned one stays.
  EXPECT_FALSE(standin::PinDisplayGoneHandler(nullptr));
  EXPECT_EQ(&B, HeldByXlib(xlib));
  EXPECT_EQ(&D, XSetIOErrorHandler(D));

  // A second pin replaces the first; what was asked for is still answered.
  ASSERT_TRUE(standin::PinDisplayGoneHandler(E));
  EXPECT_EQ(&E, HeldByXlib(xlib));
  EXPECT_EQ(&D, XSetIOErrorHandler(F));
  EXPECT_EQ(&E, HeldByXlib(xlib));
}

// No handler asked for after a pin (a setter putting back the null it was given before) is
// answered as any other: recorded and given back,
// never passed to Xlib, where it would put back Xlib's default and unpin the program's handler.
// (After the sequence above: the pin is the process's for good.)
TEST(DisplayGoneHandler, NoHandlerAskedForAfterThePinNeverReachesXlib) {
  const Setter xlib = XlibSetter();
  ASSERT_NE(nullptr, xlib) << "Xlib cannot be loaded";
  ASSERT_TRUE(standin::PinDisplayGoneHandler(A));
  XSetIOErrorHandler(B);
  EXPECT_EQ(&B, XSetIOErrorHandler(nullptr));
  EXPECT_EQ(&A, HeldByXlib(xlib)) << "the null handler unpinned the program's";
  EXPECT_EQ(nullptr, XSetIOErrorHandler(C));
  EXPECT_EQ(&A, HeldByXlib(xlib));
}

}  // namespace
