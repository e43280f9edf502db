// tavhost end to end: the built host runs the built test plug-in over the sample photograph.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "standin/colour.h"
#include "standin/image_io.h"
#include "standin/state_file.h"
#include "NonRegularFiles.h"
#include "TestProcess.h"
#include "ToolkitComplaints.h"

namespace {

using namespace standin;

using tavtest::Coffee;
using tavtest::Env;
using tavtest::ReadText;
using Result = tavtest::ProcessResult;

std::string TestPlugin() { return Env("TAV_TEST_PLUGINS_DIR") + "/tavtestfilter.plugin"; }
std::string NoEntryPlugin() { return Env("TAV_TEST_PLUGINS_DIR") + "/tavnoentry.plugin"; }
std::string AssertPlugin() { return Env("TAV_TEST_PLUGINS_DIR") + "/tavassertfilter.plugin"; }

bool Exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// A Unix socket bound at path (its descriptor, for the caller to close; -1 if none): a file that
// cannot even be opened.
int BoundSocket(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return -1;
  std::memcpy(address.sun_path, path.data(), path.size());
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd >= 0 && bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return fd;
  if (fd >= 0) close(fd);
  return -1;
}

// Runs tavhost with the arguments; `unsetDisplay` and `path` change its environment only.
Result RunHost(const std::vector<std::string>& args, const std::string& dir, bool unsetDisplay = false,
               const char* path = nullptr) {
  std::vector<tavtest::EnvChange> env;
  if (unsetDisplay) env.emplace_back("DISPLAY", nullptr);
  if (path) env.emplace_back("PATH", path);
  const Result r = tavtest::RunHost(args, dir + "/stdout.txt", dir + "/stderr.txt", env);
  tavtest::ExpectNoToolkitComplaintWhereShown(args, r.err);
  return r;
}

class TavhostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/tavhost-e2eXXXXXX";
    dir = mkdtemp(tmpl);
  }
  void TearDown() override { std::system(("rm -rf '" + dir + "'").c_str()); }
  std::string P(const std::string& name) const { return dir + "/" + name; }
  // The test folder's files, sorted, one per line (the host's own stdout/stderr files left out).
  std::string Listing() const {
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
      while (const dirent* e = readdir(d)) {
        const std::string n = e->d_name;
        if (n != "." && n != ".." && n != "stdout.txt" && n != "stderr.txt" && n.find('.') != 0) names.push_back(n);
      }
      closedir(d);
    }
    std::sort(names.begin(), names.end());
    std::string out;
    for (const std::string& n : names) out += n + "\n";
    return out;
  }
  Result Run(std::vector<std::string> args) {
    args.insert(args.end(), {"--plugin", TestPlugin()});
    return RunHost(args, dir);
  }
  // Command lines refused before any work: exit 4, each one's line then one pointing at the usage on
  // standard error, nothing printed and nothing written.
  struct Refused {
    std::vector<std::string> args;
    std::string line;
  };
  void ExpectRefusedBeforeAnyWork(const std::vector<Refused>& cases) {
    const std::string before = Listing();
    for (const Refused& c : cases) {
      SCOPED_TRACE(c.line);
      const Result r = RunHost(c.args, dir);
      EXPECT_EQ(4, r.code) << r.err;
      // The line, then where the usage is: the command's part where a command it knows is named.
      const std::set<std::string> kCommands = {"about",      "run",     "repeat",  "play",         "dump-state",
                                               "dump-descriptor", "filters", "palette", "filter-server"};
      const bool named = !c.args.empty() && kCommands.count(c.args[0]);
      EXPECT_EQ(c.line + "\nTry 'tavhost " + (named ? c.args[0] + " " : "") + "--help'.\n", r.err);
      EXPECT_EQ("", r.out);
      EXPECT_EQ(before, Listing()) << "nothing written";
    }
  }
  std::string dir;
};

// Every colour plane inverted against the host's maximum; transparency untouched.
Image Inverted(Image image) {
  for (Plane& p : image.planes)
    for (int32_t y = 0; y < p.height(); ++y)
      for (int32_t x = 0; x < p.width(); ++x) p.Set(x, y, uint16_t(image.MaxValue() - p.At(x, y)));
  return image;
}

size_t CountDifferences(const Image& a, const Image& b) {
  if (a.width != b.width || a.height != b.height || a.planes.size() != b.planes.size() || a.bits != b.bits)
    return size_t(-1);
  size_t n = 0;
  for (size_t p = 0; p < a.planes.size(); ++p)
    for (int32_t y = 0; y < a.height; ++y)
      for (int32_t x = 0; x < a.width; ++x) n += a.planes[p].At(x, y) != b.planes[p].At(x, y);
  return n;
}

// ---- the expected pixels ----

struct InvertCase {
  const char* name;
  std::vector<std::string> options;
  int depth;
  bool grey;
};

const InvertCase kInvertCases[] = {
    {"Rgb8Planar", {"--param", "int:layout=5"}, 8, false},
    {"Rgb8Interleaved", {"--param", "int:layout=0", "--param", "int:tile=100"}, 8, false},
    {"Rgb8RowsPlanesColumnsPaddedMisaligned",
     {"--param", "int:layout=2", "--param", "int:tile=77", "--row-pad", "3", "--align-offset", "5"}, 8, false},
    {"Rgb8NoAlternateLayoutsZeroStrides",
     {"--param", "int:layout=5", "--no-alt-layouts", "--zero-plane-bytes", "--zero-column-bytes"}, 8, false},
    {"Rgb8SixteenBitRecordOnly", {"--no-big-doc", "--param", "int:tile=333"}, 8, false},
    {"Rgb16Planar", {"--depth", "16", "--param", "int:layout=5"}, 16, false},
    {"Rgb16InterleavedMisaligned", {"--depth", "16", "--param", "int:layout=0", "--param", "int:tile=99",
                                    "--align-offset", "1"}, 16, false},
    {"Grey8Planar", {"--mode", "grey", "--param", "int:tile=64"}, 8, true},
    {"Grey16RowsPlanesColumns", {"--mode", "grey", "--depth", "16", "--param", "int:layout=2"}, 16, true},
};

class InvertRun : public TavhostTest, public ::testing::WithParamInterface<InvertCase> {};

TEST_P(InvertRun, WritesTheExpectedPixels) {
  const InvertCase& c = GetParam();
  std::vector<std::string> args = {"run", Coffee(), P("out.png"), "--filter", "test::Invert"};
  args.insert(args.end(), c.options.begin(), c.options.end());
  const Result r = Run(args);
  ASSERT_EQ(0, r.code) << r.err;
  Image expected = ReadImageFile(Coffee()).layer;
  if (c.grey) expected = ConvertImage(expected, kPlColourGrey);
  if (c.depth == 16) expected = ConvertDepth(expected, 16);
  expected = Inverted(expected);
  const Image written = ReadImageFile(P("out.png")).layer;
  EXPECT_EQ(0u, CountDifferences(expected, written));
}

