// tavHostInterface against a recording host: which slot each method reaches, with which
// arguments in which order, and what comes back.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tavHostInterface.h"

namespace {

// Tests a wrapper around the host's function tables by filling those tables with slots that
// record. A slot turns its arguments into text, leaves it in one global log and returns a global
// answer. The fixture puts the tables into a host record and resets log and answer before each
// test. One table-driven test then compares the log for one method per row, and the others vary
// the answers to see how results are translated. The state is global because the slots are plain
// function pointers and cannot capture anything.
std::string g_log;       // "slot(arg,arg,...)" of the last call
int g_answer = 0;        // what the int slots answer
int g_boolWritten = 0;   // what the bool getter slot writes
// Set by the fixture to its own record, so that Host can tell whether a slot was handed the right
// one.
_tavHost* g_expectedHost = nullptr;
std::map<const void*, std::string> g_names;  // pointers the tests pass, by name

// Looks a pointer up by address and never reads what it points to. Strings land here too, so kName
// is logged as "name" and not by its text. A pointer nobody registered becomes "?", which keeps
// changing addresses out of the log.
std::string Tok(const void* p) {
  auto it = g_names.find(p);
  return it != g_names.end() ? it->second : (p == nullptr ? "null" : "?");
}
// The stream's default format drops trailing zeros: 4.0 is logged as 4 and 0.25 as 0.25. The
// expected logs are written that way.
std::string Tok(double d) {
  std::ostringstream s;
  s << d;
  return s.str();
}
std::string Tok(int i) { return std::to_string(i); }
// The long and unsigned long overloads are needed because either type would convert equally well
// to int or double, and the call would be ambiguous.
std::string Tok(long i) { return std::to_string(i); }
std::string Tok(unsigned long i) { return std::to_string(i); }
// The enum overloads add a prefix, so an enum that changed places with a plain int shows in the
// log: mode1 instead of 1.
std::string Tok(tavColorMode m) { return "mode" + std::to_string(int(m)); }
std::string Tok(tavInterpolationMode m) { return "interp" + std::to_string(int(m)); }
std::string Tok(tavFlipMode m) { return "flip" + std::to_string(int(m)); }
std::string Tok(tavAccessMode m) { return "access" + std::to_string(int(m)); }

// Builds the log text from any mix of arguments for which a Tok overload exists.
template <class... A>
void Record(const char* slot, A... args) {
  std::string s = std::string(slot) + "(";
  // The fold below runs its three steps for each argument from left to right, and this flag keeps
  // the comma away from the first. Arguments 4, 100 and 1 give "4,100,1"; with no arguments the
  // brackets stay empty.
  bool first = true;
  ((s += (first ? "" : ","), s += Tok(args), first = false), ...);
  // Replaces the log instead of adding to it, so only the last slot call can be seen.
  g_log = s + ")";
}

// Parameter and file slots check that they got the record first.
template <class... A>
int Host(const char* slot, _tavHost* host, A... args) {
  // Record must come first because it overwrites the log; the suffix added after it makes any
  // comparison with an expected log fail. The host itself is left out of the logged arguments.
  Record(slot, args...);
  if (host != g_expectedHost) g_log += " wrong host";
  return g_answer;
}

// The entries are matched by position, so their order must follow the suite's declaration. Several
// neighbouring slots have the same signature, and swapping them would still compile.
const tavParameterSuite kParams = {
    1,
    [](_tavHost* h, const char* n, int* v) { return Host("getInt", h, n, v); },
    [](_tavHost* h, const char* n, int v) { return Host("setInt", h, n, v); },
    [](_tavHost* h, const char* n, double* v) { return Host("getDouble", h, n, v); },
    [](_tavHost* h, const char* n, double v) { return Host("setDouble", h, n, v); },
    [](_tavHost* h, const char* n, int* v) {
      *v = g_boolWritten;
      // The value pointer is left out of the log. The wrapper's method takes a bool* while this
      // slot takes an int*, so the address is not one a test could have named.
      return Host("getBool", h, n);
    },
    [](_tavHost* h, const char* n, int v) { return Host("setBool", h, n, v); },
    [](_tavHost* h, const char* n, tavColor* v) { return Host("getColor", h, n, v); },
    [](_tavHost* h, const char* n, const tavColor* v) { return Host("setColor", h, n, v); },
    [](_tavHost* h, const char* n, tavPoint* v) { return Host("getPoint", h, n, v); },
    [](_tavHost* h, const char* n, const tavPoint* v) { return Host("setPoint", h, n, v); },
    [](_tavHost* h, const char* n, _tavCurve* v) { return Host("getCurve", h, n, v); },
    [](_tavHost* h, const char* n, _tavCurve* v) { return Host("setCurve", h, n, v); },
    [](_tavHost* h, const char* n, _tavHistogram* v) { return Host("getHistogram", h, n, v); },
    [](_tavHost* h, const char* n, _tavHistogram* v) { return Host("setHistogram", h, n, v); },
    [](_tavHost* h, const char* n, tavLUT* v) { return Host("getLUT", h, n, v); },
    [](_tavHost* h, const char* n, tavLUT* v) { return Host("setLUT", h, n, v); },
    [](_tavHost* h, const char* n, const _tavBitmapHandle** v) { return Host("getBitmap", h, n, v); },
    [](_tavHost* h, const char* n, const _tavBitmapHandle* v) { return Host("setBitmap", h, n, v); },
    [](_tavHost* h, const char* n, const char** v) { return Host("getString", h, n, v); },
    [](_tavHost* h, const char* n, const char* v) { return Host("setString", h, n, v); },
    [](_tavHost* h, const char* n, tavBeaconHandle* v) { return Host("getBeacon", h, n, v); },
    [](_tavHost* h, const char* n, tavBeaconHandle* v) { return Host("setBeacon", h, n, v); },
    [](_tavHost* h, const char* n, const uint8_t** d, unsigned long* s) { return Host("getBinary", h, n, d, s); },
    [](_tavHost* h, const char* n, const uint8_t* d, unsigned long s) { return Host("setBinary", h, n, d, s); },
    [](_tavHost* h, tavImageInfo* i) { return Host("getImageInfo", h, i); },
    [](_tavHost* h, const char* n, tavStringArray* v) { return Host("getStringArray", h, n, v); },
    [](_tavHost* h, const char* n, tavStringArray* v) { return Host("setStringArray", h, n, v); },
    nullptr,  // removeParameter left empty, as the built-in host once did
};

// File slots also receive the host record first and go through Host, so each answers g_answer.
const tavFileSuite kFiles = {
    1,
    [](_tavHost* h, const char* p, tavAccessMode m) { return Host("open", h, p, m); },
    [](_tavHost* h, int f) { return Host("close", h, f); },
    [](_tavHost* h, void* b, int x, int y, int z) { return Host("read", h, b, x, y, z); },
    [](_tavHost* h, const void* b, int x, int y, int z) { return Host("write", h, b, x, y, z); },
    [](_tavHost* h, int f, long o, int w) { return Host("seek", h, f, o, w); },
    [](_tavHost* h, int f) { return Host("tell", h, f); },
    [](_tavHost* h, const char* p, double* s) { return Host("freeSpace", h, p, s); },
    [](_tavHost* h, char* b, int n) { return Host("tempDir", h, b, n); },
};

// Answers for the slots that return pointers. They stay null unless a test sets them, and the
// fixture does not reset them.
_tavImage* g_imageAnswer = nullptr;
_tavHistogram* g_histogramAnswer = nullptr;

// Image slots are not given the host record, so they call Record directly and have no host to
// check.
const tavImageSuite kImages = {
    1,
    [](int w, int h, tavColorMode m, int a, tavRect* r) {
      // Slots that create an image return g_imageAnswer, so g_answer has no effect on them.
      Record("create4Params", w, h, m, a, r);
      return g_imageAnswer;
    },
    [](_tavImage* s, _tavImage* d, tavRect* r, double x) { Record("realBlur", s, d, r, x); return g_answer; },
    [](_tavImage* s, _tavImage* d, tavRect* r, double x) { Record("linearBlur", s, d, r, x); return g_answer; },
    [](_tavImage* s, _tavImage* d, tavRect* r, double x) { Record("highPass", s, d, r, x); return g_answer; },
    [](_tavImage* s, _tavImage* d, int a, tavRect* r, int b) { Record("median", s, d, a, r, b); return g_answer; },
    [](_tavImage* l, tavRect* r) {
      Record("create4Image", l, r);
      return g_imageAnswer;
    },
    [](_tavImage* i, tavPoint* p, tavColor* c, double x) { Record("pixelColor", i, p, c, x); return g_answer; },
    [](_tavImage* a, _tavImage* b, _tavImage* d, tavRect* r, int c, int e, double f, double g, double h) {
      // Nine arguments, among them runs of the same type. The forwarding row passes a different
      // value in each place so that a swap shows.
      Record("mixer", a, b, d, r, c, e, f, g, h);
      return g_answer;
    },
    [](_tavImage* i) {
      Record("histogram", i);
      return g_histogramAnswer;
    },
    [](_tavImage* s, _tavImage* d, tavInterpolationMode m, tavRect* r, double x) {
      Record("rotate", s, d, m, r, x);
      return g_answer;
    },
    [](_tavImage* s, _tavImage* d, tavInterpolationMode m, tavRect* r, double x, double y) {
      Record("scale", s, d, m, r, x, y);
      return g_answer;
    },
    [](_tavImage* s, _tavImage* d, tavFlipMode m, tavRect* r) { Record("flip", s, d, m, r); return g_answer; },
    [](tavSize* a, tavSize* b, tavRect* c, tavRect* d, tavInterpolationMode m, double x) {
      Record("rotationBounds", a, b, c, d, m, x);
      return g_answer;
    },
    [](tavSize* a, tavRect* b, tavRect* c, tavInterpolationMode m, double x, double y) {
      Record("scalingBounds", a, b, c, m, x, y);
      return g_answer;
    },
    [](tavSize* a, tavRect* b, tavRect* c, tavFlipMode m) { Record("flippingBounds", a, b, c, m); return g_answer; },
    [](_tavImage* s, _tavImage* d, tavRect* r, tavPoint* p, int m) { Record("copy", s, d, r, p, m); return g_answer; },
    [](_tavImage* i) { Record("release", i); },
    [](_tavImage* i, _tavIccProfile* p) {
      Record("lchHistogram", i, p);
      return g_histogramAnswer;
    },
};

// A made-up address that is only compared with null; nothing may read through it.
_tavIccProfile* const kProfileA = reinterpret_cast<_tavIccProfile*>(0x1000);
// This suite starts directly with its functions, while the other three begin with a number.
const tavProfileSuite kProfiles = {
    [](_tavHost* h) {
      // Called for the log and the host check; its int result is dropped because the slot must
      // return a profile.
      Host("originalProfile", h);
      return kProfileA;
    },
    [](_tavHost* h) {
      Host("workingProfile", h);
      return kProfileA;
    },
};

class HostInterface : public ::testing::Test {
 public:
  void SetUp() override {
    // Filled by position, with null for the tables these tests do not use. The record is rebuilt
    // for each test, so a test may swap a suite pointer without affecting the next one.
    record = _tavHost{1, nullptr, "recording", nullptr, nullptr, &kParams, nullptr, &kFiles, &kImages, &kProfiles};
    g_expectedHost = &record;
    g_log.clear();
    g_answer = 7;
    // Rebuilt each time because GoogleTest creates a new fixture object per test, so the addresses
    // of its members can change.
    g_names = {{&record, "host"}, {A, "A"}, {B, "B"}, {C, "C"}, {&rect, "R"}, {&rect2, "R2"}, {&point, "P"},
               {&colour, "COL"}, {&size, "S"}, {&size2, "S2"}, {kName, "name"}};
  }
  _tavHost record{};
  tavHostInterface host{nullptr};
  // These image pointers are mere labels with made-up addresses. The slots log them by name, and
  // nothing may dereference them.
  _tavImage* A = reinterpret_cast<_tavImage*>(0x10);
  _tavImage* B = reinterpret_cast<_tavImage*>(0x20);
  _tavImage* C = reinterpret_cast<_tavImage*>(0x30);
  // Position and size all differ, so the copy test can tell x from y and both from the extent.
  tavRect rect{3, 4, 5, 6};
  tavRect rect2{};
  tavPoint point{};
  tavColor colour{};
  tavSize size{}, size2{};
  // The log recognises this string by its address, so rows must pass this constant and not an
  // equal literal.
  static constexpr const char* kName = "slider1val";
};

// One row of the forwarding table; the name becomes part of the test's name.
struct ForwardCase {
  const char* name;
  std::function<int(HostInterface&, tavHostInterface&)> call;  // returns an int form of the result
  const char* log;
};

// A fixture-free table: each row calls a method and names the slot call it must make.
class HostInterfaceForward : public HostInterface, public ::testing::WithParamInterface<ForwardCase> {};

using H = HostInterface;
using I = tavHostInterface;
// The table is built before any fixture exists, so each call takes the fixture as an argument to
// reach its pointers. Several methods order their parameters differently from their slots, and the
// expected log has the slot's order. For Rotate the method takes 90, the mode and the rectangle,
// while the slot gets the mode, the rectangle and then 90: "rotate(A,B,interp1,R,90)".
const std::vector<ForwardCase> kForwardCases = {
    {"GetInt", [](H& f, I& h) { return h.getIntParameter(f.kName, nullptr); }, "getInt(name,null)"},
    {"SetInt", [](H& f, I& h) { return h.setIntParameter(f.kName, -3); }, "setInt(name,-3)"},
    {"SetDouble", [](H& f, I& h) { return h.setDoubleParameter(f.kName, 2.5); }, "setDouble(name,2.5)"},
    {"SetBoolTrue", [](H& f, I& h) { return h.setBoolParameter(f.kName, true); }, "setBool(name,1)"},
    {"SetBoolFalse", [](H& f, I& h) { return h.setBoolParameter(f.kName, false); }, "setBool(name,0)"},
    {"SetColor", [](H& f, I& h) { return h.setColorParameter(f.kName, &f.colour); }, "setColor(name,COL)"},
    {"GetPoint", [](H& f, I& h) { return h.getPointParameter(f.kName, &f.point); }, "getPoint(name,P)"},
    {"SetBinary", [](H& f, I& h) { return h.setBinaryParameter(f.kName, nullptr, 12); }, "setBinary(name,null,12)"},
    {"GetImageInfo", [](H&, I& h) { return h.getImageInfoData(nullptr); }, "getImageInfo(null)"},
    {"SetStringArray", [](H& f, I& h) { return h.setStringArrayParameter(f.kName, nullptr); },
     "setStringArray(name,null)"},
    {"Open", [](H& f, I& h) { return h.open(f.kName, tavAccessMode(2)); }, "open(name,access2)"},
    {"Close", [](H&, I& h) { return h.close(4); }, "close(4)"},
    {"Seek", [](H&, I& h) { return h.seek(4, 100L, 1); }, "seek(4,100,1)"},
    {"Create4Params", [](H& f, I& h) { return h.imageCreate4Params(8, 9, tavColorModeRGB, 1, &f.rect) != nullptr; },
     "create4Params(8,9,mode1,1,R)"},
    {"RealBlur", [](H& f, I& h) { return h.imageRealBlur(f.A, f.B, 1.5, &f.rect); }, "realBlur(A,B,R,1.5)"},
    {"LinearBlur", [](H& f, I& h) { return h.imageLinearBlur(f.A, f.B, 4, &f.rect); }, "linearBlur(A,B,R,4)"},
    {"HighPass", [](H& f, I& h) { return h.imageHighPass(f.A, f.B, 2, &f.rect); }, "highPass(A,B,R,2)"},
    {"Median", [](H& f, I& h) { return h.imageMedian(f.A, f.B, 3, &f.rect, 5); }, "median(A,B,3,R,5)"},
    {"Create4Image", [](H& f, I& h) { return h.imageCreate4Image(f.A, &f.rect) != nullptr; }, "create4Image(A,R)"},
    {"PixelColor", [](H& f, I& h) { return h.imageGetPixelColor(f.A, &f.point, 3.0, &f.colour); },
     "pixelColor(A,P,COL,3)"},
    {"Mixer", [](H& f, I& h) { return h.imageMixer(f.A, f.B, f.C, &f.rect, 1, 2, 0.25, 0.5, 0.75); },
     "mixer(A,B,C,R,1,2,0.25,0.5,0.75)"},
    {"Histogram", [](H& f, I& h) { return h.imageGetHistogram(f.A) != nullptr; }, "histogram(A)"},
    {"Rotate", [](H& f, I& h) { return h.imageRotate(f.A, f.B, 90.0, tavInterpolationMode(1), &f.rect); },
     "rotate(A,B,interp1,R,90)"},
    {"Scale", [](H& f, I& h) { return h.imageScale(f.A, f.B, 2.0, 3.0, tavInterpolationMode(2), &f.rect); },
     "scale(A,B,interp2,R,2,3)"},
    {"Flip", [](H& f, I& h) { return h.imageFlip(f.A, f.B, tavFlipMode(1), &f.rect); }, "flip(A,B,flip1,R)"},
    {"RotationBounds",
     [](H& f, I& h) {
       // The two sizes and two rectangles carry names of their own, S, S2, R and R2, so exchanging
       // a pair changes the log.
       return h.imageRotationFilterBounds(&f.size, &f.size2, &f.rect, &f.rect2, 45.0, tavInterpolationMode(3));
     },
     "rotationBounds(S,S2,R,R2,interp3,45)"},
    {"ScalingBounds",
     [](H& f, I& h) { return h.imageScalingFilterBounds(&f.size, &f.rect, &f.rect2, 0.5, 2.0, tavInterpolationMode(1)); },
     "scalingBounds(S,R,R2,interp1,0.5,2)"},
    {"FlippingBounds", [](H& f, I& h) { return h.imageFlippingFilterBounds(&f.size, &f.rect, &f.rect2, tavFlipMode(2)); },
     "flippingBounds(S,R,R2,flip2)"},
    {"Copy", [](H& f, I& h) { return h.imageCopy(f.A, f.B, &f.rect, &f.point, 7); }, "copy(A,B,R,P,7)"},
    {"Release", [](H& f, I& h) { h.imageRelease(f.A); return 0; }, "release(A)"},
    {"LchHistogram", [](H& f, I& h) { return h.imageGetLchHistogram(f.A, nullptr) != nullptr; },
     "lchHistogram(A,null)"},
    {"OriginalProfile", [](H&, I& h) { return h.getOriginalProfile() != nullptr; }, "originalProfile()"},
    {"WorkingProfile", [](H&, I& h) { return h.getWorkingProfile() != nullptr; }, "workingProfile()"},
};

// Looks at the log alone and ignores the returned value. A slot given the wrong host fails here as
// well, through the suffix that Host appends.
TEST_P(HostInterfaceForward, ReachesItsSlotWithTheArgumentsInSlotOrder) {
  tavHostInterface h(&record);
  GetParam().call(*this, h);
  EXPECT_EQ(GetParam().log, g_log);
}

// GoogleTest requires generated names to be unique and free of blanks and punctuation, which binds
// the name column of the table.
INSTANTIATE_TEST_SUITE_P(Slots, HostInterfaceForward, ::testing::ValuesIn(kForwardCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HostInterface, ResultsPassThroughUnchanged) {
  tavHostInterface h(&record);
  // Differs from the 7 that the fixture sets. One method each of the image, parameter and file
  // suites must hand it back as it is.
  g_answer = 83;
  EXPECT_EQ(83, h.imageRealBlur(A, B, 1.0, &rect));
  EXPECT_EQ(83, h.setIntParameter("x", 1));
  EXPECT_EQ(83, h.tell(1));
  _tavImage* made = reinterpret_cast<_tavImage*>(0x99);
  g_imageAnswer = made;
  EXPECT_EQ(made, h.imageCreate4Image(A, &rect));
  // The fixture does not reset this global, so the test clears it to keep the made-up pointer from
  // later tests.
  g_imageAnswer = nullptr;
}

// The slot writes an int and the caller gets a bool. On answer 0 any non-zero int becomes true, so
// 5 gives true and 0 gives false. On answer 16 the caller's variable keeps its old value, whatever
// the slot wrote: true stays true although 0 was written.
TEST_F(HostInterface, GetBoolIsTrueExactlyWhenTheSlotSucceedsWithNonZero) {
  tavHostInterface h(&record);
  struct Case {
    int answer, written;
    bool before, after;
  } cases[] = {{0, 1, false, true}, {0, 5, false, true}, {0, 0, true, false}, {16, 1, false, false}, {16, 0, true, true}};
  for (const Case& c : cases) {
    g_answer = c.answer;
    g_boolWritten = c.written;
    bool value = c.before;
    EXPECT_EQ(c.answer, h.getBoolParameter("flag", &value));
    EXPECT_EQ(c.after, value) << "answer " << c.answer << " written " << c.written;
  }
}

TEST_F(HostInterface, CloseOfMinusOneNeverReachesTheHost) {
  tavHostInterface h(&record);
  // The recording host would have answered 7, so both the -1 and the empty log show that the
  // wrapper answered by itself.
  EXPECT_EQ(-1, h.close(-1));
  EXPECT_EQ("", g_log);
}

// Only the lowest 8 bits decide: 256 is 0x100 with a low byte of 0 and reads as false, 257 is
// 0x101 and reads as true, and -1 has a low byte of 0xFF and reads as true. An ordinary
// int-to-bool conversion would make 256 true.
TEST_F(HostInterface, FileAnswersAreReadAsBoolByTheirLowByte) {
  tavHostInterface h(&record);
  struct Case {
    int answer;
    bool result;
  } cases[] = {{0, false}, {1, true}, {256, false}, {257, true}, {-1, true}};
  for (const Case& c : cases) {
    g_answer = c.answer;
    EXPECT_EQ(c.result, h.getFreeSpace("/", nullptr)) << c.answer;
    EXPECT_EQ(c.result, h.getTempDirectory(nullptr, 0)) << c.answer;
  }
}

TEST_F(HostInterface, CopyWithoutPointCopiesToTheSamePosition) {
  tavHostInterface h(&record);
  // Static because the slot below is a lambda without captures, which can still use static
  // variables.
  static tavPoint seen;
  // A copy of the constant table, in which only the copy slot is replaced.
  tavImageSuite images = kImages;
  images.imageCopy = [](_tavImage*, _tavImage*, tavRect*, tavPoint* p, int m) {
    // Copies the point during the call, since the wrapper supplies it and it need not live on
    // after the call returns.
    seen = *p;
    return m;
  };
  // The wrapper was built before this change, so it has to find the suite through the record at
  // call time. The local table stays alive until the test ends.
  record.imageSuite = &images;
  // The replaced slot returns its last argument, so the 3 shows that the value after the rectangle
  // arrives there. The point must be the rectangle's corner, 3 and 4.
  EXPECT_EQ(3, h.imageCopy(A, B, &rect, 3));
  EXPECT_EQ(3, seen.x);
  EXPECT_EQ(4, seen.y);
}

TEST_F(HostInterface, AnEmptyRemoveSlotAnswers16) {
  tavHostInterface h(&record);
  // The slot is null in kParams, so the wrapper has to check it before calling. The 16 is its own
  // answer, since a recording slot would have given 7.
  EXPECT_EQ(16, h.removeParameter("x"));
}

}  // namespace
