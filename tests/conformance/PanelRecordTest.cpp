// Every registered filter's panel description and the defaults it writes, against the record
// kept beside this file. The filters declare their parameters in tables from which both are made;
// the record holds them to what the bundle has always written, byte for byte.
//
// After a deliberate change of a panel or a default, rewrite the record with
// TAV_WRITE_PANEL_RECORD=1 and review its diff.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "ConformanceHost.h"
#include "ParamTable.h"
#include "ipmModule.h"
#include "tavHostInterface.h"

namespace {

std::string Record() {
  std::ostringstream out;
  for (const ipmFilterNode* node = ipmGetModuleInfo()->filters; node; node = node->next) {
    conformance::ConformanceHost host;
    std::unique_ptr<ipmFilter> filter(node->factory(host.get()));
    out << "== " << node->classId << "\n";
    IPM_CALL_GETUIDESCRIPTION call{nullptr};
    const int status = filter->GetUIDescription(&call);
    out << "description " << status << "\n" << (call.text ? call.text : "(none)") << "\n";
    out << "defaults " << filter->GetDefaultParameters() << "\n";
    for (const auto& [name, value] : host.intWrites) out << "int " << name << " " << value << "\n";
    for (const std::string& name : host.writes)
      if (host.colours.count(name)) {
        const tavColor& c = host.colours.at(name);
        char line[160];
        std::snprintf(line, sizeof line, "colour %s %.17g %.17g %.17g\n", name.c_str(), c.red, c.green, c.blue);
        out << line;
      } else if (host.bitmaps.count(name)) {
        out << "bitmap " << name << (host.bitmaps.at(name) ? "" : " (null)") << "\n";
      }
    for (const auto& [name, p] : host.points) out << "point " << name << " " << p.x << " " << p.y << "\n";
    for (const auto& [name, lut] : host.luts) out << "lut " << name << " " << lut.size() << "\n";
    for (const auto& [name, s] : host.strings) out << "string " << name << " " << s << "\n";
  }
  return out.str();
}

TEST(EveryRegisteredFilter, PanelsAndDefaultsAreAsRecorded) {
  const std::string path = TAV_PANEL_RECORD;
  const std::string now = Record();
  if (std::getenv("TAV_WRITE_PANEL_RECORD")) {
    std::ofstream(path, std::ios::binary) << now;
    GTEST_SKIP() << "record written to " << path;
  }
  std::ifstream in(path, std::ios::binary);
  ASSERT_TRUE(in) << path;
  std::ostringstream kept;
  kept << in.rdbuf();
  if (kept.str() == now) return;
  // Name the first filter whose lines differ, with both lines, instead of two walls of text.
  std::istringstream a(kept.str()), b(now);
  std::string la, lb, filter;
  for (int line = 1;; ++line) {
    const bool ga = static_cast<bool>(std::getline(a, la)), gb = static_cast<bool>(std::getline(b, lb));
    if (!ga && !gb) break;
    if (gb && lb.rfind("== ", 0) == 0) filter = lb;
    if (la != lb || ga != gb) {
      ADD_FAILURE() << "line " << line << " (" << filter << ")\nrecorded: " << (ga ? la : "(end)")
                    << "\nnow:      " << (gb ? lb : "(end)");
      return;
    }
  }
}

// The table's reads hold a value to its range (INT_MIN and INT_MAX included), keep the field
// when the read fails, and ReadAsIs passes any value through; defaults go out in table order.
TEST(ParamTable, ReadsHoldToTheRangeAndDefaultsFollowTheTable) {
  using tav::params::IntParam;
  static constexpr IntParam kTable[] = {
      {"b", "", -10, 20, 7, "%"},
      tav::params::Choice("a", 3, 2),
      tav::params::Twin(kTable[0], "b_2"),
  };
  conformance::ConformanceHost record;
  tavHostInterface host(record.get());
  EXPECT_EQ(0, tav::params::WriteDefaults(host, kTable));
  const std::vector<std::pair<std::string, int>> written = {{"b", 7}, {"a", 2}, {"b_2", 7}};
  EXPECT_EQ(written, record.intWrites);

  const struct { int32_t stored, held; } kCases[] = {
      {INT32_MIN, -10}, {-11, -10}, {-10, -10}, {5, 5}, {20, 20}, {21, 20}, {INT32_MAX, 20}};
  for (const auto& c : kCases) {
    record.ints["b"] = c.stored;
    int32_t field = 99;
    EXPECT_EQ(0, tav::params::Read(host, kTable[0], field));
    EXPECT_EQ(c.held, field) << c.stored;
    EXPECT_EQ(0, tav::params::ReadAsIs(host, kTable[0], field));
    EXPECT_EQ(c.stored, field);
  }
  int32_t field = 4;
  EXPECT_NE(0, tav::params::Read(host, IntParam{"missing", "", 0, 1, 0}, field));
  EXPECT_EQ(4, field);
  EXPECT_EQ(2, tav::params::Find(kTable, "a").maxValue);
}

}  // namespace
