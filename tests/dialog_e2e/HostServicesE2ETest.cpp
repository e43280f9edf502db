// The dialog's use of the host's services end to end through tavhost: a scripted click on a colour
// button whose picker the host's own script answers, and the pictures a host of version 12 draws.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "TestProcess.h"
#include "standin/image_io.h"

namespace {

using namespace standin;

using tavtest::Env;
using tavtest::ReadText;
using Result = tavtest::ProcessResult;

class HostServices : public ::testing::Test {
 protected:
  void SetUp() override {
    char d[] = "/tmp/host_services_e2e_XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(d));
    dir = d;
    // A user who applies to the current layer: OK writes the image.
    mkdir((dir + "/config").c_str(), 0700);
    std::ofstream(dir + "/config/com.tavsoftware.lup3zurovivu.prefs") << "Layer=0\n";
  }
  void TearDown() override {
    if (!HasFailure()) std::system(("rm -rf " + dir).c_str());
  }
  std::string P(const std::string& name) const { return dir + "/" + name; }
  Result Host(const std::vector<std::string>& args) {
    const std::string config = dir + "/config", data = dir + "/data";
    return tavtest::RunHost(args, P("stdout.txt"), P("stderr.txt"),
                            {{"HOME", dir.c_str()}, {"XDG_CONFIG_HOME", config.c_str()}, {"XDG_DATA_HOME", data.c_str()}},
                            180);
  }

  std::string dir;
  const std::string photo = Env("TAV_SOURCE_DIR") + "/resources/samples/chelsea.png";
};

// A click on Vignette's colour button opens the host's picker from inside the dialog; the host's
// queue answers it, and OK stores what it answered. Without colour services the toolkit's own
// dialog comes instead, and the next scripted answer closes it.
TEST_F(HostServices, AScriptedClickOnAColourButtonIsAnsweredByThePickersScript) {
  const struct Case {
    std::vector<std::string> extra;
    const char* colour;
  } cases[] = {
      {{"--pick-colour", "10,20,30"}, "(10,20,30)"},
      {{"--pick-colour", "cancel"}, "(255,255,255)"},
      {{"--no-colour-services", "--answer", "key:Escape"}, "(255,255,255)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.extra[0] + " " + c.extra[1]);
    std::vector<std::string> args = {"run", photo, P("out.png"), "--filter", "lup3::Vignette", "--show-dialog",
                                     "--answer", "click:advancedColor1@50%x50%,click:OK@50%x50%",
                                     "--save-descriptor", P("out.desc")};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    std::remove(P("out.desc").c_str());
    const Result r = Host(args);
    ASSERT_FALSE(r.hung) << "the dialog froze";
    EXPECT_EQ(0, r.code) << r.err;
    EXPECT_EQ(std::string::npos, r.err.find("assertion")) << r.err;
    EXPECT_EQ(std::string::npos, r.err.find("did not end the dialog")) << r.err;
    const std::string desc = ReadText(P("out.desc"));
    EXPECT_NE(std::string::npos, desc.find(std::string("col:lup3::Vignette.advancedColor1=") + c.colour)) << desc;
  }
}

}  // namespace