INSTANTIATE_TEST_SUITE_P(Layouts, InvertRun, ::testing::ValuesIn(kInvertCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TavhostTest, RatesPointSampleInEveryLayout) {
  for (const char* layout : {"int:layout=0", "int:layout=2", "int:layout=5"})
    for (const char* rate : {"int:rate=2", "int:rate=3"}) {
      const Result r = Run({"run", Coffee(), P("out.png"), "--filter", "test::Copy", "--param", layout, "--param",
                            rate, "--save-descriptor", P("d.txt")});
      ASSERT_EQ(0, r.code) << r.err;
      const std::string d = ReadText(P("d.txt"));
      EXPECT_NE(std::string::npos, d.find("\"int:out.rateMismatches=0\"")) << layout << " " << rate << "\n" << d;
    }
  EXPECT_EQ(0u, CountDifferences(ReadImageFile(Coffee()).layer, ReadImageFile(P("out.png")).layer));
}

// ---- cancel and errors of the plug-in ----

TEST_F(TavhostTest, AbortAfterKTilesRevertsWritesNothingAndExitsCancelled) {
  const Result r = Run({"run", Coffee(), P("out.png"), "--filter", "test::Invert", "--abort-after", "3", "--record",
                        P("rec.txt"), "--state", P("state")});
  EXPECT_EQ(2, r.code) << r.err;
  EXPECT_FALSE(Exists(P("out.png")));
  const std::string rec = ReadText(P("rec.txt"));
  size_t commits = 0;
  for (size_t at = rec.find("\ncommit "); at != std::string::npos; at = rec.find("\ncommit ", at + 1)) ++commits;
  EXPECT_EQ(3u, commits);
  EXPECT_NE(std::string::npos, rec.find("progress 3 of 20\nabort 3 true"));
  EXPECT_NE(std::string::npos, rec.find("revert after result -128"));
  EXPECT_EQ(std::string::npos, rec.find("call 5"));  // no Finish after a cancel
}

// A --param text is handed to the plug-in as written, a value past its control's range too; but a
// value that does not read as its tag's type, which the plug-in would drop for the one it holds, is
// refused before the run as a --set value is: exit 4, one line, nothing written.
TEST_F(TavhostTest, AParamValueIsReadAsASetValueIs) {
  const struct {
    std::string param;
    std::string line;  // all of standard error; "" when it runs
  } kCases[] = {
      {"pt:lup3::Vignette.positionPicker=80,50,3",
       "tavhost: --param pt:lup3::Vignette.positionPicker=80,50,3: lup3::Vignette.positionPicker takes pt (two whole "
       "numbers x,y such as 250,160), not \"80,50,3\"\n"},
      {"int:tile=2x", "tavhost: --param int:tile=2x: tile takes int (a whole number from -2147483648 to 2147483647), "
                      "not \"2x\"\n"},
      {"int:tile=4294967296", "tavhost: --param int:tile=4294967296: tile takes int (a whole number from -2147483648 "
                              "to 2147483647), not \"4294967296\"\n"},
      {"dbl:amount=nan", "tavhost: --param dbl:amount=nan: amount takes dbl (a finite number such as 0.5 or -2e3), "
                         "not \"nan\"\n"},
      {"bool:on=maybe", "tavhost: --param bool:on=maybe: on takes bool (true, false, yes, no, 1 or 0), not "
                        "\"maybe\"\n"},
      {"point:centre=1,2", "tavhost: --param point:centre=1,2: unknown type tag \"point\" (int, bool, dbl, str, pt, "
                           "sz, rect, col, cp, colx)\n"},
      {"lup3::Vignette.popup=3", "tavhost: --param lup3::Vignette.popup=3: unknown type tag \"lup3\" (int, bool, "
                                 "dbl, str, pt, sz, rect, col, cp, colx)\n"},
      {"int:tile= 5", "tavhost: --param int:tile= 5: tile takes int (a whole number from -2147483648 to 2147483647), "
                      "not \" 5\"\n"},
      {"sz:size=640", "tavhost: --param sz:size=640: size takes sz (two whole numbers width,height such as 640,480), "
                      "not \"640\"\n"},
      {"rect:area=1,2,3", "tavhost: --param rect:area=1,2,3: area takes rect (four whole numbers left,top,width,height "
                          "such as 10,20,300,200), not \"1,2,3\"\n"},
      {"col:tint=255,128", "tavhost: --param col:tint=255,128: tint takes col (three whole numbers red,green,blue such "
                           "as 255,128,0), not \"255,128\"\n"},
      {"colx:tint=255,0,0,RGB,1", "tavhost: --param colx:tint=255,0,0,RGB,1: tint takes colx (red,green,blue of its "
                                  "preview, then RGB, CMYK, Gray or LAB and that many components, such as "
                                  "255,0,0,RGB,65535,0,0), not \"255,0,0,RGB,1\"\n"},
      {"cp:point=0", "tavhost: --param cp:point=0: point takes cp (whole numbers index,(x,y),size,maxSize,n(v1,...,vn),"
                     "model,(p0,p1,p2),(c0,c1,c2,c3) with n values, such as 0,(250,160),10,100,0,0,(255,0,0),"
                     "(65535,0,0,0)), not \"0\"\n"},
      {"int:tile=200", ""},
      {"pt:centre=(80,50)", ""},
      {"dbl:amount=-2e3", ""},
      {"bool:on=yes", ""},
      {"str:note=any text, even 1,2", ""},
      {"sz:size=640,480", ""},
      {"rect:area=10,20,300,200", ""},
      {"col:tint=255,128,0", ""},
      {"colx:tint=255,0,0,RGB,65535,0,0", ""},
      {"cp:point=0,(250,160),10,100,0,0,(255,0,0),(65535,0,0,0)", ""},
      // The plug-in reads a text's name and value as UTF-8 and drops one that does not read back as
      // written (a long form, a lone byte, a code point past U+10FFFF).
      {"str:label=a\xc0\x80" "b", "tavhost: --param str:label=a\\xC0\\x80b: label takes str (any UTF-8 text), not "
                                 "\"a\\xC0\\x80b\"\n"},
      {"str:label=\xff", "tavhost: --param str:label=\\xFF: label takes str (any UTF-8 text), not \"\\xFF\"\n"},
      {"str:label=a\xf4\x90\x80\x80" "b", "tavhost: --param str:label=a\\xF4\\x90\\x80\\x80b: label takes str (any "
                                         "UTF-8 text), not \"a\\xF4\\x90\\x80\\x80b\"\n"},
      {"int:\xff=3", "tavhost: --param int:\\xFF=3: the name \"\\xFF\" is not UTF-8 text, which the plug-in drops\n"},
      {"str:label=caf\xc3\xa9 \xf0\x9f\x93\xb7", ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.param);
    const Result r = Run({"run", Coffee(), P("out.png"), "--filter", "test::Invert", "--param", c.param, "--state",
                          P("state")});
    EXPECT_EQ(c.line.empty() ? 0 : 4, r.code) << r.err;
    EXPECT_EQ(c.line, r.err);
    EXPECT_EQ(c.line.empty(), Exists(P("out.png")));
    EXPECT_EQ(c.line.empty(), Exists(P("state")));
    std::remove(P("out.png").c_str());
    std::remove(P("state").c_str());
  }
  // A text that is no TAG:NAME=VALUE at all is a usage error.
  const Result r = Run({"run", Coffee(), P("out.png"), "--filter", "test::Invert", "--param", "int:tile"});
  EXPECT_EQ(4, r.code);
  EXPECT_EQ("tavhost: --param takes TAG:NAME=VALUE, not \"int:tile\"\nTry 'tavhost run --help'.\n", r.err);
  EXPECT_FALSE(Exists(P("out.png")));
}

TEST_F(TavhostTest, EntryErrorsGiveTheirExitCodes) {
  const struct {
    std::vector<std::string> options;
    int code;
  } kCases[] = {
      {{"--fail-advance-at", "2"}, 2},              // the plug-in turns a failed request into a cancel
      {{"--param", "int:startResult=-30100"}, 3},
      {{"--param", "int:startResult=-1"}, 3},
  };
  for (const auto& c : kCases) {
    std::vector<std::string> args = {"run", Coffee(), P("out.png"), "--filter", "test::Invert"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const Result r = Run(args);
    EXPECT_EQ(c.code, r.code) << c.options[1] << ": " << r.err;
    EXPECT_FALSE(Exists(P("out.png")));
  }
}

// An option a command would take and drop (a file it never writes, a value that reaches nothing, the
// first of two values) is refused before any work, as is a command that lacks what it needs or is
// none the host knows: exit 4, one line naming the command or the option, then one pointing at the
// usage of the command named (all of it where none is), the file not made.
TEST_F(TavhostTest, AnOptionTheCommandCannotHonourIsRefused) {
  ASSERT_EQ(0, Run({"run", Coffee(), P("in.png"), "--filter", "test::Copy", "--state", P("state"), "--save-descriptor",
                    P("d.txt")})
                   .code);
  std::ofstream(P("events.txt")) << "palette state\n";
  const std::vector<std::string> palette = {"palette", Coffee(), "--headless", "--fake-filter", "5104", "--events",
                                            P("events.txt"), "--plugins", Env("TAV_PLUGINS_DIR")};
  auto with = [](std::vector<std::string> args, std::initializer_list<std::string> more) {
    args.insert(args.end(), more);
    return args;
  };
  std::vector<Refused> cases = {
      {{"about", "--plugin", TestPlugin(), "--answer", "default", "--save-descriptor", P("F")},
       "tavhost: about does not take --save-descriptor"},
      {with(palette, {"--save-descriptor", P("F")}), "tavhost: palette does not take --save-descriptor"},
      {with(palette, {"--screenshot", P("F")}), "tavhost: palette does not take --screenshot"},
      {with(palette, {"--exif", P("in.png")}), "tavhost: palette does not take --exif"},
      {{"about", "--plugin", TestPlugin(), "--answer", "default", "--state", P("F")},
       "tavhost: about does not take --state"},
      {{"repeat", Coffee(), P("F"), "--plugin", TestPlugin(), "--state", P("state"), "--filter", "test::Invert"},
       "tavhost: repeat does not take --filter"},
      {{"play", Coffee(), P("F"), "--plugin", TestPlugin(), "--descriptor", P("d.txt"), "--set", "tile=3"},
       "tavhost: play does not take --set"},
      {{"dump-state", P("state"), "--record", P("F")}, "tavhost: dump-state does not take --record"},
      {{"dump-descriptor", P("d.txt"), "--plugin", TestPlugin()}, "tavhost: dump-descriptor does not take --plugin"},
      {{"run", Coffee(), P("F"), "--plugin", TestPlugin(), "--filter", "test::Copy", "--save", P("G")},
       "tavhost: run does not take --save"},
      // A host without scripting hands the plug-in no descriptor and gets none back.
      {{"run", Coffee(), P("F"), "--plugin", TestPlugin(), "--filter", "test::Copy", "--no-scripting",
        "--save-descriptor", P("G")},
       "tavhost: --save-descriptor cannot be honoured with --no-scripting: a host without scripting gets no "
       "descriptor back from the plug-in"},
      {{"run", Coffee(), P("F"), "--plugin", TestPlugin(), "--filter", "test::Copy", "--no-scripting", "--set",
        "tile=3"},
       "tavhost: --set cannot be honoured with --no-scripting: a host without scripting hands the plug-in no "
       "descriptor"},
      // A second value would drop the first; a PNG's coding has no TIFF to go to.
      {{"run", Coffee(), P("o.png"), "--plugin", TestPlugin(), "--filter", "test::Copy", "--record", P("F"),
        "--record", P("G")},
       "tavhost: --record is given twice; it takes one value"},
      {{"run", Coffee(), P("o.tif"), "--plugin", TestPlugin(), "--filter", "test::Copy", "--smallest-png"},
       "tavhost: --smallest-png is for a PNG image, and " + P("o.tif") + " is not one"},
      {with(palette, {"--timings"}), "tavhost: palette does not take --timings"},
      {{"filter-server", "--fd", "3", "--plugin", TestPlugin(), "--record", P("F")},
       "tavhost: filter-server does not take --record"},
      {{"help", "--plugin", TestPlugin()}, "tavhost: help takes one command name"},
      {{"help", "--plugin"}, "tavhost: help does not take --plugin"},
      {{"help", "frobnicate"}, "tavhost: unknown command \"frobnicate\""},
      // A listing's usual name is pointed to the command that lists.
      {{"help", "list"}, "tavhost: unknown command \"list\"; tavhost filters lists the filters the plug-in offers"},
      {{"list"}, "tavhost: unknown command \"list\"; tavhost filters lists the filters the plug-in offers"},
      {{"run", Coffee(), P("F"), "--plugin", TestPlugin(), "--filter", "test::Copy", "--no-scripting", "--param",
        "int:tile=3"},
       "tavhost: --param cannot be honoured with --no-scripting: a host without scripting hands the plug-in no "
       "descriptor"},
      {{"run", Coffee(), P("F"), "--plugin", TestPlugin(), "--filter", "test::Copy", "--defaults", "--state",
        P("state")},
       "tavhost: --defaults and --state exclude each other"},
      // What a command needs, missing; and no command it knows.
      {{"run", Coffee(), P("F"), "--plugin", TestPlugin()}, "tavhost: run needs --filter ID"},
      {{"repeat", Coffee(), P("F"), "--plugin", TestPlugin()}, "tavhost: repeat needs --state FILE"},
      {{"play", Coffee(), P("F"), "--plugin", TestPlugin()}, "tavhost: play needs --descriptor FILE"},
      {{"filter-server", "--plugin", TestPlugin()}, "tavhost: filter-server needs --fd N and --plugin BUNDLE"},
      {{"run", Coffee(), "--plugin", TestPlugin(), "--filter", "test::Copy"}, "tavhost: run takes IN and OUT"},
      {{"about", Coffee(), "--plugin", TestPlugin()}, "tavhost: about takes no files"},
      {{"dump-state", P("state"), P("state")}, "tavhost: dump-state takes one state file"},
      {{"palette", "--headless"}, "tavhost: palette takes IN"},
      {{"run", Coffee(), P("F"), "--plugin", TestPlugin(), "--filter", "test::Copy", "--record"},
       "tavhost: --record needs a value"},
      {{"frobnicate", P("F")}, "tavhost: unknown command \"frobnicate\""},
      // One parameter given twice would reach the plug-in as two texts, one of them dropped.
      {{"run", Coffee(), P("F"), "--plugin", TestPlugin(), "--filter", "test::Copy", "--set", "tile=3", "--set",
        "tile=94"},
       "tavhost: test::Copy.tile is given twice (--set tile=3 and --set tile=94); give each parameter once"},
      {{"run", Coffee(), P("F"), "--plugin", TestPlugin(), "--filter", "test::Copy", "--set", "int:tile=3", "--param",
        "int:test::Copy.tile=94"},
       "tavhost: test::Copy.tile is given twice (--set int:tile=3 and --param int:test::Copy.tile=94); give each "
       "parameter once"},
      {{"run", Coffee(), P("F"), "--plugin", TestPlugin(), "--filter", "test::Copy", "--param", "int:tile=3", "--param",
        "dbl:tile=4"},
       "tavhost: tile is given twice (--param int:tile=3 and --param dbl:tile=4); give each parameter once"},
      {{"run", Coffee(), P("F"), "--plugin", TestPlugin(), "--filter", "test::Copy", "--param",
        "str:SelectedFilter=test::Invert"},
       "tavhost: SelectedFilter is given twice (--filter test::Copy and --param str:SelectedFilter=test::Invert); "
       "give each parameter once"},
      // No command named: the whole usage is where to look.
      {{"--bogus"}, "tavhost: unknown option --bogus"},
      {{"-v"}, "tavhost: unknown option -v"},
      {{"--plugins", P("F"), "filters"}, "tavhost: no command given before --plugins"},
      {{"--", "filters"}, "tavhost: no command given before --"},
      {{"frobnicate", "--plugins", P("F")}, "tavhost: unknown command \"frobnicate\""},
      {{}, "tavhost: no command given"},
      {{"run", Coffee(), P("F"), "--plugin", TestPlugin(), "--filter", "test::Copy", "--bogus"},
       "tavhost: unknown option --bogus"},
      {{"filters", "--plugin", TestPlugin(), "--record", P("F")}, "tavhost: filters does not take --record"},
      {{"filters", P("F"), "--plugin", TestPlugin()}, "tavhost: filters takes no files"},
      // The bundle named would leave the folder unread.
      {{"filters", "--plugins", Env("TAV_PLUGINS_DIR"), "--plugin", TestPlugin()},
       "tavhost: --plugins and --plugin exclude each other (--plugin names the filter plug-in's bundle, --plugins "
       "the folder it is otherwise taken from)"},
      {{"run", Coffee(), P("F"), "--plugin", TestPlugin(), "--filter", "test::Copy", "--plugins", Env("TAV_PLUGINS_DIR")},
       "tavhost: --plugins and --plugin exclude each other (--plugin names the filter plug-in's bundle, --plugins "
       "the folder it is otherwise taken from)"},
      {{"run", Coffee(), P("F.png"), "--plugin", TestPlugin(), "--filter", "test::Copy", "--set", "tile"},
       "tavhost: --set takes [tag:]NAME=VALUE, not \"tile\""},
      // What one descriptor holds.
      {{"run", Coffee(), P("F.png"), "--plugin", TestPlugin(), "--filter", "test::Copy", "--param",
        "str:tile=" + std::string(250, 'x')},
       "tavhost: parameter text longer than 253 bytes: \"str:tile=" + std::string(250, 'x') + "\""},
  };
  {
    std::vector<std::string> many = {"run", Coffee(), P("F.png"), "--plugin", TestPlugin(), "--filter", "test::Copy"};
    for (int i = 0; i < 1000; ++i) many.insert(many.end(), {"--param", "int:p" + std::to_string(i) + "=1"});
    cases.push_back({many, "tavhost: at most 1000 parameter texts fit one descriptor"});
  }
  // Every option that takes one value, given twice (the first value one it takes).
  const std::pair<const char*, std::string> kSingleValued[] = {
      {"--plugins", Env("TAV_PLUGINS_DIR")}, {"--plugin", TestPlugin()}, {"--record", P("F")},
      {"--exif", P("in.png")}, {"--save-descriptor", P("F")}, {"--state", P("state")}, {"--descriptor", P("d.txt")},
      {"--selection", P("in.png")}, {"--filter", "test::Copy"}, {"--screenshot", P("F")}, {"--mode", "rgb"},
      {"--depth", "8"}, {"--tile-size", "64"}, {"--host-sig", "abcd"}, {"--abort-after", "1"},
      {"--fail-advance-at", "1"}, {"--align-offset", "0"}, {"--row-pad", "0"}, {"--host-version", "1"},
      {"--colour-maths", "plain"}, {"--max-megapixels", "1"}, {"--fake-filter", "5104"}, {"--save", P("F")},
      {"--events", P("events.txt")}, {"--host-limits", "full"}, {"--filter-event", "lup3"}, {"--fd", "3"}};
  for (const auto& [option, value] : kSingleValued)
    cases.push_back({{"run", Coffee(), P("F"), "--plugin", TestPlugin(), "--filter", "test::Copy", option, value,
                      option, value},
                     "tavhost: " + std::string(option) + " is given twice; it takes one value"});
  ExpectRefusedBeforeAnyWork(cases);
  // A PNG named in capitals, or in mixed case, is a PNG: --smallest-png is taken for it.
  for (const char* name : {"OUT.PNG", "out.Png"}) {
    SCOPED_TRACE(name);
    const Result r = RunHost({"run", Coffee(), P(name), "--plugin", TestPlugin(), "--filter", "test::Copy",
                              "--smallest-png"},
                             dir);
    EXPECT_EQ(0, r.code) << r.err;
    EXPECT_EQ(0u, ReadText(P(name)).find("\x89PNG")) << "no PNG was written";
  }
  // Names the plug-in tells apart are no parameter given twice: another case, and a --param's bare
  // name beside a --set of the same word (which names the filter's own parameter).
  const Result distinct = RunHost({"run", Coffee(), P("distinct.png"), "--plugin", TestPlugin(), "--filter",
                                   "test::Copy", "--param", "int:tile=100", "--param", "int:Tile=3", "--param",
                                   "int:test::Copy.tile=5", "--state", P("distinct.state")},
                                  dir);
  ASSERT_EQ(0, distinct.code) << distinct.err;
  const Result dumped = RunHost({"dump-state", P("distinct.state")}, dir);
  for (const char* held : {"\"tile\" int registered 100\n", "\"Tile\" int registered 3\n",
                           "\"test::Copy.tile\" int registered 5\n"})
    EXPECT_NE(std::string::npos, dumped.out.find(held)) << held << "\n" << dumped.out;
}

// A value an option does not take (a number out of its range, a word it does not know, an answer of
// no form, an empty file name) is refused before any work: exit 4, one line naming the option and
// what it takes, then one pointing at the usage, nothing made.
TEST_F(TavhostTest, AValueAnOptionDoesNotTakeIsRefused) {
  const std::vector<std::string> run = {"run", Coffee(), P("o.png"), "--plugin", TestPlugin(), "--filter",
                                        "test::Copy"};
  const std::vector<std::string> palette = {"palette", Coffee(), "--headless", "--plugins", Env("TAV_PLUGINS_DIR")};
  auto with = [](std::vector<std::string> args, std::initializer_list<std::string> more) {
    args.insert(args.end(), more);
    return args;
  };
  const std::string answerForms =
      "default, button:NAME, key:NAME, click:NAME@XxY or drag:NAME@XxY-XxY (several joined by commas)";
  ExpectRefusedBeforeAnyWork({
      {with(run, {"--answer", "bogus"}), "tavhost: --answer takes " + answerForms + ", not \"bogus\""},
      {with(run, {"--answer", "default,click:Bar"}),
       "tavhost: --answer takes " + answerForms + ", not \"default,click:Bar\""},
      {with(run, {"--answer", "drag:Bar@1x2"}), "tavhost: --answer takes " + answerForms + ", not \"drag:Bar@1x2\""},
      {with(run, {"--answer", "click:OK@10"}), "tavhost: --answer takes " + answerForms + ", not \"click:OK@10\""},
      {with(run, {"--answer", "drag:Bar@1x2-3"}), "tavhost: --answer takes " + answerForms + ", not \"drag:Bar@1x2-3\""},
      // A step that names no window: a click or drag anywhere would name nothing.
      {with(run, {"--answer", "click:@1x2"}), "tavhost: --answer takes " + answerForms + ", not \"click:@1x2\""},
      {with(run, {"--answer", "default,drag:@1x2-3x4"}),
       "tavhost: --answer takes " + answerForms + ", not \"default,drag:@1x2-3x4\""},
      // A key no dialog takes would be said only once the dialog is up.
      {with(run, {"--answer", "default,key:Bogus"}),
       "tavhost: --answer takes a key named Return, Enter, Escape, Tab or Space, or one character, not \"Bogus\" (in "
       "\"default,key:Bogus\")"},
      {with(palette, {"--answer", "key:ok"}),
       "tavhost: --answer takes a key named Return, Enter, Escape, Tab or Space, or one character, not \"ok\" (in "
       "\"key:ok\")"},
      {with(run, {"--mode", "hsv"}), "tavhost: --mode takes rgb, grey, cmyk or lab, not \"hsv\""},
      {with(run, {"--depth", "12"}), "tavhost: --depth takes 8 or 16, not \"12\""},
      {with(run, {"--tile-size", "0"}), "tavhost: --tile-size takes a whole number from 1 to 32767, not \"0\""},
      {with(run, {"--abort-after", "x"}),
       "tavhost: --abort-after takes a whole number from 1 to 1073741824, not \"x\""},
      {with(run, {"--fail-advance-at", "0"}),
       "tavhost: --fail-advance-at takes a whole number from 1 to 1073741824, not \"0\""},
      {with(run, {"--align-offset", "16"}), "tavhost: --align-offset takes a whole number from 0 to 15, not \"16\""},
      {with(run, {"--row-pad", "-1"}), "tavhost: --row-pad takes a whole number from 0 to 4096, not \"-1\""},
      {with(run, {"--host-version", "40000"}),
       "tavhost: --host-version takes a whole number from 0 to 32767, not \"40000\""},
      {with(run, {"--max-megapixels", "0"}),
       "tavhost: --max-megapixels takes a whole number from 1 to 1000000, not \"0\""},
      {with(run, {"--host-sig", "abc"}), "tavhost: --host-sig takes four characters"},
      {with(run, {"--colour-maths", "fancy"}), "tavhost: --colour-maths takes plain or standard"},
      {with(run, {"--pick-colour", "1,2"}), "tavhost: --pick-colour takes R,G,B or cancel"},
      {with(run, {"--pick-colour", "1,2,256"}), "tavhost: --pick-colour takes a whole number from 0 to 255, not \"256\""},
      {with(run, {"--screenshot", ""}), "tavhost: --screenshot needs a file name"},
      {with(run, {"--record", ""}), "tavhost: --record needs a file name"},
      {with(run, {"--state", ""}), "tavhost: --state needs a file name"},
      {with(run, {"--save-descriptor", ""}), "tavhost: --save-descriptor needs a file name"},
      {with(run, {"--exif", ""}), "tavhost: --exif needs a file name"},
      {with(run, {"--selection", ""}), "tavhost: --selection needs a file name"},
      {with(run, {"--plugins", ""}), "tavhost: --plugins needs a file name"},
      {{"about", "--plugin", ""}, "tavhost: --plugin needs a file name"},
      {{"filters", "--plugin", ""}, "tavhost: --plugin needs a file name"},
      {{"play", Coffee(), P("o.png"), "--plugin", TestPlugin(), "--descriptor", ""},
       "tavhost: --descriptor needs a file name"},
      {with(palette, {"--events", ""}), "tavhost: --events needs a file name"},
      {{"filter-server", "--fd", "x", "--plugin", TestPlugin()},
       "tavhost: --fd takes a whole number from 0 to 1048576, not \"x\""},
      {with(palette, {"--save", ""}), "tavhost: --save needs a file name"},
      {with(palette, {"--fake-filter", "x"}), "tavhost: --fake-filter takes dRes replies such as 5104 or 5102,5104"},
      {with(palette, {"--host-limits", "x"}), "tavhost: --host-limits takes full, limited, version:N or fail"},
      {with(palette, {"--filter-event", "abc"}), "tavhost: --filter-event takes a four-character code such as lup3"},
      // An empty value is none: taken, it would stand for the option not given, or be said later as
      // something else.
      {with(palette, {"--fake-filter", ""}), "tavhost: --fake-filter needs a value, not an empty one"},
      {with(palette, {"--filter-event", ""}), "tavhost: --filter-event needs a value, not an empty one"},
      {with(palette, {"--host-limits", ""}), "tavhost: --host-limits needs a value, not an empty one"},
      {{"run", Coffee(), P("o.png"), "--plugin", TestPlugin(), "--filter", ""},
       "tavhost: --filter needs a value, not an empty one"},
      {with(run, {"--host-sig", ""}), "tavhost: --host-sig needs a value, not an empty one"},
      // Those that may be given several times too.
      {with(run, {"--answer", ""}), "tavhost: --answer needs a value, not an empty one"},
      {with(run, {"--param", ""}), "tavhost: --param needs a value, not an empty one"},
  });
}

// --help prints the usage, exit 0: all of it on its own (or as help, -h), a command's part after the
// command, wherever among its words; the part names the command's options and no other command.
TEST_F(TavhostTest, HelpPrintsTheUsageOfTheCommandNamed) {
  const struct {
    std::vector<std::string> args;
    std::vector<std::string> shown, notShown;
  } kCases[] = {
      {{"--help"}, {"  run IN OUT", "  palette IN", "  filters [", "exit codes:", "--max-megapixels"}, {}},
      {{"help"}, {"  run IN OUT", "  palette IN"}, {}},
      {{"-h"}, {"  about [", "  dump-state FILE"}, {}},
      {{"run", "--help"}, {"  run IN OUT", "--set [tag:]NAME=VALUE", "host knobs:", "exit codes:"}, {"palette IN", "  repeat"}},
      {{"run", Coffee(), P("o.png"), "--filter", "test::Copy", "--help"}, {"  run IN OUT"}, {"palette IN"}},
      {{"run", "--help", Coffee(), P("o.png"), "--filter", "test::Copy"}, {"  run IN OUT"}, {"palette IN"}},
      {{"about", "--help"}, {"  about [--record FILE]", "dialogs:", "exit codes:", "output files:"}, {"  run IN OUT"}},
      {{"repeat", "--help"}, {"  repeat IN OUT --state FILE", "host knobs:"}, {"  run IN OUT", "  play IN OUT"}},
      {{"play", "--help"}, {"  play IN OUT --descriptor FILE", "dialogs:"}, {"  run IN OUT", "  repeat IN OUT"}},
      {{"dump-descriptor", "--help"}, {"  dump-descriptor FILE", "exit codes:"}, {"  run IN OUT", "host knobs:"}},
      {{"palette", "--help"}, {"  palette IN", "--max-megapixels N", "SECTION FILTER (indexes from 0", "exit codes:"},
       {"  run IN OUT", "host knobs:"}},
      {{"filters", "--help"}, {"  filters [--plugins DIR", "exit codes:"}, {"  run IN OUT", "palette IN"}},
      {{"help", "dump-state"}, {"  dump-state FILE"}, {"  run IN OUT"}},
      // -h is --help for every command, wherever among its words.
      {{"about", "-h"}, {"  about [--record FILE]"}, {"  run IN OUT"}},
      {{"run", Coffee(), P("o.png"), "-h", "--filter", "test::Copy"}, {"  run IN OUT"}, {"palette IN"}},
      {{"palette", Coffee(), "-h"}, {"  palette IN"}, {"  run IN OUT"}},
      // Help on help is all of it; the palette's filter process has its part too.
      {{"help", "help"}, {"  help [COMMAND]", "  run IN OUT", "  palette IN", "  filter-server --fd N"}, {}},
      {{"help", "-h"}, {"  help [COMMAND]", "  run IN OUT", "  palette IN", "exit codes:"}, {}},
      {{"help", "--help"}, {"  help [COMMAND]", "  run IN OUT", "  palette IN", "exit codes:"}, {}},
      {{"help", "filter-server"}, {"  filter-server --fd N --plugin BUNDLE"}, {"  run IN OUT"}},
      {{"--help", "filter-server"}, {"  filter-server --fd N --plugin BUNDLE"}, {"  run IN OUT"}},
      {{"filter-server", "--help"}, {"  filter-server --fd N --plugin BUNDLE"}, {"  run IN OUT"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.args[0] + " " + c.args.back());
    const Result r = RunHost(c.args, dir);
    EXPECT_EQ(0, r.code) << r.err;
    EXPECT_EQ("", r.err);
    EXPECT_EQ(0u, r.out.find("usage: tavhost COMMAND ...\n")) << r.out;
    for (const std::string& text : c.shown) EXPECT_NE(std::string::npos, r.out.find(text)) << text << "\n" << r.out;
    for (const std::string& text : c.notShown) EXPECT_EQ(std::string::npos, r.out.find(text)) << text << "\n" << r.out;
  }
  EXPECT_EQ("", Listing()) << "nothing written";
}

// `--` ends the options: the words after it are files whatever they begin with (an output named
// --out.png, images named -h and --help), and --help or -h after it asks for nothing.
TEST_F(TavhostTest, TwoDashesEndTheOptions) {
  for (const char* in : {"-h", "--help"}) std::filesystem::copy_file(Coffee(), P(in));
  const struct {
    std::string in, out;
  } kCases[] = {{Coffee(), "--out.png"}, {"-h", "h.png"}, {"--help", "help.png"}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.in + " " + c.out);
    const Result r = tavtest::RunProgram(
        Env("TAVHOST"), {"run", "--plugin", TestPlugin(), "--filter", "test::Copy", "--", c.in, c.out},
        P("stdout.txt"), P("stderr.txt"), {}, 0, [this] {
          if (chdir(dir.c_str()) != 0) _exit(125);
        });
    EXPECT_EQ(0, r.code) << r.err;
    EXPECT_EQ("", r.out);
    EXPECT_EQ(0u, ReadText(P(c.out)).find("\x89PNG")) << "no image was written";
  }
}

// --screenshot of a run, repeat or play that shows no window (no dialog, no warning): the run
// writes its image, exit 0, and says in one line that the picture was not written.
TEST_F(TavhostTest, AScreenshotOfARunThatShowsNoWindowIsSaid) {
  ASSERT_EQ(0, Run({"run", Coffee(), P("in.png"), "--filter", "test::Copy", "--state", P("state"), "--save-descriptor",
                    P("d.txt")})
                   .code);
  const std::vector<std::string> kCommands[] = {
      {"run", Coffee(), P("out.png"), "--filter", "test::Invert"},
      {"repeat", Coffee(), P("out.png"), "--state", P("state")},
      {"play", Coffee(), P("out.png"), "--descriptor", P("d.txt")},
  };
  for (const std::vector<std::string>& command : kCommands) {
    SCOPED_TRACE(command[0]);
    std::vector<std::string> args = command;
    args.insert(args.end(), {"--screenshot", P("S.png")});
    const Result r = Run(args);
    EXPECT_EQ(0, r.code) << r.err;
    EXPECT_EQ("tavhost: the plug-in showed no window, so --screenshot had nothing to picture and " + P("S.png") +
                  " was not written\n",
              r.err);
    EXPECT_TRUE(Exists(P("out.png")));
    EXPECT_FALSE(Exists(P("S.png")));
    ::unlink(P("out.png").c_str());
  }
}

// ---- descriptors and state ----

TEST_F(TavhostTest, DumpsDecodeWhatARunWrote) {
  ASSERT_EQ(0, Run({"run", Coffee(), P("out.png"), "--filter", "test::Invert", "--param", "int:tile=200", "--set", "tile=200", "--state",
                    P("state"), "--save-descriptor", P("d.txt")})
                   .code);
  const Result d = RunHost({"dump-descriptor", P("d.txt")}, dir);
  ASSERT_EQ(0, d.code) << d.err;
  EXPECT_EQ(ReadText(P("d.txt")), d.out);
  EXPECT_EQ(0u, d.out.find("'dRes' intg 5104\n'p000' TEXT \"str:SelectedFilter=test::Invert\"\n")) << d.out;
  EXPECT_NE(std::string::npos, d.out.find("\"int:out.tiles=6\"")) << d.out;
  EXPECT_NE(std::string::npos, d.out.find("\"int:test::Invert.tile=200\"")) << d.out;
  const Result s = RunHost({"dump-state", P("state")}, dir);
  ASSERT_EQ(0, s.code) << s.err;
  EXPECT_NE(std::string::npos, s.out.find("run block: 00000000ec130000\n")) << s.out;  // run code 5100
  EXPECT_NE(std::string::npos, s.out.find("\"SelectedFilter\" str registered \"test::Invert\"\n")) << s.out;
  EXPECT_NE(std::string::npos, s.out.find("\"out.title\" str registered \"coffee.png\"\n")) << s.out;
}

TEST_F(TavhostTest, ADescriptorWrittenByOneProcessIsReadIdenticallyByAnother) {
  ASSERT_EQ(0, Run({"run", Coffee(), P("a.png"), "--filter", "test::Invert", "--param", "int:layout=2",
                    "--save-descriptor", P("d1.txt")})
                   .code);
  const Result play = Run({"play", Coffee(), P("b.png"), "--descriptor", P("d1.txt"), "--save-descriptor",
                           P("d2.txt"), "--record", P("rec.txt")});
  ASSERT_EQ(0, play.code) << play.err;
  EXPECT_EQ(ReadText(P("d1.txt")), ReadText(P("d2.txt")));
  // The played descriptor reached the plug-in as written.
  std::string oneLine = ReadText(P("d1.txt"));
  oneLine.pop_back();
  for (char& ch : oneLine)
    if (ch == '\n') ch = '|';
  EXPECT_NE(std::string::npos, ReadText(P("rec.txt")).find("descriptor-in " + oneLine + "\n"));
  EXPECT_EQ(0u, CountDifferences(ReadImageFile(P("a.png")).layer, ReadImageFile(P("b.png")).layer));
}

TEST_F(TavhostTest, RepeatUsesTheStoredSettings) {
  ASSERT_EQ(0, Run({"run", Coffee(), P("a.png"), "--filter", "test::Copy", "--state", P("state")}).code);
  const Result r = Run({"repeat", P("a.png"), P("b.png"), "--state", P("state"), "--record", P("rec.txt"),
                        "--save-descriptor", P("d.txt")});
  ASSERT_EQ(0, r.code) << r.err;
  EXPECT_EQ(0u, ReadText(P("rec.txt")).find("call 2\n"));  // no Parameters, no descriptor handed in
  EXPECT_NE(std::string::npos, ReadText(P("d.txt")).find("str:SelectedFilter=test::Copy"));
  EXPECT_EQ(0u, CountDifferences(ReadImageFile(Coffee()).layer, ReadImageFile(P("b.png")).layer));
}

// ---- host services ----

// The picker's answers are queued in their order: the first is the one the plug-in's one choice gets.
TEST_F(TavhostTest, PropertiesAndColourServicesReachThePlugin) {
  ASSERT_EQ(0, Run({"run", Coffee(), P("out.png"), "--filter", "test::Copy", "--param", "int:choose=1",
                    "--pick-colour", "1,2,3", "--pick-colour", "4,5,6", "--host-version", "12", "--param", "int:display=1", "--save-descriptor",
                    P("d.txt"), "--record", P("rec.txt")})
                   .code);
  const std::string d = ReadText(P("d.txt"));
  for (const char* want : {"\"int:out.vers=12\"", "\"str:out.title=coffee.png\"", "\"int:out.exifBytes=-1\"",
                           "\"str:out.convert=110,0,0,0\"", "\"str:out.chosen=1,2,3,0\"", "\"int:out.watch=1\""})
    EXPECT_NE(std::string::npos, d.find(want)) << want << "\n" << d;
  const std::string rec = ReadText(P("rec.txt"));
  EXPECT_NE(std::string::npos, rec.find("display bounds (0,0,2,4) src (0,0,2,4) rowBytes 12 dst (5,7) context (0,0,2,4)"));
  EXPECT_NE(std::string::npos, rec.find("property set '8BIM' 'wtch' 0 1 -> 0\nproperty set '8BIM' 'wtch' 0 0 -> 0"));

  std::ofstream(P("exif.bin")) << "MM\0*exif";
  ASSERT_EQ(0, Run({"run", Coffee(), P("out.png"), "--filter", "test::Copy", "--no-colour-services", "--exif",
                    P("exif.bin"), "--save-descriptor", P("d2.txt")})
                   .code);
  const std::string d2 = ReadText(P("d2.txt"));
  EXPECT_NE(std::string::npos, d2.find("\"str:out.convert=no colour services\"")) << d2;
  EXPECT_NE(std::string::npos, d2.find("\"int:out.exifBytes=2\"")) << d2;  // "MM" then a NUL ends the stream
}

TEST_F(TavhostTest, SelectionLimitsTheResult) {
  Image mask = Image::Make(600, 400, 8, kPlColourGrey, false);
  for (int32_t y = 100; y < 150; ++y)
    for (int32_t x = 200; x < 330; ++x) mask.planes[0].Set(x, y, 255);
  WriteImageFile(P("mask.png"), mask);
  const Result r = Run({"run", Coffee(), P("out.png"), "--filter", "test::Invert", "--selection", P("mask.png"),
                        "--save-descriptor", P("d.txt")});
  ASSERT_EQ(0, r.code) << r.err;
  const Image in = ReadImageFile(Coffee()).layer, out = ReadImageFile(P("out.png")).layer;
  EXPECT_EQ(255 - in.planes[1].At(250, 120), out.planes[1].At(250, 120));
  EXPECT_EQ(in.planes[1].At(199, 120), out.planes[1].At(199, 120));
  EXPECT_EQ(in.planes[1].At(5, 5), out.planes[1].At(5, 5));
  EXPECT_EQ(size_t(130 * 50 * 3), CountDifferences(in, out));
  EXPECT_NE(std::string::npos, ReadText(P("d.txt")).find("\"int:out.maskPixels=6500\""));
}

// ---- bad input ----

TEST_F(TavhostTest, BadInputIsRefusedWithAMessageAndNothingWritten) {
  std::ofstream(P("garbage.png")) << "not an image at all";
  std::ofstream(P("bad-state")) << "PLst-but-not-really";
  std::ofstream(P("bad.txt")) << "'dRes' intg\n";
  // A 1 x 1 TIFF of 32-bit float samples, which the host does not take.
  const unsigned char kFloatTiff[] = {
      'I', 'I', 42, 0, 8, 0, 0, 0, 8, 0,                     // header, IFD at 8, 8 entries
      0x00, 0x01, 3, 0, 1, 0, 0, 0, 1, 0, 0, 0,              // width 1
      0x01, 0x01, 3, 0, 1, 0, 0, 0, 1, 0, 0, 0,              // length 1
      0x02, 0x01, 3, 0, 1, 0, 0, 0, 32, 0, 0, 0,             // 32 bits per sample
      0x06, 0x01, 3, 0, 1, 0, 0, 0, 1, 0, 0, 0,              // black is zero
      0x11, 0x01, 4, 0, 1, 0, 0, 0, 110, 0, 0, 0,            // strip at 110
      0x16, 0x01, 3, 0, 1, 0, 0, 0, 1, 0, 0, 0,              // rows per strip 1
      0x17, 0x01, 4, 0, 1, 0, 0, 0, 4, 0, 0, 0,              // 4 bytes
      0x53, 0x01, 3, 0, 1, 0, 0, 0, 3, 0, 0, 0,              // IEEE float
      0, 0, 0, 0,                                            // no next IFD
      0, 0, 0x80, 0x3F};                                     // 1.0f
  std::ofstream(P("float.tif"), std::ios::binary).write(reinterpret_cast<const char*>(kFloatTiff), sizeof kFloatTiff);
  const std::vector<uint8_t> goodState = SerializeState(HostState{});
  WriteFileAtomically(P("good-state"), goodState);

  const struct {
    const char* name;
    std::vector<std::string> args;
    const char* message;
  } kCases[] = {
      {"MissingImage", {"run", P("missing.png"), P("out.png"), "--filter", "x", "--plugin", TestPlugin()}, "missing.png"},
      {"UnreadableImage", {"run", P("garbage.png"), P("out.png"), "--filter", "x", "--plugin", TestPlugin()}, "garbage.png"},
      {"UnsupportedDepth", {"run", P("float.tif"), P("out.png"), "--filter", "x", "--plugin", TestPlugin()}, "float.tif"},
      {"DepthOption", {"run", Coffee(), P("out.png"), "--filter", "x", "--depth", "12", "--plugin", TestPlugin()}, "--depth"},
      {"ModeOption", {"run", Coffee(), P("out.png"), "--filter", "x", "--mode", "hsv", "--plugin", TestPlugin()}, "--mode"},
      {"BundleWithoutMain", {"run", Coffee(), P("out.png"), "--filter", "x", "--plugin", NoEntryPlugin()}, "no entry `main`"},
      {"NoBundle", {"run", Coffee(), P("out.png"), "--filter", "x", "--plugin", P("none.plugin")}, "not a plug-in bundle"},
      {"CorruptState", {"run", Coffee(), P("out.png"), "--filter", "x", "--state", P("bad-state"), "--plugin", TestPlugin()}, "bad-state"},
      {"MissingStateForRepeat", {"repeat", Coffee(), P("out.png"), "--state", P("none-state"), "--plugin", TestPlugin()}, "none-state"},
      {"CorruptDescriptor", {"play", Coffee(), P("out.png"), "--descriptor", P("bad.txt"), "--state", P("good-state"), "--plugin", TestPlugin()}, "bad.txt"},
      {"CorruptStateDump", {"dump-state", P("bad-state")}, "bad-state"},
      {"CorruptDescriptorDump", {"dump-descriptor", P("garbage.png")}, "garbage.png"},
      {"UnknownOption", {"run", Coffee(), P("out.png"), "--frobnicate"}, "unknown option --frobnicate"},
      {"NoFilter", {"run", Coffee(), P("out.png"), "--plugin", TestPlugin()}, "--filter"},
      {"FilterNotText", {"run", Coffee(), P("out.png"), "--filter", "test::Inv\xf4\x90\x80\x80", "--state", P("good-state"),
                         "--plugin", TestPlugin()},
       "tavhost: --filter test::Inv\\xF4\\x90\\x80\\x80: a filter's ID is UTF-8 text, and this is not (tavhost filters "
       "lists them)\n"},
  };
  for (const auto& c : kCases) {
    const Result r = RunHost(c.args, dir);
    EXPECT_EQ(4, r.code) << c.name << ": " << r.err;
    EXPECT_NE(std::string::npos, r.err.find(c.message)) << c.name << ": " << r.err;
    EXPECT_FALSE(Exists(P("out.png"))) << c.name;
    EXPECT_FALSE(Exists(P("none-state"))) << c.name;
  }
  EXPECT_EQ("PLst-but-not-really", ReadText(P("bad-state")));
  EXPECT_EQ(std::string(goodState.begin(), goodState.end()), ReadText(P("good-state")));
}

// Images and masks are read only from regular files, as the other inputs are: a FIFO nobody writes,
// a pipe, a device or a folder is refused in one line saying what it is, never waited on nor
// blamed on the image's format, and nothing is written.
TEST_F(TavhostTest, ImagesAndMasksAreReadOnlyFromRegularFiles) {
  ASSERT_EQ(0, mkfifo(P("p.png").c_str(), 0644));
  std::ofstream(P("events.txt")) << "open " << P("p.png") << "\n";
  const std::string plugins = Env("TAV_PLUGINS_DIR");
  auto refused = [](const std::string& path, const std::string& kind) {
    return "cannot read " + path + ": it is " + kind + "; an image is read only from a regular file (save it to one first)\n";
  };
  const std::string fifo = "tavhost: " + refused(P("p.png"), "a pipe or a FIFO");
  // A socket, which cannot even be opened.
  const std::string socketPath = P("s.png");
  const int listening = BoundSocket(socketPath);
  ASSERT_GE(listening, 0);
  const struct {
    std::vector<std::string> args;
    std::string err;
  } kCases[] = {
      {{"run", P("p.png"), P("out.png"), "--plugin", TestPlugin(), "--filter", "test::Copy"}, fifo},
      {{"run", Coffee(), P("out.png"), "--plugin", TestPlugin(), "--filter", "test::Copy", "--selection", P("p.png")}, fifo},
      {{"palette", P("p.png"), "--headless", "--fake-filter", "5104", "--plugins", plugins, "--save", P("out.png")}, fifo},
      {{"palette", Coffee(), "--headless", "--fake-filter", "5104", "--plugins", plugins, "--events", P("events.txt"),
        "--save", P("out.png")},
       "tavhost: " + P("events.txt") + ":1: " + refused(P("p.png"), "a pipe or a FIFO")},
      {{"run", "/dev/null", P("out.png"), "--plugin", TestPlugin(), "--filter", "test::Copy"},
       "tavhost: " + refused("/dev/null", "a character device")},
      {{"run", dir, P("out.png"), "--plugin", TestPlugin(), "--filter", "test::Copy"}, "tavhost: " + refused(dir, "a folder")},
      {{"run", socketPath, P("out.png"), "--plugin", TestPlugin(), "--filter", "test::Copy"},
       "tavhost: " + refused(socketPath, "a socket")},
      {{"run", Coffee(), P("out.png"), "--plugin", TestPlugin(), "--filter", "test::Copy", "--selection", socketPath},
       "tavhost: " + refused(socketPath, "a socket")},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1] + " " + c.args.back());
    // The bound only ends a run that waits for a writer that never comes.
    const Result r = tavtest::RunHost(c.args, P("stdout.txt"), P("stderr.txt"), {}, 60);
    EXPECT_FALSE(r.hung);
    EXPECT_EQ(4, r.code);
    EXPECT_EQ(c.err, r.err);
    EXPECT_EQ("events.txt\np.png\ns.png\n", Listing()) << "nothing written";
  }
  close(listening);
  // A pipe named as /dev/stdin: the bytes of a PNG are there, but an image is not read from a pipe.
  const std::string piped = "cat '" + Coffee() + "' | '" + Env("TAVHOST") + "' run /dev/stdin '" + P("out.png") +
                            "' --plugin '" + TestPlugin() + "' --filter test::Copy 2> '" + P("stderr.txt") + "'";
  const int status = std::system(piped.c_str());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 4) << status;
  EXPECT_EQ("tavhost: " + refused("/dev/stdin", "a pipe or a FIFO"), ReadText(P("stderr.txt")));
  EXPECT_FALSE(Exists(P("out.png")));
}

