// Control points through the stand-in editor: a scripted run of the vignette with two selection
// points on the sample photograph writes every point parameter into the scripting descriptor, the
// points change the image, and a play of that descriptor gives the same image again.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "standin/image_io.h"
#include "TestProcess.h"

namespace {

using tavtest::Env;
using tavtest::ReadText;

class ScriptedPoints : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the unique name over the six X characters in place, so the template has to be
    // a writable array and not a pointer to a literal.
    char tmpl[] = "/tmp/tav-cp-runXXXXXX";
    dir = mkdtemp(tmpl);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  int Host(std::vector<std::string> args, const std::string& output = "/dev/null") {
    // A command that starts with "dump-" goes out as given, while "run" and "play" get the plug-in
    // directory appended. args[0] is read first, so the list must not be empty.
    if (args[0].compare(0, 5, "dump-") != 0) args.insert(args.end(), {"--plugins", Env("TAV_PLUGINS_DIR")});
    return tavtest::RunHost(args, output, dir + "/err.txt").code;
  }
  std::string P(const char* name) const { return dir + "/" + name; }
  std::string dir;
};

const std::string F = "lup3::Vignette";
const std::string kPhoto = "/resources/samples/coffee.png";

std::vector<std::string> TwoPoints() {
  return {"--param", "int:" + F + ".ControlPointCount=2",
          "--param", "str:" + F + ".ControlPoint[0].type=selection",
          "--param", "pt:" + F + ".ControlPoint[0].pos=(150,120)",
          "--param", "dbl:" + F + ".ControlPoint[0].size=0.3",
          "--param", "int:" + F + ".ControlPoint[0].opacity=0",
          "--param", "str:" + F + ".ControlPoint[1].type=selection",
          "--param", "pt:" + F + ".ControlPoint[1].pos=(450,280)",
          "--param", "dbl:" + F + ".ControlPoint[1].size=0.2",
          "--param", "int:" + F + ".ControlPoint[1].opacity=60"};
}

TEST_F(ScriptedPoints, SurviveInTheDescriptorAndAPlayReproducesTheImage) {
  const std::string photo = Env("TAV_SOURCE_DIR") + kPhoto;
  ASSERT_EQ(0, Host({"run", photo, P("plain.png"), "--filter", F}));
  std::vector<std::string> run = {"run", photo, P("points.png"), "--filter", F, "--save-descriptor", P("points.desc")};
  for (const std::string& a : TwoPoints()) run.push_back(a);
  ASSERT_EQ(0, Host(run)) << ReadText(P("err.txt"));
  ASSERT_EQ(0, Host({"dump-descriptor", P("points.desc")}, P("dump.txt")));
  const std::string dump = ReadText(P("dump.txt"));
  // Texts are matched as the dump prints them: the size passed in as 0.3 comes back with four
  // decimals, as 0.3000.
  for (const char* text : {"int:lup3::Vignette.ControlPointCount=2", "pt:lup3::Vignette.ControlPoint[0].pos=(150,120)",
                           "dbl:lup3::Vignette.ControlPoint[0].size=0.3000", "int:lup3::Vignette.ControlPoint[0].opacity=0",
                           "str:lup3::Vignette.ControlPoint[1].type=selection",
                           "pt:lup3::Vignette.ControlPoint[1].pos=(450,280)",
                           "int:lup3::Vignette.ControlPoint[1].opacity=60"})
    EXPECT_NE(std::string::npos, dump.find(text)) << text << "\n" << dump;

  // Neither --filter nor --param is given here, so the filter and its points can come only from
  // the saved descriptor.
  ASSERT_EQ(0, Host({"play", photo, P("played.png"), "--descriptor", P("points.desc")})) << ReadText(P("err.txt"));
  const standin::Document plain = standin::ReadImageFile(P("plain.png"));
  const standin::Document points = standin::ReadImageFile(P("points.png"));
  const standin::Document played = standin::ReadImageFile(P("played.png"));
  ASSERT_EQ(3u, points.layer.planes.size());
  EXPECT_NE(plain.layer.planes, points.layer.planes);  // the points act on the image
  // Equality is exact, sample by sample, with no tolerance.
  EXPECT_EQ(points.layer.planes, played.layer.planes);
}

}  // namespace
