// The filter dialog end to end through tavhost: each test runs in a private user folder whose
// user chose to apply to the current layer, unless the fixture is a fresh user's.
#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "TestProcess.h"
#include "ToolkitComplaints.h"

class DialogEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    char d[] = "/tmp/dialog_e2e_XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(d));
    dir = d;
    // A user who chose in Settings to apply to the current layer ("Layer" 0): OK writes the image.
    mkdir((dir + "/config").c_str(), 0700);
    if (!FreshUser()) std::ofstream(dir + "/config/com.tavsoftware.lup3zurovivu.prefs") << "Layer=0\n";
  }
  virtual bool FreshUser() const { return false; }
  void TearDown() override {
    if (!HasFailure()) std::system(("rm -rf " + dir).c_str());
  }

  std::string P(const std::string& name) const { return dir + "/" + name; }

  // On the suite's display, or with `privateServer` on the private X server tavhost starts where
  // DISPLAY is unset.
  tavtest::ProcessResult Host(const std::vector<std::string>& args, bool privateServer = false) {
    const std::string config = dir + "/config", data = dir + "/data";
    std::vector<tavtest::EnvChange> env{
        {"HOME", dir.c_str()}, {"XDG_CONFIG_HOME", config.c_str()}, {"XDG_DATA_HOME", data.c_str()}};
    if (privateServer) env.emplace_back("DISPLAY", nullptr);
    const tavtest::ProcessResult r = tavtest::RunHost(args, P("stdout.txt"), P("stderr.txt"), env, watchdogSeconds);
    EXPECT_TRUE(tavtest::NoToolkitComplaint(r.err));
    return r;
  }

  std::string dir;
  int watchdogSeconds = 0;  // none: the suite's own timeout ends a hung run
  const std::string photo = tavtest::Env("TAV_SOURCE_DIR") + "/resources/samples/chelsea.png";
};