// An image whose read the system fails (a failing disk; here a shim answers EIO) is said with the
// system's reason, never as a fault of the file, whether its header or a later part fails to read;
// nothing is written. (The shim does not reach the C library's own reads, which tell the format.)
TEST_F(TavhostTest, AnImageWhoseReadFailsIsSaidWithTheSystemsReason) {
  ASSERT_EQ(0, Run({"run", Coffee(), P("in.tif"), "--filter", "test::Copy"}).code);
  const std::string shim = Env("TAV_FAIL_STAGED_SHIM"), named = P("in.tif");
  // A sanitizer build wants its runtime first; the shim stands before it here.
  const std::string asan = Env("ASAN_OPTIONS") + ":verify_asan_link_order=0";
  for (const char* from : {"0", "8"}) {
    SCOPED_TRACE(std::string("reads from byte ") + from + " fail");
    const Result r = tavtest::RunHost(
        {"run", P("in.tif"), P("out.png"), "--plugin", TestPlugin(), "--filter", "test::Copy"}, P("stdout.txt"),
        P("stderr.txt"),
        {{"LD_PRELOAD", shim.c_str()}, {"ASAN_OPTIONS", asan.c_str()}, {"TAV_FAIL_NAMED", named.c_str()},
         {"TAV_FAIL_HOW", "read"}, {"TAV_FAIL_FROM", from}});
    EXPECT_EQ(4, r.code);
    EXPECT_EQ("tavhost: cannot read " + P("in.tif") + ": Input/output error\n", r.err);
    EXPECT_EQ("in.tif\n", Listing()) << "nothing written";
  }
}

