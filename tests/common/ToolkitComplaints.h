// The toolkit's and its libraries' complaints in what a run wrote on standard error: a
// "Gtk-CRITICAL **", "GLib-GObject-CRITICAL **", "Gdk-WARNING **" (and the like) line says the
// program misused them, even where the run otherwise did what it should. The suites that show
// dialogs and choosers fail a row that prints one. Header-only: each suite is its own program.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <sstream>
#include <string>
#include <vector>

namespace tavtest {

// Whether line carries a log domain ("Gtk", "GLib-GObject", "Pango", ...) followed by "-CRITICAL **"
// or "-WARNING **", as the toolkit's default log handler writes them. Scanned by hand: std::regex
// recurses once a character, and some runs write lines of many kilobytes.
inline bool IsToolkitComplaint(const std::string& line) {
  for (const char* level : {"-CRITICAL **", "-WARNING **"}) {
    for (size_t at = line.find(level); at != std::string::npos; at = line.find(level, at + 1)) {
      size_t begin = at;
      while (begin > 0 && (std::isalnum(static_cast<unsigned char>(line[begin - 1])) || line[begin - 1] == '-')) --begin;
      if (begin < at && std::isalpha(static_cast<unsigned char>(line[begin]))) return true;
    }
  }
  return false;
}

// The lines of text that carry such a complaint.
inline std::vector<std::string> ToolkitComplaintLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (IsToolkitComplaint(line)) lines.push_back(line);
  return lines;
}

// For EXPECT_TRUE: success when text holds no complaint, else a failure that quotes each line.
inline ::testing::AssertionResult NoToolkitComplaint(const std::string& text) {
  const std::vector<std::string> lines = ToolkitComplaintLines(text);
  if (lines.empty()) return ::testing::AssertionSuccess();
  ::testing::AssertionResult failure = ::testing::AssertionFailure();
  failure << "the run's standard error holds a toolkit complaint:";
  for (const std::string& line : lines) failure << "\n  " << line;
  return failure;
}

// Whether a tavhost or tavinstaller command line may show a window (a dialog, a chooser, the about
// box, the palette or the installer's window): the runs whose rows check for complaints where a
// suite mixes them with runs that show nothing.
inline bool MayShowAWindow(const std::vector<std::string>& args) {
  for (const std::string& a : args)
    if (a == "about" || a == "--show-dialog" || a == "--screenshot" || a == "--no-scripting" || a == "--show" ||
        a == "--answer")
      return true;
  return false;
}

// Fails the row when a run whose command line may show a window wrote a complaint.
inline void ExpectNoToolkitComplaintWhereShown(const std::vector<std::string>& args, const std::string& err) {
  if (MayShowAWindow(args)) {
    EXPECT_TRUE(NoToolkitComplaint(err));
  }
}

}  // namespace tavtest
