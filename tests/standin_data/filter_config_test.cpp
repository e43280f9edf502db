// Whether the product's configuration certainly leaves a filter out: only a list the plug-in would
// read, in every language block it may choose, that lacks the filter says so.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "standin/filter_config.h"
#include "test_dir.h"

namespace standin {
namespace {

struct ConfigCase {
  const char* body;
  bool leavesOutFoliage;
};

TEST(FilterConfiguration, OnlyAListEveryBlockGivesWithoutTheFilterLeavesItOut) {
  const ConfigCase kCases[] = {
      {"<root><localization><language>en</language><twirler><tab><f><param name=\"lup3::Vignette\"/></f></tab>"
       "</twirler></localization><arch><m64>yes</m64></arch></root>",
       true},
      // A "string" the param begins with names the filter in place of the attribute.
      {"<root><localization><language>en</language><twirler><tab><f><param name=\"lup3::Foliage\">"
       "<string>lup3::Vignette</string></param></f></tab></twirler></localization></root>",
       true},
      {"<root><localization><language>en</language><twirler><tab><f><param name=\"SelectedFilter\">\n  "
       "<string>lup3::Foliage</string></param></f></tab></twirler></localization></root>",
       false},
      // Text before the "string" makes the attribute the name.
      {"<root><localization><language>en</language><twirler><tab><f><param name=\"lup3::Foliage\">x"
       "<string>lup3::Vignette</string></param></f></tab></twirler></localization></root>",
       false},
      // No language blocks: the element under the root holds the twirler.
      {"<root><block><twirler><tab><f><param name=\"lup3::Vignette\"/></f></tab></twirler></block></root>", true},
      {"<root><twirler><tab><f><param name=\"lup3::Vignette\"/></f></tab></twirler></root>", false},
      // Another language's block lists it, or has no list: which is read depends on the language.
      {"<root><localization><language>en</language><twirler><tab><f><param name=\"lup3::Vignette\"/></f></tab>"
       "</twirler></localization><localization><language>de</language><twirler><tab><f>"
       "<param name=\"lup3::Foliage\"/></f></tab></twirler></localization></root>",
       false},
      {"<root><localization><language>en</language><twirler><tab><f><param name=\"lup3::Vignette\"/></f></tab>"
       "</twirler></localization><localization><language>de</language></localization></root>",
       false},
      // Lists the plug-in does not take: an empty one, none under another root, one outside a tab.
      {"<root><localization><language>en</language><twirler><tab/></twirler></localization></root>", false},
      {"<sections><localization><language>en</language><twirler><tab><f><param name=\"lup3::Vignette\"/></f>"
       "</tab></twirler></localization></sections>",
       false},
      {"<root><b><twirler><other><f><param name=\"lup3::Vignette\"/></f></other></twirler></b></root>", false},
      {"<root><b><twirler><tab><f><param name=\"lup3::Vignette\"/></f></tab>", false},  // not well-formed
      {"<!DOCTYPE r [<!ENTITY e \"lup3::Vignette\">]><root><b><twirler><tab><f><param name=\"&e;\"/></f></tab>"
       "</twirler></b></root>",
       false},
  };
  TestDir dir;
  for (const ConfigCase& c : kCases) {
    std::ofstream(dir / "LUP3Vavirozu.config") << c.body;
    EXPECT_EQ(c.leavesOutFoliage, ConfigurationLeavesOut(dir / "LUP3Vavirozu.config", "lup3::Foliage")) << c.body;
  }
  EXPECT_FALSE(ConfigurationLeavesOut(dir / "none.config", "lup3::Foliage"));
}

TEST(FilterConfiguration, TheFileBesideTheBundleWhereverALinkLeads) {
  TestDir dir;
  std::filesystem::create_directories(dir / "real/b.plugin");
  std::filesystem::create_directory_symlink(dir / "real/b.plugin", dir / "link.plugin");
  const std::string real = std::filesystem::canonical(dir / "real").string();
  EXPECT_EQ(real + "/LUP3Vavirozu.config", FilterConfigurationPath(dir / "link.plugin"));
  EXPECT_EQ(real + "/LUP3Vavirozu.config", FilterConfigurationPath(dir / "real/b.plugin"));
  EXPECT_EQ("", FilterConfigurationPath(dir / "missing.plugin"));
}

}  // namespace
}  // namespace standin