// ---- hostile input ----

uint32_t Crc32(const std::string& bytes) {
  uint32_t c = 0xFFFFFFFFu;
  for (unsigned char b : bytes) {
    c ^= b;
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
  }
  return ~c;
}

std::string Be32(uint32_t v) {
  return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}

std::string PngChunk(const std::string& type, const std::string& data) {
  return Be32(uint32_t(data.size())) + type + data + Be32(Crc32(type + data));
}

// A PNG that declares width x height 8-bit RGB and holds a few bytes of pixel data.
std::string PngDeclaring(uint32_t width, uint32_t height) {
  const std::string header = Be32(width) + Be32(height) + std::string("\x08\x02\x00\x00\x00", 5);
  return std::string("\x89PNG\r\n\x1a\n", 8) + PngChunk("IHDR", header) +
         PngChunk("IDAT", std::string("\x78\x9c\x63\x00\x00\x00\x01\x00\x01", 9)) + PngChunk("IEND", "");
}

std::string Le16(uint16_t v) { return {char(v), char(v >> 8)}; }
std::string Le32(uint32_t v) { return {char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; }

// A little-endian strip TIFF that declares width x height and holds 16 bytes of pixel data.
std::string TiffDeclaring(uint32_t width, uint32_t height, uint16_t bits, uint16_t samples, uint16_t photometric,
                          bool alpha) {
  struct Entry {
    uint16_t tag, type;
    uint32_t count, value;
  };
  const uint32_t entries = alpha ? 11 : 10;
  const uint32_t extra = 8 + 2 + 12 * entries + 4;  // the bits-per-sample array follows the IFD
  const std::vector<Entry> e = {
      {256, 4, 1, width},
      {257, 4, 1, height},
      {258, 3, samples, samples <= 2 ? uint32_t(bits) | (samples == 2 ? uint32_t(bits) << 16 : 0) : extra},
      {259, 3, 1, 1},
      {262, 3, 1, photometric},
      {273, 4, 1, extra + 2u * samples},
      {277, 3, 1, samples},
      {278, 4, 1, height},
      {279, 4, 1, 16},
      {284, 3, 1, 1},
      {338, 3, 1, 2},
  };
  std::string t = "II" + Le16(42) + Le32(8) + Le16(uint16_t(entries));
  for (uint32_t i = 0; i < entries; ++i) t += Le16(e[i].tag) + Le16(e[i].type) + Le32(e[i].count) + Le32(e[i].value);
  t += Le32(0);
  for (uint16_t s = 0; s < samples; ++s) t += Le16(bits);
  return t + std::string(16, '\0');
}

TEST_F(TavhostTest, ImageBombsAreRefusedBeforeTheirPixelsAreAllocated) {
  const struct {
    const char* name;
    std::string bytes;
    std::vector<std::string> options;
    const char* message;
  } kCases[] = {
      {"png-40000x40000.png", PngDeclaring(40000, 40000), {}, "40000 x 40000, 1600.0 megapixels"},
      {"rgb8-20000x20000.tif", TiffDeclaring(20000, 20000, 8, 3, 2, false), {}, "20000 x 20000, 400.0 megapixels"},
      {"cmyka16-20000x16000.tif", TiffDeclaring(20000, 16000, 16, 5, 5, true), {}, "320.0 megapixels"},
      {"grey8-1100x1000.png", PngDeclaring(1100, 1000), {"--max-megapixels", "1"},
       "1.1 megapixels, more than the limit of 1.0 megapixels (--max-megapixels raises it)"},
  };
  for (const auto& c : kCases) {
    std::ofstream(P(c.name), std::ios::binary) << c.bytes;
    std::vector<std::string> args = {"run", P(c.name), P("out.png"), "--filter", "test::Invert"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const Result r = Run(args);
    EXPECT_EQ(4, r.code) << c.name << ": " << r.err;
    EXPECT_NE(std::string::npos, r.err.find(c.message)) << c.name << ": " << r.err;
    EXPECT_FALSE(Exists(P("out.png"))) << c.name;
  }
  // Under the limit, the same small file gets as far as its missing pixel data.
  const Result under = Run({"run", P("grey8-1100x1000.png"), P("out.png"), "--filter", "test::Invert"});
  EXPECT_EQ(4, under.code);
  EXPECT_EQ(std::string::npos, under.err.find("megapixels")) << under.err;
  EXPECT_NE(std::string::npos, under.err.find("cannot read")) << under.err;
  // The palette takes the limit as the line says, for its image and for a script's `open`.
  std::ofstream(P("events.txt")) << "open " << P("grey8-1100x1000.png") << "\n";
  const std::vector<std::string> palette = {"palette", Coffee(), "--headless", "--fake-filter", "5104", "--plugins",
                                            Env("TAV_PLUGINS_DIR")};
  const struct {
    std::vector<std::string> options;
    bool limited;
  } kPalettes[] = {
      {{"--max-megapixels", "1", "--events", P("events.txt")}, true},
      {{"--max-megapixels", "2", "--events", P("events.txt")}, false},
  };
  for (const auto& c : kPalettes) {
    std::vector<std::string> args = palette;
    args.insert(args.end(), c.options.begin(), c.options.end());
    const Result r = RunHost(args, dir);
    EXPECT_EQ(4, r.code) << r.err;
    EXPECT_EQ(c.limited, r.err.find("more than the limit of 1.0 megapixels (--max-megapixels raises it)") != std::string::npos)
        << r.err;
    EXPECT_NE(std::string::npos, r.err.find(P("events.txt") + ":1: cannot read " + P("grey8-1100x1000.png"))) << r.err;
  }
  std::vector<std::string> image = palette;
  image[1] = P("grey8-1100x1000.png");
  image.insert(image.end(), {"--max-megapixels", "1"});
  const Result big = RunHost(image, dir);
  EXPECT_EQ(4, big.code);
  EXPECT_NE(std::string::npos, big.err.find("more than the limit of 1.0 megapixels (--max-megapixels raises it)"))
      << big.err;
}

TEST_F(TavhostTest, UnwritableOutputsAreRefusedBeforeThePluginRuns) {
  // --abort-after 1 would make a run that starts exit 2: exit 4 shows the refusal came first.
  const std::string cmyk = P("cmyk.tif");
  Image image = Image::Make(4, 3, 8, kPlColourCMYK, false);
  WriteImageFile(cmyk, image, WriteOptions{true});
  ::mkdir(P("folder.png").c_str(), 0755);
  ASSERT_EQ(0, ::mkfifo(P("fifo.tif").c_str(), 0644));
  const struct {
    const char* name;
    std::vector<std::string> args;
    std::string message;
  } kCases[] = {
      {"Extension", {"run", Coffee(), P("out.jpg"), "--filter", "test::Invert"}, "cannot tell the format"},
      {"MissingFolder", {"run", Coffee(), P("none/out.png"), "--filter", "test::Invert"},
       "its folder " + P("none") + " does not exist"},
      {"ModeThePngCannotHold", {"run", cmyk, P("out.png"), "--filter", "test::Invert", "--keep-mode"}, "a PNG cannot hold CMYK"},
      {"OutputIsAFolder", {"run", Coffee(), P("folder.png"), "--filter", "test::Invert"}, "it is a folder"},
      {"StateInMissingFolder", {"run", Coffee(), P("out.png"), "--filter", "test::Invert", "--state", P("none/s")}, "none/s"},
      {"RecordInMissingFolder", {"run", Coffee(), P("out.png"), "--filter", "test::Invert", "--record", P("none/r")}, "none/r"},
      {"DescriptorInMissingFolder",
       {"run", Coffee(), P("out.png"), "--filter", "test::Invert", "--save-descriptor", P("none/d")}, "none/d"},
      {"TiffIntoAFifo", {"run", Coffee(), P("fifo.tif"), "--filter", "test::Invert"},
       "it is a FIFO, and a TIFF image is written only into a regular file"},
      {"SameFileTwice", {"run", Coffee(), P("out.png"), "--filter", "test::Invert", "--record", P("out.png")}, "two outputs"},
  };
  for (const auto& c : kCases) {
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--abort-after", "1"});
    const Result r = Run(args);
    EXPECT_EQ(4, r.code) << c.name << ": " << r.err;
    EXPECT_NE(std::string::npos, r.err.find(c.message)) << c.name << ": " << r.err;
    EXPECT_FALSE(Exists(P("out.png"))) << c.name;
    EXPECT_FALSE(Exists(P("out.jpg"))) << c.name;
  }
  // Nothing is left beside the targets.
  EXPECT_EQ("cmyk.tif\nfifo.tif\nfolder.png\n", Listing());
}

TEST_F(TavhostTest, OutputsAppearTogetherAndStaleTemporariesAreCleared) {
  // A temporary of a writer that is gone is removed; one its writer still holds (by its lock) is
  // left alone.
  const pid_t child = fork();
  if (child == 0) _exit(0);
  waitpid(child, nullptr, 0);
  const std::string stale = P("out.png") + ".tavhost-tmp-" + std::to_string(child) + "-abcdef";
  const std::string live = P("out.png") + ".tavhost-tmp-" + std::to_string(getpid()) + "-abcdef";
  std::ofstream(stale) << "partial";
  std::ofstream(live) << "partial";
  const int held = open(live.c_str(), O_RDWR | O_CLOEXEC);
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  ASSERT_EQ(0, fcntl(held, F_OFD_SETLK, &lock));
  ASSERT_EQ(0, Run({"run", Coffee(), P("out.png"), "--filter", "test::Invert", "--state", P("state"), "--record",
                    P("record.txt"), "--save-descriptor", P("d.txt")})
                   .code);
  EXPECT_FALSE(Exists(stale));
  EXPECT_TRUE(Exists(live));
  close(held);
  ::unlink(live.c_str());
  EXPECT_EQ("d.txt\nout.png\nrecord.txt\nstate\n", Listing());
  // A cancelled run writes no image, no descriptor and no state (Cancel writes nothing), but keeps the
  // record.
  ASSERT_EQ(2, Run({"run", Coffee(), P("out2.png"), "--filter", "test::Invert", "--state", P("state2"), "--record",
                    P("record2.txt"), "--save-descriptor", P("d2.txt"), "--abort-after", "1"})
                   .code);
  EXPECT_EQ("d.txt\nout.png\nrecord.txt\nrecord2.txt\nstate\n", Listing());
}

TEST_F(TavhostTest, InputsAreBoundedMessagesEscapedAndEmptyPlaysRefused) {
  std::ofstream(P("empty.txt")) << "";
  // Files past the caps, without their bytes on disk; and a FIFO nobody writes to, which must be
  // refused rather than waited on.
  for (const auto& [name, size] : {std::pair<const char*, off_t>{"big16", (off_t(16) << 20) + 1}, {"big64", (off_t(64) << 20) + 1}}) {
    std::ofstream(P(name)).close();
    ASSERT_EQ(0, ::truncate(P(name).c_str(), size)) << name;
  }
  ASSERT_EQ(0, ::mkfifo(P("fifo").c_str(), 0600));
  const int bound = BoundSocket(P("socket"));
  ASSERT_GE(bound, 0);
  const struct {
    const char* name;
    std::vector<std::string> args;
    const char* message;
  } kCases[] = {
      {"EndlessState", {"run", Coffee(), P("out.png"), "--filter", "test::Invert", "--state", "/dev/zero"}, "not a regular file"},
      {"EndlessDescriptor", {"play", Coffee(), P("out.png"), "--descriptor", "/dev/zero"}, "not a regular file"},
      {"EndlessExif", {"run", Coffee(), P("out.png"), "--filter", "test::Invert", "--exif", "/dev/zero"}, "not a regular file"},
      {"EndlessDump", {"dump-state", "/dev/zero"}, "not a regular file"},
      {"LargeState", {"run", Coffee(), P("out.png"), "--filter", "test::Invert", "--state", P("big16")}, "larger than 16 MiB"},
      {"LargeDescriptor", {"play", Coffee(), P("out.png"), "--descriptor", P("big64")}, "larger than 64 MiB"},
      {"LargeExif", {"run", Coffee(), P("out.png"), "--filter", "test::Invert", "--exif", P("big16")}, "larger than 16 MiB"},
      {"FifoState", {"repeat", Coffee(), P("out.png"), "--state", P("fifo")}, "not a regular file"},
      {"FifoDescriptor", {"play", Coffee(), P("out.png"), "--descriptor", P("fifo")}, "not a regular file"},
      {"FifoDump", {"dump-descriptor", P("fifo")}, "not a regular file"},
      {"SocketDescriptor", {"play", Coffee(), P("out.png"), "--descriptor", P("socket")}, "not a regular file"},
      {"SocketDump", {"dump-state", P("socket")}, "not a regular file"},
      {"EmptyPlay", {"play", Coffee(), P("out.png"), "--descriptor", P("empty.txt")}, "nothing was replayed"},
      {"ControlBytes", {"dump-descriptor", P("odd\x1b[2J\xff\xc3.txt")}, "odd\\x1B[2J\\xFF\\xC3.txt"},
  };
  for (const auto& c : kCases) {
    std::vector<std::string> args = c.args;
    if (args[0].compare(0, 5, "dump-") != 0) args.insert(args.end(), {"--plugin", TestPlugin()});  // no plug-in
    const Result r = RunHost(args, dir);
    EXPECT_EQ(4, r.code) << c.name << ": " << r.err;
    EXPECT_NE(std::string::npos, r.err.find(c.message)) << c.name << ": " << r.err;
    EXPECT_EQ(std::string::npos, r.err.find('\x1b')) << c.name;
    EXPECT_FALSE(Exists(P("out.png"))) << c.name;
  }
  close(bound);
}

// ---- about and the display ----

TEST_F(TavhostTest, AboutRunsWithAPrivateDisplayWhenNoneIsSet) {
  const Result r = RunHost({"about", "--plugin", TestPlugin()}, dir, true);
  EXPECT_EQ(0, r.code) << r.err;
  EXPECT_EQ("about: com.tavsoftware.tavtestfilter\n", r.out);
  const Result none = RunHost({"about", "--plugin", TestPlugin()}, dir, true, "/nonexistent");
  EXPECT_EQ(4, none.code);
  EXPECT_NE(std::string::npos, none.err.find("a display is needed")) << none.err;
}

}  // namespace

// ---- toolkit assertions ----

// Preference lines the toolkit's parser would assert on (a blank it skips before '=', a lone CR
// ending a line, a group opened again after a blank), and a preferences file of 2 GB: a plain run
// of the filter plug-in ends normally and leaves the file as it was.
TEST_F(TavhostTest, PreferencesTheToolkitCannotParseEndAPlainRunNormally) {
  const std::string config = P("config"), prefs = config + "/com.tavsoftware.lup3zurovivu.prefs";
  ASSERT_EQ(0, mkdir(config.c_str(), 0700));
  const struct {
    const char* what;
    std::string text;
    bool huge;
  } kCases[] = {
      {"vertical tab", "language=en\n\v=x\n", false},
      {"form feed", "\f=x", false},
      {"lone CR", "language=en\r=x", false},
      {"group again after a vertical tab", "[a]\nx=1\n\v[a]", false},
      {"group again in other letters", "[a]\nx=1\n[A]\n", false},
      {"2 GB", "language=en\n", true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    std::ofstream(prefs, std::ios::binary | std::ios::trunc) << c.text;
    if (c.huge) {
      ASSERT_EQ(0, truncate(prefs.c_str(), off_t(2) << 30));
    }
    struct stat before {};
    ASSERT_EQ(0, stat(prefs.c_str(), &before));
    const Result r = tavtest::RunHost({"run", Coffee(), P("out.png"), "--filter", "lup3::Foliage"}, P("stdout.txt"),
                                      P("stderr.txt"),
                                      {{"XDG_CONFIG_HOME", config.c_str()}, {"XDG_CONFIG_DIRS", P("system").c_str()},
                                       {"XDG_DATA_HOME", P("data").c_str()}},
                                      120);
    ASSERT_FALSE(r.hung);
    EXPECT_EQ(0, r.code) << r.err;
    EXPECT_TRUE(Exists(P("out.png")));
    struct stat after {};
    ASSERT_EQ(0, stat(prefs.c_str(), &after));
    EXPECT_EQ(before.st_size, after.st_size);
    EXPECT_EQ(before.st_ino, after.st_ino);
    EXPECT_EQ(before.st_mtim.tv_nsec, after.st_mtim.tv_nsec);
    if (!c.huge) {
      EXPECT_EQ(c.text, ReadText(prefs));
    }
    ::unlink(P("out.png").c_str());
  }
}

// A toolkit assertion inside the plug-in must not wait on a box nobody can answer: the scripted
// run says what failed and ends with its own exit code, and writes no image; a FIFO among its
// outputs is opened and closed, so that its reader ends too. The plug-in starts the
// toolkit, which needs a display, though the run shows no window and so gets none from tavhost.
TEST_F(TavhostTest, AToolkitAssertionEndsAScriptedRunWithAMessage) {
  const tavtest::PrivateXServer screen;
  ASSERT_FALSE(screen.Name().empty()) << "no X server could be started (is Xvfb installed?)";
  // `cat P &`: the reader of a FIFO the run had yet to open (its dialog's picture) gets its end,
  // with nothing in it.
  tavtest::WaitingFifoReader reader(P("P"), P("got"));
  ASSERT_TRUE(reader.Waiting());
  const Result r = tavtest::RunHost(
      {"run", Coffee(), P("out.png"), "--filter", "test::Copy", "--plugin", AssertPlugin(), "--screenshot", P("P")},
      P("stdout.txt"), P("stderr.txt"), {{"DISPLAY", screen.Name().c_str()}}, 60);
  ASSERT_FALSE(r.hung) << "the run waited on the assertion";
  EXPECT_EQ(70, r.code) << r.err;
  EXPECT_NE(std::string::npos, r.err.find("toolkit assertion failed")) << r.err;
  EXPECT_NE(std::string::npos, r.err.find("planted by the host's test plug-in")) << r.err;
  EXPECT_FALSE(Exists(P("out.png")));
  EXPECT_TRUE(reader.EndedWithin(std::chrono::seconds(60))) << "the reader still waits";
  EXPECT_EQ("", ReadText(P("got")));
  EXPECT_EQ("P\ngot\n", Listing()) << "the staged output was left behind";
}

// ---- the product's dialogs on a private display of the run's own (DISPLAY unset) ----

// A user of the product plug-in with a folder of their own: preferences as given, no data folder.
class ProductUserTest : public TavhostTest {
 protected:
  void SetUp() override {
    TavhostTest::SetUp();
    ::mkdir(P("config").c_str(), 0700);
    ::mkdir(P("system").c_str(), 0700);
  }
  void Prefs(const std::string& text) { std::ofstream(P("config/com.tavsoftware.lup3zurovivu.prefs")) << text; }
  Result Product(const std::vector<std::string>& args, int watchdogSeconds = 0) {
    const std::string config = P("config"), system = P("system"), data = P("data");
    const Result r = tavtest::RunHost(args, P("stdout.txt"), P("stderr.txt"),
                                      {{"DISPLAY", nullptr},
                                       {"HOME", dir.c_str()},
                                       {"XDG_CONFIG_HOME", config.c_str()},
                                       {"XDG_CONFIG_DIRS", system.c_str()},
                                       {"XDG_DATA_HOME", data.c_str()}},
                                      watchdogSeconds);
    tavtest::ExpectNoToolkitComplaintWhereShown(args, r.err);
    return r;
  }
};

// The quick-save name prompt refuses an empty name and comes back, so the last answer ("default",
// OK on the empty name) is given to it, and to the refusal, again and again. After 100 answers to
// one dialog the run ends: exit 4, the dialog named, no image and nothing staged left behind.
TEST_F(ProductUserTest, ScriptedAnswersThatNeverEndADialogEndTheRunNamingTheDialog) {
  Prefs("Layer=0\nShowQSS=1\n");
  // The bound is 100 answers (about 200 dialogs): a run that still goes on after this long loops.
  const Result r = Product({"run", Coffee(), P("out.png"), "--filter", "lup3::Vignette", "--show-dialog", "--answer",
                            "click:QuickSaveSlotPanel@93%x30%,button:OK", "--answer", "default"},
                           900);
  ASSERT_FALSE(r.hung) << "the scripted answers went on for ever";
  EXPECT_EQ(4, r.code) << r.err;
  EXPECT_NE(std::string::npos, r.err.find("the dialog \"Quick Save Slot\" came back after 100 scripted answers"))
      << r.err;
  EXPECT_FALSE(Exists(P("out.png")));
  EXPECT_EQ(std::string::npos, Listing().find("out.png")) << Listing();
}

// An answer that names no window of its dialog (a mistyped button, one in other letters, a control to
// click that is not there), in a run's dialog or the About window, is a fault of the script, never
// a person's Cancel: the run ends at once, exit 4, in one line of tavhost's naming the answer and
// the windows the dialog shows, and writes nothing.
TEST_F(ProductUserTest, AnAnswerThatNamesNothingInItsDialogEndsTheRunAsBadInput) {
  const std::vector<std::string> run = {"run", Coffee(), P("out.png"), "--filter", "lup3::Fog", "--show-dialog",
                                        "--state", P("s.state"), "--answer"};
  const struct {
    std::vector<std::string> args;
    std::string answer, dialog, window;  // window: one the dialog shows, among those named
  } kCases[] = {
      {run, "button:Nope", "Lumen Utility Pro 3.0", "OK"},
      {run, "button:ok", "Lumen Utility Pro 3.0", "OK"},
      {run, "click:Nope@1x1", "Lumen Utility Pro 3.0", "Cancel"},
      {run, "drag:Nope@1x1-2x2", "Lumen Utility Pro 3.0", "Brush"},
      {{"about", "--answer"}, "button:Nope", "About Lumen Utility Pro 3.0", "TxtBtn"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.args[0] + " " + c.answer);
    std::vector<std::string> args = c.args;
    args.push_back(c.answer);
    // The bound only keeps a run that waits on its dialog from hanging the suite.
    const Result r = Product(args, 300);
    EXPECT_FALSE(r.hung);
    EXPECT_EQ(4, r.code) << r.err;
    const size_t line = r.err.find("tavhost: the answer \"" + c.answer + "\" names no window of the dialog \"" +
                                   c.dialog + "\" (its windows are ");
    ASSERT_NE(std::string::npos, line) << r.err;
    const std::string said = r.err.substr(line, r.err.find('\n', line) - line);
    EXPECT_TRUE(said.find(" " + c.window + ",") != std::string::npos ||
                said.find(" " + c.window + ")") != std::string::npos)
        << said;
    const std::string end = "), so the run ends here (exit 4)";
    EXPECT_TRUE(said.size() > end.size() && said.compare(said.size() - end.size(), end.size(), end) == 0) << said;
    // Every line of the run's own is tavhost's.
    std::istringstream lines(r.err);
    for (std::string l; std::getline(lines, l);) {
      if (l.find("answer") != std::string::npos || l.find("dialog") != std::string::npos) {
        EXPECT_EQ(0u, l.find("tavhost: ")) << l;
      }
    }
    EXPECT_FALSE(Exists(P("out.png")));
    EXPECT_FALSE(Exists(P("s.state")));
  }
}

// An answer whose steps were all played and that leaves its dialog open (a key it does not take, a
// click beside every button, a click outside the dialog; in the host's colour chooser too) is the
// script's mistake too, never a person's Cancel: once the answer's 30 seconds are over the run ends,
// exit 4, in one line of tavhost's naming the answer and the dialog (by the title it shows, the
// chooser's translated too), and writes nothing. The rows run side by side, each on a private
// display of its own.
TEST_F(ProductUserTest, AnAnswerThatNeverEndsItsDialogEndsTheRunAsBadInput) {
  const struct {
    std::string filter, before, answer, dialog;  // before: an answer to the dialog first
    std::string language = "";                   // the plug-in's, else its default
  } kCases[] = {
      {"lup3::Foliage", "", "key:a", "Lumen Utility Pro 3.0"},
      {"lup3::Foliage", "", "click:slider1val@3x3", "Lumen Utility Pro 3.0"},
      {"lup3::Foliage", "", "click:OK@5000x5000", "Lumen Utility Pro 3.0"},
      {"lup3::Vignette", "click:advancedColor1@50%x50%,button:OK", "key:a", "Color Picker"},
      {"lup3::Vignette", "click:advancedColor1@50%x50%,button:OK", "key:a", "Farbw\xC3\xA4hler", "de"},
  };
  std::vector<std::future<Result>> runs;
  for (size_t k = 0; k < std::size(kCases); ++k) {
    const std::string n = std::to_string(k), system = P("system"), data = P("data");
    std::string config = P("config");
    if (!kCases[k].language.empty()) {
      config += n;
      ::mkdir(config.c_str(), 0700);
      std::ofstream(config + "/com.tavsoftware.lup3zurovivu.prefs")
          << "language=" << kCases[k].language << "\nregion=" << kCases[k].language << "\n";
    }
    std::vector<std::string> args = {"run", Coffee(), P("out" + n + ".png"), "--filter", kCases[k].filter,
                                     "--show-dialog", "--state", P("s" + n + ".state")};
    for (const std::string& a : {kCases[k].before, kCases[k].answer})
      if (!a.empty()) args.insert(args.end(), {"--answer", a});
    runs.push_back(std::async(std::launch::async, [=] {
      // The bound only keeps a run that waits on its dialog from hanging the suite.
      return tavtest::RunHost(args,
                              P(".out" + n), P(".err" + n),
                              {{"DISPLAY", nullptr},
                               {"HOME", dir.c_str()},
                               {"XDG_CONFIG_HOME", config.c_str()},
                               {"XDG_CONFIG_DIRS", system.c_str()},
                               {"XDG_DATA_HOME", data.c_str()}},
                              300);
    }));
  }
  for (size_t k = 0; k < std::size(kCases); ++k) {
    SCOPED_TRACE(kCases[k].filter + " " + kCases[k].answer);
    const Result r = runs[k].get();
    EXPECT_FALSE(r.hung);
    EXPECT_EQ(4, r.code) << r.err;
    const std::string line = "tavhost: the answer \"" + kCases[k].answer + "\" did not end the dialog \"" +
                             kCases[k].dialog + "\" within 30 seconds, so the run ends here (exit 4)\n";
    EXPECT_NE(std::string::npos, r.err.find(line)) << r.err;
    EXPECT_EQ(std::string::npos, r.err.find("cancelled")) << r.err;
    // Nothing written, nothing staged left beside the outputs.
    const std::string n = std::to_string(k);
    EXPECT_EQ(std::string::npos, Listing().find("out" + n)) << Listing();
    EXPECT_EQ(std::string::npos, Listing().find("s" + n + ".state")) << Listing();
  }
}

// Cancel writes nothing: a cancelled run (Escape in the dialog) leaves --state as it was, a new one
// unmade and an existing one byte for byte, as an editor's Repeat after a cancelled filter repeats
// the one before.
TEST_F(ProductUserTest, ACancelledRunLeavesItsStateAsItWas) {
  const std::vector<std::string> cancelled = {"run", Coffee(), P("out.png"), "--filter", "lup3::Vignette",
                                              "--show-dialog", "--answer", "key:Escape", "--state"};
  std::vector<std::string> args = cancelled;
  args.push_back(P("new.state"));
  Result r = Product(args, 300);
  EXPECT_EQ(2, r.code) << r.err;
  EXPECT_FALSE(Exists(P("new.state")));
  ASSERT_EQ(0, Product({"run", Coffee(), P("out.png"), "--filter", "lup3::Fog", "--state", P("s.state")}, 300).code);
  const std::string before = ReadText(P("s.state"));
  args = cancelled;
  args.push_back(P("s.state"));
  r = Product(args, 300);
  EXPECT_EQ(2, r.code) << r.err;
  EXPECT_TRUE(before == ReadText(P("s.state"))) << "the state changed";
  EXPECT_EQ(std::string::npos, Listing().find(".tavhost-")) << Listing();
}

// A state edited by hand so that a str value is no UTF-8 text or holds a NUL with text after it, or a
// played descriptor with one: the plug-in would not keep it as given (it reads a str up to its first
// NUL), and run on; refused before the run instead, exit 4, in one line naming the file and the
// parameter, the state byte for byte as it was and nothing written. A str whose NULs only end it
// loses nothing and runs.
TEST_F(ProductUserTest, AStoredStrValueThatIsNotUtf8IsRefusedBeforeTheRun) {
  const struct {
    std::string stored, edited;  // of one length: the record's sizes stay
    std::string inDump;          // as the descriptor's dump writes it
    std::string why;
  } kValues[] = {
      {"abc", "\xC0\x80z", "\\xC0\\x80z",
       "\"\\xC0\\x80z\", which is not UTF-8 text, so the plug-in would not keep it as given; nothing was run"},
      {"abcdef", std::string("zz\0zzz", 6), "zz\\x00zzz",
       "\"zz\\x00zzz\", which holds a NUL byte, so the plug-in would keep only \"zz\" of it; nothing was run"},
      // NULs that only end the text lose nothing: it runs (no why).
      {"abcdef", std::string("zz\0\0\0\0", 6), "zz\\x00\\x00\\x00\\x00", ""},
  };
  for (const auto& v : kValues) {
    SCOPED_TRACE(v.inDump);
    unlink(P("s.state").c_str());  // the last row's, refused
    ASSERT_EQ(0, Product({"run", Coffee(), P("a.png"), "--filter", "lup3::Fog", "--param",
                          "str:lup3::Fog.RedIntegral=" + v.stored, "--state", P("s.state")},
                         300)
                     .code);
    std::string state = ReadText(P("s.state"));
    const std::string name = std::string("lup3::Fog.RedIntegral") + '\0';
    const size_t at = state.find(name);
    ASSERT_NE(std::string::npos, at);
    ASSERT_EQ(v.stored + '\0', state.substr(at + name.size() + 1, v.stored.size() + 1));  // after the registered byte
    state.replace(at + name.size() + 1, v.stored.size(), v.edited);
    std::ofstream(P("s.state"), std::ios::binary) << state;
    std::ofstream(P("d.txt")) << "'P001' TEXT \"str:SelectedFilter=lup3::Fog\"\n"
                              << "'P002' TEXT \"str:lup3::Fog.RedIntegral=" << v.inDump << "\"\n";
    const struct {
      std::vector<std::string> args;
      std::string file;
    } kCases[] = {
        {{"repeat", Coffee(), P("out.png"), "--state", P("s.state")}, P("s.state")},
        {{"run", Coffee(), P("out.png"), "--filter", "lup3::Fog", "--state", P("s.state")}, P("s.state")},
        {{"play", Coffee(), P("out.png"), "--descriptor", P("d.txt")}, P("d.txt")},
    };
    for (const auto& c : kCases) {
      SCOPED_TRACE(c.args[0]);
      const Result r = Product(c.args, 300);
      if (v.why.empty()) {
        EXPECT_EQ(0, r.code) << r.err;
        EXPECT_EQ("", r.err);
        EXPECT_TRUE(Exists(P("out.png")));
        unlink(P("out.png").c_str());
        continue;
      }
      EXPECT_EQ(4, r.code) << r.err;
      EXPECT_EQ("tavhost: " + c.file + ": the parameter lup3::Fog.RedIntegral holds the str value " + v.why + "\n",
                r.err);
      EXPECT_TRUE(state == ReadText(P("s.state"))) << "the state changed";
      EXPECT_FALSE(Exists(P("out.png")));
    }
  }
}

// Without scripting the host passes no descriptor: the plug-in applies the filter its stored
// settings select, or the one its dialog shows. With none stored and no dialog it applies nothing,
// and the run says why the image it wrote is the one it read; with a stored one it applies that,
// without the word.
TEST_F(ProductUserTest, WithoutScriptingARunAppliesTheStoredFilterOrSaysWhyTheImageIsUnchanged) {
  const Image coffee = ReadImageFile(Coffee()).layer;
  const Result fresh = Product({"run", Coffee(), P("fresh.png"), "--filter", "lup3::Vignette", "--no-scripting"}, 300);
  ASSERT_FALSE(fresh.hung);
  ASSERT_EQ(0, fresh.code) << fresh.err;
  EXPECT_EQ(0u, CountDifferences(coffee, ReadImageFile(P("fresh.png")).layer));
  EXPECT_NE(std::string::npos, fresh.err.find("tavhost: nothing was applied: with --no-scripting")) << fresh.err;
  EXPECT_NE(std::string::npos, fresh.err.find("--filter and its values do not reach it")) << fresh.err;

  // Shown, the dialog opens on the filter it starts with, and its OK applies that filter.
  const Result shown = Product({"run", Coffee(), P("shown.png"), "--filter", "lup3::Vignette", "--no-scripting",
                                "--show-dialog", "--answer", "default"},
                               300);
  ASSERT_FALSE(shown.hung);
  ASSERT_EQ(0, shown.code) << shown.err;
  EXPECT_EQ(std::string::npos, shown.err.find("nothing was applied")) << shown.err;
  EXPECT_NE(0u, CountDifferences(coffee, ReadImageFile(P("shown.png")).layer));

  // A scripted run of Foliage stores it; the run without scripting then applies Foliage as stored,
  // whatever its --filter says.
  const Result scripted = Product({"run", Coffee(), P("foliage.png"), "--filter", "lup3::Foliage", "--state", P("state")});
  ASSERT_EQ(0, scripted.code) << scripted.err;
  const Result stored = Product(
      {"run", Coffee(), P("stored.png"), "--filter", "lup3::Vignette", "--no-scripting", "--state", P("state")}, 300);
  ASSERT_FALSE(stored.hung);
  ASSERT_EQ(0, stored.code) << stored.err;
  EXPECT_EQ(std::string::npos, stored.err.find("nothing was applied")) << stored.err;
  const Image foliage = ReadImageFile(P("foliage.png")).layer;
  EXPECT_NE(0u, CountDifferences(coffee, foliage));
  EXPECT_EQ(0u, CountDifferences(foliage, ReadImageFile(P("stored.png")).layer));
}

// ---- a run ended while it writes its outputs ----

namespace {

// Starts tavhost with the environment changes; with pauseSocket >= 0 its output commit stops at
// every step until the test lets it go on (TAVHOST_TEST_COMMIT_PAUSE).
pid_t StartHost(const std::vector<std::string>& args, const std::string& dir,
                const std::vector<tavtest::EnvChange>& env, int pauseSocket) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  const int o = open((dir + "/stdout.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int e = open((dir + "/stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (o < 0 || e < 0) _exit(126);
  dup2(o, STDOUT_FILENO);
  dup2(e, STDERR_FILENO);
  // The signals the tests send reach the host as they reach a command run in a terminal, whatever
  // the suite was started with (a background job of a shell ignores SIGINT, and tavhost keeps an
  // ignored signal ignored).
  sigset_t sent;
  sigemptyset(&sent);
  for (const int sig : {SIGINT, SIGTERM}) {
    signal(sig, SIG_DFL);
    sigaddset(&sent, sig);
  }
  sigprocmask(SIG_UNBLOCK, &sent, nullptr);
  for (const tavtest::EnvChange& c : env) setenv(c.first.c_str(), c.second, 1);
  if (pauseSocket >= 0) {
    fcntl(pauseSocket, F_SETFD, 0);
    setenv("TAVHOST_TEST_COMMIT_PAUSE", std::to_string(pauseSocket).c_str(), 1);
  }
  const std::string program = tavtest::Env("TAVHOST");
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  execv(program.c_str(), argv.data());
  _exit(127);
}

}  // namespace

// Waits for a started host, for at most a bound that only keeps a broken host from hanging the
// suite; -1 when it still runs (it is then killed).
int FinishHost(pid_t pid, int seconds = 120) {
  int status = 0;
  for (int tick = 0; tick < seconds * 100; ++tick) {
    if (waitpid(pid, &status, WNOHANG) == pid) return status;
    usleep(10000);
  }
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return -1;
}

bool EndedBy(int status, int sig) { return status != -1 && WIFSIGNALED(status) && WTERMSIG(status) == sig; }

// The size of the first temporary staged for target in dir, or -1 when there is none.
long StagedSize(const std::string& dir, const std::string& target) {
  long size = -1;
  DIR* d = opendir(dir.c_str());
  if (!d) return size;
  const std::string prefix = target + ".tavhost-tmp-";
  while (const dirent* e = readdir(d)) {
    struct stat st;
    if (std::string(e->d_name).compare(0, prefix.size(), prefix) == 0 &&
        stat((dir + "/" + e->d_name).c_str(), &st) == 0)
      size = long(st.st_size);
  }
  closedir(d);
  return size;
}

TEST_F(TavhostTest, AnEndingSignalWhileARunWorksLeavesNothingOfItsOutputs) {
  // SIGINT (a person's Control-C, or `timeout -s INT`) or SIGTERM while the filter runs over a
  // large image with its outputs staged, or while the image is being written: the run ends by the
  // signal, leaving no temporary in the user's folder.
  // The filters' preferences in the test's folder, not the user's.
  const std::string config = P("config"), system = P("system"), data = P("data");
  const std::vector<tavtest::EnvChange> env = {
      {"XDG_CONFIG_HOME", config.c_str()}, {"XDG_CONFIG_DIRS", system.c_str()}, {"XDG_DATA_HOME", data.c_str()}};
  Image big = Image::Make(2500, 2000, 8, kPlColourRGB, false);
  for (size_t p = 0; p < big.planes.size(); ++p)
    for (int32_t y = 0; y < big.height; ++y)
      for (int32_t x = 0; x < big.width; ++x)
        big.planes[p].Set(x, y, uint16_t((uint32_t(x) * 2654435761u ^ uint32_t(y) * 40503u ^ uint32_t(p) * 97u) >> 7 & 255));
  WriteImageFile(P("big.png"), big);
  const std::vector<std::string> run = {"run",  P("big.png"), P("out.png"), "--filter", "lup3::Foliage", "--save-descriptor",
                                        P("d.txt"), "--state", P("s.state")};
  struct Point {
    const char* name;
    long staged;  // the image's temporary holds more than this many bytes
  };
  for (const Point& point : {Point{"with its outputs staged", -1}, Point{"while its image is written", 0}}) {
    for (const int sig : {SIGINT, SIGTERM}) {
      const std::string what = std::string(point.name) + ", signal " + std::to_string(sig);
      // A run that ends before the signal reaches it (a very fast machine) proves nothing; the
      // next one is tried.
      bool signalled = false;
      for (int attempt = 0; attempt < 5 && !signalled; ++attempt) {
        const pid_t pid = StartHost(run, dir, env, -1);
        ASSERT_GT(pid, 0);
        int status = 0;
        bool ended = false;
        for (int tick = 0; tick < 120000 && !ended; ++tick) {
          if (StagedSize(dir, "out.png") > point.staged) {
            kill(pid, sig);
            signalled = true;
            break;
          }
          ended = waitpid(pid, &status, WNOHANG) == pid;
          if (!ended) usleep(1000);
        }
        if (!ended) status = FinishHost(pid);
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
          signalled = false;
        } else {
          ASSERT_TRUE(signalled) << what << ": " << tavtest::ReadText(P("stderr.txt"));
          EXPECT_TRUE(EndedBy(status, sig)) << what << ": status " << status;
        }
        const std::string names = Listing();
        EXPECT_EQ(std::string::npos, names.find(".tavhost-")) << what << ":\n" << names;
      }
      EXPECT_TRUE(signalled) << what << ": every run ended before the signal";
    }
  }
}

TEST_F(TavhostTest, ReadersFinishARunCutShortInItsCommitBeforeReadingAnyOfItsFiles) {
  // A run killed before its first rename leaves the old set and journals for the new one; its
  // writer may have run in another process-id namespace, where the id its journals name is a
  // live process's here. Whatever reads one of the set's files (dump-descriptor, dump-state, a
  // run over its image or with it as the selection, or the palette over it) first finishes the
  // set, and reads the new files. The image is grey, so that it can serve as a selection.
  // The filters' preferences in the test's folder, not the user's.
  const std::string config = P("config"), system = P("system"), data = P("data");
  const std::vector<tavtest::EnvChange> env = {
      {"XDG_CONFIG_HOME", config.c_str()}, {"XDG_CONFIG_DIRS", system.c_str()}, {"XDG_DATA_HOME", data.c_str()}};
  auto host = [&](const std::vector<std::string>& args) {
    const Result r = tavtest::RunHost(args, P("stdout.txt"), P("stderr.txt"), env);
    tavtest::ExpectNoToolkitComplaintWhereShown(args, r.err);
    return r;
  };
  WriteImageFile(P("in.png"), ReadImageFile(Coffee()).layer);
  auto runOver = [&](const char* filter, const std::string& prefix) {
    return std::vector<std::string>{"run", P("in.png"), P(prefix + "out.png"), "--filter", filter, "--mode", "grey",
                                    "--save-descriptor", P(prefix + "d.txt"), "--state", P(prefix + "s.state")};
  };
  // The new set: a run's over the old one's (the state holds what both filters kept).
  ASSERT_EQ(0, host(runOver("lup3::Fog", "new.")).code);
  ASSERT_EQ(0, host(runOver("lup3::Foliage", "new.")).code);
  const std::string newImage = ReadText(P("new.out.png")), newDescriptor = ReadText(P("new.d.txt"));
  const Result newState = host({"dump-state", P("new.s.state")});
  ASSERT_EQ(0, newState.code) << newState.err;
  struct Reader {
    const char* name;
    std::vector<std::string> args;
    std::string expected;  // its output
  };
  const Reader readers[] = {{"dump-descriptor", {"dump-descriptor", P("d.txt")}, newDescriptor},
                            {"dump-state", {"dump-state", P("s.state")}, newState.out},
                            {"a run over its image", {"run", P("out.png"), P("next.png"), "--filter", "lup3::Fog"}, ""},
                            {"a run with it as the selection",
                             {"run", P("in.png"), P("next.png"), "--filter", "lup3::Fog", "--selection", P("out.png")}, ""},
                            {"the palette over it", {"palette", P("out.png"), "--headless"}, "palette: started and shut down\n"}};
  for (const Reader& reader : readers) {
    for (const bool foreign : {false, true}) {
      const std::string what = std::string(reader.name) + (foreign ? ", journals naming process 1" : "");
      for (const char* f : {"out.png", "d.txt", "s.state", "next.png"}) unlink(P(f).c_str());
      ASSERT_EQ(0, host(runOver("lup3::Fog", "")).code) << what;
      int sockets[2];
      ASSERT_EQ(0, socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets));
      const pid_t pid = StartHost(runOver("lup3::Foliage", ""), dir, env, sockets[1]);
      ASSERT_GT(pid, 0);
      close(sockets[1]);
      int steps = 0;
      char b = 0;
      pollfd waiting{sockets[0], POLLIN, 0};
      // 3 journals written, then the first rename: killed before it.
      while (poll(&waiting, 1, 120000) == 1 && recv(sockets[0], &b, 1, 0) == 1) {
        if (++steps == 4) kill(pid, SIGKILL);
        send(sockets[0], "g", 1, MSG_NOSIGNAL);
      }
      close(sockets[0]);
      ASSERT_TRUE(EndedBy(FinishHost(pid), SIGKILL)) << what;
      ASSERT_FALSE(newImage == ReadText(P("out.png"))) << what << ": the old set stands";
      if (foreign) {
        // As a writer whose id was 1 in its own namespace left them.
        const std::string id = std::to_string(pid);
        auto renamed = [&](std::string text) {
          for (size_t at; (at = text.find(".tavhost-tmp-" + id + "-")) != std::string::npos;)
            text.replace(at, 14 + id.size(), ".tavhost-tmp-1-");
          const std::string journal = ".tavhost-journal-" + id;
          if (text.size() > journal.size() && text.compare(text.size() - journal.size(), journal.size(), journal) == 0)
            text.replace(text.size() - id.size(), id.size(), "1");
          const std::string field = std::string(1, '\0') + id + '\0';
          if (const size_t at = text.find(field); at != std::string::npos) text.replace(at, field.size(), std::string(1, '\0') + "1" + '\0');
          return text;
        };
        std::istringstream names(Listing());
        for (std::string name; std::getline(names, name);) {
          if (name.find(".tavhost-") == std::string::npos) continue;
          if (name.find(".tavhost-journal-") != std::string::npos) {
            const std::string text = renamed(ReadText(P(name)));
            std::ofstream(P(name), std::ios::binary) << text;
          }
          ASSERT_EQ(0, rename(P(name).c_str(), P(renamed(name)).c_str())) << name;
        }
        ASSERT_NE(std::string::npos, Listing().find("out.png.tavhost-journal-1\n")) << Listing();
      }
      const std::string before = Listing();
      const Result r = host(reader.args);
      EXPECT_EQ(0, r.code) << what << ": " << r.err;
      if (!reader.expected.empty()) {
        EXPECT_EQ(reader.expected, r.out) << what;
      }
      EXPECT_TRUE(newImage == ReadText(P("out.png"))) << what << ": the new image, from\n" << before;
      EXPECT_EQ(newDescriptor, ReadText(P("d.txt"))) << what;
      EXPECT_EQ(std::string::npos, Listing().find(".tavhost-")) << what << ":\n" << Listing();
    }
  }
}

TEST_F(TavhostTest, ASignalAtAnyPointOfARunLeavesItsOutputSetWholeForItsReaders) {
  // Two runs of the filter plug-in (its worker threads alive, as in every product run) write one
  // set: an image, a record and a descriptor. Runs alternate between them over the set and are
  // ended by SIGTERM or SIGKILL at a step of their commit, or at a random moment; then a reader
  // (dump-descriptor, or a play of the descriptor) runs before any other run. The set must then
  // hold the three files of one run; a SIGTERM during the commit ends the run only once its set
  // is whole, with nothing left for a reader to finish.
  const Image coffee = ReadImageFile(Coffee()).layer;
  Image small = Image::Make(96, 64, coffee.bits, coffee.colour, false);
  for (size_t p = 0; p < small.planes.size(); ++p)
    for (int32_t y = 0; y < 64; ++y)
      for (int32_t x = 0; x < 96; ++x) small.planes[p].Set(x, y, coffee.planes[p].At(x + 200, y + 150));
  WriteImageFile(P("small.png"), small);
  const std::string config = P("config"), system = P("system"), data = P("data");
  const std::vector<tavtest::EnvChange> env = {
      {"XDG_CONFIG_HOME", config.c_str()}, {"XDG_CONFIG_DIRS", system.c_str()}, {"XDG_DATA_HOME", data.c_str()}};
  const std::vector<std::string> set = {P("out.png"), P("record.txt"), P("d.txt")};
  const std::vector<std::string> runs[2] = {
      {"run", P("small.png"), set[0], "--filter", "lup3::Foliage", "--record", set[1], "--save-descriptor", set[2]},
      {"run", P("small.png"), set[0], "--filter", "lup3::Fog", "--record", set[1], "--save-descriptor", set[2]}};
  auto held = [&] {
    std::vector<std::string> files;
    for (const std::string& f : set) files.push_back(tavtest::ReadText(f));
    return files;
  };
  std::vector<std::string> made[2];
  // Whose each file of the set is: "0" or "1" for a run's, "?" for neither.
  auto whose = [&](const std::vector<std::string>& files) {
    std::string out;
    for (size_t f = 0; f < files.size(); ++f) out += files[f] == made[0][f] ? '0' : files[f] == made[1][f] ? '1' : '?';
    return out;
  };
  auto leftOver = [&] {
    const std::string names = Listing();
    return names.find(".tavhost-") != std::string::npos ? names : std::string();
  };
  auto finish = [&](pid_t pid) {
    int status = 0;
    EXPECT_EQ(pid, waitpid(pid, &status, 0));
    return status;
  };
  for (int r = 0; r < 2; ++r) {
    const int status = finish(StartHost(runs[r], dir, env, -1));
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << tavtest::ReadText(P("stderr.txt"));
    made[r] = held();
  }
  ASSERT_EQ("???", whose({"", "", ""}));
  for (size_t f = 0; f < set.size(); ++f) ASSERT_NE(made[0][f], made[1][f]) << set[f];

  std::mt19937 random(72);
  int holds = 1;  // the set holds the second run's files
  for (int i = 0; i < 12; ++i) {
    const int run = 1 - holds;
    const int sig = i % 2 == 0 ? SIGTERM : SIGKILL;
    const bool inCommit = i < 8;
    // 3 journals written, 3 renames, 3 journals removed.
    const int step = std::uniform_int_distribution<int>(1, 9)(random);
    const int delayMs = std::uniform_int_distribution<int>(0, 1500)(random);
    const std::string what = "round " + std::to_string(i) + (sig == SIGTERM ? ", SIGTERM" : ", SIGKILL") +
                             (inCommit ? " at commit step " + std::to_string(step)
                                       : " after " + std::to_string(delayMs) + " ms");
    int sockets[2] = {-1, -1};
    if (inCommit) {
      ASSERT_EQ(0, socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets));
    }
    const pid_t pid = StartHost(runs[run], dir, env, sockets[1]);
    ASSERT_GT(pid, 0);
    if (inCommit) {
      close(sockets[1]);
      int steps = 0;
      char b = 0;
      pollfd waiting{sockets[0], POLLIN, 0};
      // (The bound only keeps a broken host from hanging the suite.)
      while (poll(&waiting, 1, 120000) == 1 && recv(sockets[0], &b, 1, 0) == 1) {
        if (++steps == step) kill(pid, sig);
        send(sockets[0], "g", 1, MSG_NOSIGNAL);
      }
      close(sockets[0]);
      EXPECT_GE(steps, step) << what << ": " << tavtest::ReadText(P("stderr.txt"));
    } else {
      usleep(useconds_t(delayMs) * 1000);
      kill(pid, sig);
    }
    const int status = finish(pid);
    if (inCommit && sig == SIGTERM) {
      // Ended by the signal, once its set was whole.
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << what;
      EXPECT_EQ(std::string(3, char('0' + run)), whose(held())) << what << ": the set before any reader";
      EXPECT_EQ("", leftOver()) << what;
    }
    Result reader;
    if (i / 2 % 2 == 0) {  // after a SIGTERM and after a SIGKILL
      reader = RunHost({"dump-descriptor", set[2]}, dir);
      EXPECT_EQ(tavtest::ReadText(set[2]), reader.out) << what;
    } else {
      reader = tavtest::RunHost({"play", P("small.png"), P("played.png"), "--descriptor", set[2]}, P("stdout.txt"),
                                P("stderr.txt"), env);
    }
    EXPECT_EQ(0, reader.code) << what << ": " << reader.err;
    const std::string now = whose(held());
    ASSERT_TRUE(now == "000" || now == "111") << what << ": the set after its reader is " << now;
    holds = now[0] - '0';
  }
  // What a killed run left beside files that no reader read goes with the next run over the set.
  const int status = finish(StartHost(runs[0], dir, env, -1));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << tavtest::ReadText(P("stderr.txt"));
  EXPECT_EQ("000", whose(held()));
  EXPECT_EQ("", leftOver());
}
