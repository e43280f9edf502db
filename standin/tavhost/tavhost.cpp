// tavhost: the stand-in editor on the command line. It loads a filter plug-in bundle, runs it
// over an image file as an editor would (about, a scripted play, a repeat, a replay of a saved
// descriptor) and decodes the files it keeps (state, descriptors).
//
// Exit codes: 0 done; 2 the plug-in answered user-cancelled (-128); 3 it answered another error
// (printed); 4 usage, input or output error (standard output included); 5 the work is the
// palette's; 6 the display went away; 70 a toolkit assertion failed in a run nobody watches (the
// assertion is printed). Bad input is refused before the plug-in runs, and every output file is
// written whole or not at all (a link is written through; a device or a FIFO is written into).
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <climits>
#include <dirent.h>
#include <cmath>
#include <iterator>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "Answers.h"
#include "Display.h"
#include "PaletteCommand.h"
#include "StandardOutput.h"
#include "StoredTexts.h"
#include "ValueTexts.h"
#include "pl/dialog_script.h"
#include "pl/filter_listing.h"
#include "pl/folders.h"
#include "standin/colour.h"
#include "standin/descriptor.h"
#include "standin/automation/own_window.h"
#include "standin/descriptor_procs.h"
#include "standin/display_gone_handler.h"
#include "standin/engine/colour_chooser.h"
#include "standin/engine/host.h"
#include "standin/engine/loader.h"
#include "standin/engine/param_handle.h"
#include "standin/engine/recorder.h"
#include "standin/error.h"
#include "standin/filter_config.h"
#include "standin/handles.h"
#include "standin/image_io.h"
#include "standin/output_files.h"
#include "standin/panel_ranges.h"
#include "standin/state_file.h"
#include "standin/toolkit_words.h"

#ifndef TAVHOST_DEFAULT_PLUGINS_DIR
#define TAVHOST_DEFAULT_PLUGINS_DIR "plugins"
#endif

namespace {

using namespace standin;

constexpr int kExitOk = 0;
constexpr int kExitCancelled = 2;
constexpr int kExitEntryError = 3;
constexpr int kExitUsage = 4;
constexpr int kExitNotApplied = 5;

// The usage, in parts: `tavhost --help` prints them all, `tavhost COMMAND --help` the parts of the
// command.
const char kUsageHead[] = "usage: tavhost COMMAND ...\n";
const char kUsageHelp[] =
    "  help [COMMAND] (or --help, -h; COMMAND ... --help, -h) prints this usage, or the command's part\n";
const char kUsageFilterServer[] =
    "  filter-server --fd N --plugin BUNDLE [--answer ANSWER]...\n"
    "          the palette's own: runs the filter plug-in for the palette's filter event, its requests coming\n"
    "          over descriptor N (palette starts it; it is no command to run by hand)\n";
const char kUsageAbout[] = "  about [--record FILE] [--screenshot FILE] [--answer ANSWER]... [--timings]\n";
const char kUsageRun[] =
    "  run IN OUT --filter ID [--param TEXT]... [--set [tag:]NAME=VALUE]... [--defaults | --state FILE]\n"
    "             [--mode rgb|grey|cmyk|lab] [--depth 8|16] [--selection MASK] [--keep-mode] [--show-dialog]\n"
    "             each parameter once (by --set or --param); a str value is UTF-8 text\n";
const char kUsageRepeat[] = "  repeat IN OUT --state FILE\n";
const char kUsagePlay[] = "  play IN OUT --descriptor FILE [--show-dialog] [--state FILE]\n";
const char kUsageDumps[] =
    "  dump-state FILE\n"
    "  dump-descriptor FILE\n";
const char kUsageFilters[] =
    "  filters [--plugins DIR | --plugin BUNDLE]\n"
    "          lists the filters the plug-in offers in its language, one a line: ID, name and categories,\n"
    "          separated by tabs (ID is what run --filter takes)\n";
const char kUsagePalette[] =
    "  palette IN [--show] [--save OUT] [--fake-filter DRES[,DRES]...] [--events SCRIPT] [--plugins DIR]\n"
    "          [--record FILE] [--answer ANSWER]... [--host-limits full|limited|version:N|fail]\n"
    "          [--filter-event CODE] [--notify-nested] [--headless] [--max-megapixels N]\n"
    "          loads DaubKit/DaubPalette.plugin: Startup, 'Ntfy' (and \"Do It\" with --show), the script's events,\n"
    "          Shutdown; --save writes the document as it is then. With --show on your display and no script,\n"
    "          the palette stays until you close its window. Script lines: play CODE [DESCRIPTOR-FILE|-]\n"
    "          [OPTION], notify CODE [DESCRIPTOR-FILE], open IMAGE, doit PLAYINFO, wait MS (0 to 60000);\n"
    "          # starts a comment; a file name is the rest of its line, spaces and all (play's descriptor\n"
    "          runs to its OPTION, a whole number at the line's end). CODE is a four-character event code;\n"
    "          the filter plug-in's event is the one --filter-event names (none without it). The filter's\n"
    "          event runs the filter plug-in in a child process unless --fake-filter answers it. --headless\n"
    "          makes the palette without its window; script lines then give its commands: palette run\n"
    "          SECTION FILTER (indexes from 0: the sections by their files' sectionPosition, a section's\n"
    "          filters in its file's order), palette tool paint|erase|fill|clear, palette apply [layer],\n"
    "          palette discard, palette state. IN and open's IMAGE are regular files. With its window\n"
    "          they press its buttons: palette click|right-click LABEL, palette tab CAPTION, palette geometry\n"
    "          X Y W H, palette picture FILE, palette state, palette close (its close box; the run ends there);\n"
    "          answer ANSWER answers the palette's own dialogs (default: their default button in a run\n"
    "          with a script, headless or on a private display). The user's\n"
    "          strokes: paint X Y WIDTH HEIGHT (current tool); save FILE writes the document as seen\n";
const char kUsageOptions[] =
    "options of about, run, repeat and play: --plugins DIR | --plugin BUNDLE, --record FILE, --timings (where a\n"
    "  run's time went, on stderr), the dialogs' and the host knobs below; of run, repeat and play also\n"
    "  --exif FILE, --save-descriptor FILE, --state FILE, --selection MASK, --mode, --depth, --keep-mode,\n"
    "  --max-megapixels N (largest image read, default 300), --smallest-png (slow, smallest PNG files).\n"
    "  An option the command does not take, or an empty value, is refused (exit 4); -- ends the options (the\n"
    "  words after it are files). Images, masks and the other files read are regular files: a pipe, a FIFO,\n"
    "  a socket or a device is refused, never waited on\n";
const char kUsageDialogs[] =
    "dialogs: --screenshot FILE (each dialog the plug-in shows, once idle, as a PNG; FILE-2.png ... for\n"
    "  later ones; a run that showed none says so and writes no FILE), --answer\n"
    "  default|button:NAME|key:NAME|click:NAME@XxY|drag:NAME@XxY-XxY[,...] (one per\n"
    "  dialog, the last repeats; the host's colour chooser takes the next one not yet given, and is\n"
    "  cancelled when none is left; a key is Return, Enter, Escape, Tab, Space or one character; an answer\n"
    "  that names no window of its dialog, or leaves it open 30 s after its last step, ends the run in one\n"
    "  line, exit 4, and so do 100 answers to one dialog that still comes back; without it every run but\n"
    "  play --show-dialog answers each dialog with its default button)\n";
const char kUsageKnobs[] =
    "host knobs: --tile-size N, --no-alt-layouts, --no-big-doc, --host-sig CODE, --abort-after K,\n"
    "  --fail-advance-at K, --align-offset N, --row-pad N, --zero-plane-bytes, --zero-column-bytes,\n"
    "  --host-version N, --no-colour-services, --no-colour-space-suite, --colour-maths plain|standard,\n"
    "  --pick-colour R,G,B|cancel, --no-scripting (no descriptor in or out, so no --set, --param or\n"
    "  --save-descriptor: without --show-dialog the plug-in applies the filter --state FILE selects, else\n"
    "  none), --smart-object (the target layer is a smart object)\n";
const char kUsageWindows[] =
    "run and play with --show-dialog show the filter's dialog (play info 1), and about its About window,\n"
    "  on the display, else on a private one; without --answer a person answers it, unless the display\n"
    "  is private. A filter the plug-in does not have is refused before its dialog opens (exit 3)\n"
    "run, repeat and play without a window (no --show-dialog, --screenshot, --no-scripting or --answer\n"
    "  other than default) need no display: the plug-in's warnings then go to stderr\n";
const char kUsageExits[] =
    "exit codes: 0 written, 2 cancelled, 3 the plug-in's error, 4 bad input (a scripted answer that names\n"
    "  nothing or never ends its dialog too) or an output that cannot be written (a file, standard output,\n"
    "  the --timings line; a reader of standard output or error that stops early, as | head does, is no\n"
    "  failure), 5 the dialog ended with Brush or a separate layer, which only the palette carries out,\n"
    "  6 no display (the one DISPLAY names does not answer at the start, the toolkit cannot open it, or\n"
    "  it went away: its X server ended or the connection broke; a palette whose own connection the window\n"
    "  system cut while the display lives ends as at a close, and a run, play or about whose window it\n"
    "  closed so ends as cancelled, exit 2), 70 a toolkit assertion failed in a run nobody watches;\n"
    "  after 5, 6 and 70, and that 2, none of the run's outputs is written but the pictures of dialogs\n"
    "  already shown\n";
const char kUsageOutputs[] =
    "output files: a link is written through (the file it leads to is replaced, the link stays); a device\n"
    "  or a FIFO is written into where it stands (a TIFF image only goes into a regular file); a replaced\n"
    "  file keeps its mode, owner and group, a new one gets 0666 less the umask, and a file you may not\n"
    "  write is refused before any work\n";

// The usage of one command (the parts it needs), or all of it for any other.
std::string UsageOf(const std::string& command) {
  std::string text = kUsageHead;
  const bool plays = command == "run" || command == "repeat" || command == "play";
  if (command == "about") text += kUsageAbout;
  else if (command == "run") text += kUsageRun;
  else if (command == "repeat") text += kUsageRepeat;
  else if (command == "play") text += kUsagePlay;
  else if (command == "dump-state" || command == "dump-descriptor") text += kUsageDumps;
  else if (command == "filters") text += kUsageFilters;
  else if (command == "palette") text += kUsagePalette;
  else if (command == "filter-server") return text + kUsageFilterServer;
  else
    return text + kUsageHelp + kUsageAbout + kUsageRun + kUsageRepeat + kUsagePlay + kUsageDumps + kUsageFilters +
           kUsagePalette + kUsageFilterServer + kUsageOptions + kUsageDialogs + kUsageKnobs + kUsageWindows +
           kUsageExits + kUsageOutputs;
  if (command == "about" || plays) text = text + kUsageOptions + kUsageDialogs + kUsageKnobs + kUsageWindows;
  text += kUsageExits;
  if (command == "about" || plays || command == "palette") text += kUsageOutputs;
  return text;
}

// Messages can carry bytes from input files: control characters and bytes that are not UTF-8
// are shown as \xHH so that they cannot drive the terminal or garble the line.
std::string Printable(const std::string& text) {
  std::string out;
  const size_t n = text.size();
  for (size_t i = 0; i < n;) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    size_t len = 0;
    if (c >= 0x20 && c < 0x7F) len = 1;
    else if (c >= 0xC2 && c <= 0xDF) len = 2;
    else if (c >= 0xE0 && c <= 0xEF) len = 3;
    else if (c >= 0xF0 && c <= 0xF4) len = 4;
    bool ok = len > 0 && i + len <= n;
    for (size_t k = 1; ok && k < len; ++k) ok = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
    if (ok && len >= 3) {
      const unsigned char d = static_cast<unsigned char>(text[i + 1]);
      // No overlong forms, surrogates or code points past U+10FFFF.
      ok = !(c == 0xE0 && d < 0xA0) && !(c == 0xED && d >= 0xA0) && !(c == 0xF0 && d < 0x90) && !(c == 0xF4 && d >= 0x90);
    }
    if (ok && len == 2 && c == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0) ok = false;  // C1 controls
    if (ok) {
      out.append(text, i, len);
      i += len;
    } else {
      out += Format("\\x%02X", c);
      ++i;
    }
  }
  return out;
}

double SecondsSince(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

struct UsageError : std::runtime_error {
  explicit UsageError(const std::string& m) : std::runtime_error(m) {}
};

struct Options {
  std::string command;
  std::vector<std::string> positional;
  std::string plugins = TAVHOST_DEFAULT_PLUGINS_DIR;
  std::string plugin;
  std::string record, exif, saveDescriptor, state, descriptor, selection, filter;
  std::vector<std::string> params, sets;
  std::vector<std::pair<std::string, std::string>> parameterTexts;  // --param and --set, in order
  bool defaults = false, showDialog = false, keepMode = false, smallestPng = false, timings = false;
  int64_t maxPixels = kDefaultMaxPixels;
  std::optional<PlColourKind> mode;
  int depth = 0;
  HostKnobs knobs;
  std::vector<FilterHost::Pick> picks;
  std::string screenshot;
  std::vector<std::string> answers;
  // palette
  bool show = false, notifyNested = false, headless = false;
  std::string fakeFilter, events, hostLimits, filterEvent, save;
  int fd = -1;
  std::vector<std::string> given;  // the options named, in order
};

long ParseInteger(const std::string& option, const std::string& text, long lo, long hi) {
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || errno != 0 || v < lo || v > hi)
    throw UsageError(option + " takes a whole number from " + std::to_string(lo) + " to " + std::to_string(hi) +
                     ", not \"" + text + "\"");
  return v;
}

// One dialog answer, as Answers.h says.
std::string CheckAnswer(const std::string& answer) {
  const std::string why = tavhost::WhyNoAnswer(answer);
  if (!why.empty()) throw UsageError("--answer " + why);
  return answer;
}

FilterHost::Pick ParsePick(const std::string& text) {
  if (text == "cancel") return FilterHost::Pick{true, {0, 0, 0}};
  FilterHost::Pick pick{false, {0, 0, 0}};
  size_t start = 0;
  for (int i = 0; i < 3; ++i) {
    const size_t comma = text.find(',', start);
    if ((i < 2) != (comma != std::string::npos)) throw UsageError("--pick-colour takes R,G,B or cancel");
    const std::string part = text.substr(start, i < 2 ? comma - start : std::string::npos);
    pick.rgb[i] = static_cast<int16_t>(ParseInteger("--pick-colour", part, 0, 255));
    start = comma + 1;
  }
  return pick;
}

std::optional<std::vector<std::string>> OptionsOf(const std::string& command);

// The line for a word that names no command; a listing's usual name points to the one that lists.
std::string UnknownCommand(const std::string& word) {
  return "unknown command \"" + word + "\"" +
         (word == "list" ? "; tavhost filters lists the filters the plug-in offers" : "");
}

// The options that take a value (the next word), and those of them that name an output file.
bool TakesValue(const std::string& option) {
  static const char* const kValued[] = {
      "--plugins",    "--plugin",      "--record",   "--exif",        "--save-descriptor", "--state",
      "--descriptor", "--selection",   "--filter",   "--param",       "--set",             "--screenshot",
      "--answer",     "--mode",        "--depth",    "--tile-size",   "--host-sig",        "--abort-after",
      "--fail-advance-at", "--align-offset", "--row-pad", "--host-version", "--colour-maths", "--pick-colour",
      "--max-megapixels", "--fake-filter", "--save", "--events",       "--host-limits",     "--filter-event",
      "--fd"};
  return std::find(std::begin(kValued), std::end(kValued), option) != std::end(kValued);
}

bool NamesAnOutput(const std::string& option) {
  return option == "--record" || option == "--state" || option == "--save-descriptor" || option == "--screenshot" ||
         option == "--save";
}

// Whether the word ends the options: the words after `--` are files, whatever they begin with.
bool EndsTheOptions(const std::string& word) { return word == "--"; }

// The files a command line names as outputs, read as far as it can be whatever is wrong with it (an
// unknown option, a value refused or missing, --help among its words): the values of the output
// options and a run's OUT.
std::vector<std::string> OutputsNamed(int argc, char** argv) {
  std::vector<std::string> outputs, positional;
  const std::string command = argc >= 2 ? argv[1] : "";
  bool options = true;
  for (int i = command.compare(0, 1, "-") == 0 ? 1 : 2; i < argc; ++i) {
    const std::string a = argv[i];
    if (options && EndsTheOptions(a)) {
      options = false;
    } else if (!options || a.size() < 2 || a.compare(0, 2, "--") != 0) {
      if (!options || a != "-h") positional.push_back(a);
    } else if (TakesValue(a) && i + 1 < argc) {
      if (NamesAnOutput(a)) outputs.push_back(argv[i + 1]);
      // An option whose value is another option that takes one was most likely given none: the
      // word is read as that option too, so that the output it names is ended whichever was meant.
      if (!TakesValue(argv[i + 1])) ++i;
    }
  }
  if ((command == "run" || command == "repeat" || command == "play") && positional.size() >= 2)
    outputs.push_back(positional[1]);
  return outputs;
}

Options ParseOptions(int argc, char** argv) {
  Options o;
  if (argc < 2) throw UsageError("no command given");
  o.command = argv[1];
  // The command first: its options mean nothing to an unknown one.
  if (EndsTheOptions(o.command)) throw UsageError("no command given before --");
  if (o.command.compare(0, 1, "-") == 0) {
    bool known = false;
    for (const char* command : {"about", "run", "repeat", "play", "palette", "filters", "filter-server"}) {
      const std::vector<std::string> taken = *OptionsOf(command);
      known = known || std::find(taken.begin(), taken.end(), o.command) != taken.end();
    }
    throw UsageError(known ? "no command given before " + o.command : "unknown option " + o.command);
  }
  if (!OptionsOf(o.command)) throw UsageError(UnknownCommand(o.command));
  // An option with one value, given twice, would drop the first: refused. These take several.
  static const char* const kRepeatable[] = {"--param", "--set", "--answer", "--pick-colour"};
  std::vector<std::string> valued;
  auto value = [&](int& i) -> std::string {
    const std::string option = argv[i];
    if (!TakesValue(option)) throw std::logic_error(option + " is read as taking a value but not listed so");
    if (i + 1 >= argc) throw UsageError(option + " needs a value");
    const bool repeatable =
        std::find(std::begin(kRepeatable), std::end(kRepeatable), option) != std::end(kRepeatable);
    if (!repeatable && std::find(valued.begin(), valued.end(), option) != valued.end())
      throw UsageError(option + " is given twice; it takes one value");
    valued.push_back(option);
    // An empty value is none: taken, it would stand for the option not given (--fake-filter '' for
    // the real filter), or be said only later, as something else.
    if (!*argv[i + 1]) throw UsageError(option + " needs a value, not an empty one");
    return argv[++i];
  };
  // A file's name: an empty one names no file, so the option would be taken and dropped.
  auto file = [&](int& i) -> std::string {
    if (i + 1 < argc && !*argv[i + 1] && std::find(valued.begin(), valued.end(), argv[i]) == valued.end())
      throw UsageError(std::string(argv[i]) + " needs a file name");
    return value(i);
  };
  bool options = true;
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    if (options && EndsTheOptions(a)) {
      options = false;
      continue;
    }
    if (!options || a.size() < 2 || a.compare(0, 2, "--") != 0) {
      o.positional.push_back(a);
      continue;
    }
    o.given.push_back(a);
    if (a == "--plugins") {
      o.plugins = file(i);
    } else if (a == "--plugin") {
      o.plugin = file(i);
    } else if (a == "--record") {
      o.record = file(i);
    } else if (a == "--exif") {
      o.exif = file(i);
    } else if (a == "--save-descriptor") {
      o.saveDescriptor = file(i);
    } else if (a == "--state") {
      o.state = file(i);
    } else if (a == "--descriptor") {
      o.descriptor = file(i);
    } else if (a == "--selection") {
      o.selection = file(i);
    } else if (a == "--filter") {
      o.filter = value(i);
    } else if (a == "--param") {
      o.params.push_back(value(i));
      o.parameterTexts.emplace_back(a, o.params.back());
    } else if (a == "--set") {
      o.sets.push_back(value(i));
      o.parameterTexts.emplace_back(a, o.sets.back());
    } else if (a == "--defaults") {
      o.defaults = true;
    } else if (a == "--screenshot") {
      o.screenshot = file(i);
    } else if (a == "--answer") {
      o.answers.push_back(CheckAnswer(value(i)));
    } else if (a == "--show-dialog") {
      o.showDialog = true;
    } else if (a == "--keep-mode") {
      o.keepMode = true;
    } else if (a == "--mode") {
      const std::string m = value(i);
      if (m == "rgb") o.mode = kPlColourRGB;
      else if (m == "grey") o.mode = kPlColourGrey;
      else if (m == "cmyk") o.mode = kPlColourCMYK;
      else if (m == "lab") o.mode = kPlColourLab;
      else throw UsageError("--mode takes rgb, grey, cmyk or lab, not \"" + m + "\"");
    } else if (a == "--depth") {
      const std::string d = value(i);
      if (d != "8" && d != "16") throw UsageError("--depth takes 8 or 16, not \"" + d + "\"");
      o.depth = std::atoi(d.c_str());
    } else if (a == "--tile-size") {
      o.knobs.tileSize = static_cast<int16_t>(ParseInteger(a, value(i), 1, 32767));
    } else if (a == "--no-alt-layouts") {
      o.knobs.supportsAlternateLayouts = false;
    } else if (a == "--no-big-doc") {
      o.knobs.offerBigDocument = false;
    } else if (a == "--host-sig") {
      const std::string sig = value(i);
      if (sig.size() != 4) throw UsageError("--host-sig takes four characters");
      o.knobs.hostSig = PL_FOURCC(sig[0], sig[1], sig[2], sig[3]);
    } else if (a == "--abort-after") {
      o.knobs.abortAfter = int(ParseInteger(a, value(i), 1, 1 << 30));
    } else if (a == "--fail-advance-at") {
      o.knobs.failAdvanceStateAt = int(ParseInteger(a, value(i), 1, 1 << 30));
    } else if (a == "--align-offset") {
      o.knobs.alignOffset = int(ParseInteger(a, value(i), 0, 15));
    } else if (a == "--row-pad") {
      o.knobs.rowPad = int32_t(ParseInteger(a, value(i), 0, 4096));
    } else if (a == "--zero-plane-bytes") {
      o.knobs.zeroPlaneBytes = true;
    } else if (a == "--zero-column-bytes") {
      o.knobs.zeroColumnBytes = true;
    } else if (a == "--host-version") {
      o.knobs.hostMajorVersion = int(ParseInteger(a, value(i), 0, 32767));
    } else if (a == "--no-colour-services") {
      o.knobs.colourServices = false;
    } else if (a == "--no-colour-space-suite") {
      o.knobs.colourSpaceSuite = false;
    } else if (a == "--colour-maths") {
      const std::string m = value(i);
      if (m != "plain" && m != "standard") throw UsageError("--colour-maths takes plain or standard");
      o.knobs.plainColourMaths = m == "plain";
    } else if (a == "--pick-colour") {
      o.picks.push_back(ParsePick(value(i)));
    } else if (a == "--max-megapixels") {
      o.maxPixels = int64_t(ParseInteger(a, value(i), 1, 1000000)) * 1000000;
    } else if (a == "--timings") {
      o.timings = true;
    } else if (a == "--smallest-png") {
      o.smallestPng = true;
    } else if (a == "--no-scripting") {
      o.knobs.scripting = false;
    } else if (a == "--smart-object") {
      o.knobs.smartObject = true;
    } else if (a == "--show") {
      o.show = true;
    } else if (a == "--notify-nested") {
      o.notifyNested = true;
    } else if (a == "--headless") {
      o.headless = true;
    } else if (a == "--fake-filter") {
      o.fakeFilter = value(i);
    } else if (a == "--save") {
      o.save = file(i);
    } else if (a == "--events") {
      o.events = file(i);
    } else if (a == "--host-limits") {
      o.hostLimits = value(i);
    } else if (a == "--filter-event") {
      o.filterEvent = value(i);
    } else if (a == "--fd") {
      o.fd = int(ParseInteger(a, value(i), 0, 1 << 20));
    } else {
      throw UsageError("unknown option " + a);
    }
  }
  return o;
}

// Which options each command takes. An option a command would take and drop (a file it would never
// write, a value that would never reach anything) is refused instead, as an unknown one is.
const std::vector<std::string>& HostKnobOptions() {
  // What the host the filter plug-in meets is like: every call of the plug-in meets it.
  static const std::vector<std::string> kKnobs = {
      "--tile-size",       "--no-alt-layouts",     "--no-big-doc",          "--host-sig",          "--abort-after",
      "--fail-advance-at", "--align-offset",       "--row-pad",             "--zero-plane-bytes", "--zero-column-bytes",
      "--host-version",    "--no-colour-services", "--no-colour-space-suite", "--colour-maths",   "--pick-colour",
      "--no-scripting",    "--smart-object"};
  return kKnobs;
}

// The options of a command that takes any; nullopt for an unknown command.
std::optional<std::vector<std::string>> OptionsOf(const std::string& command) {
  std::vector<std::string> taken;
  auto add = [&](std::initializer_list<const char*> names) { taken.insert(taken.end(), names.begin(), names.end()); };
  if (command == "about" || command == "run" || command == "repeat" || command == "play") {
    add({"--plugins", "--plugin", "--record", "--timings", "--screenshot", "--answer"});
    taken.insert(taken.end(), HostKnobOptions().begin(), HostKnobOptions().end());
    if (command == "about") return taken;
    // The image's: what is read, how it is converted and written, what goes with it.
    add({"--exif", "--save-descriptor", "--state", "--selection", "--mode", "--depth", "--keep-mode",
         "--max-megapixels", "--smallest-png"});
    if (command == "run") add({"--filter", "--param", "--set", "--defaults", "--show-dialog"});
    if (command == "play") add({"--descriptor", "--show-dialog"});
    return taken;
  }
  if (command == "palette") {
    add({"--plugins", "--record", "--answer", "--show", "--save", "--fake-filter", "--events", "--host-limits",
         "--filter-event", "--notify-nested", "--headless", "--max-megapixels"});
    return taken;
  }
  if (command == "filters") {
    add({"--plugins", "--plugin"});
    return taken;
  }
  if (command == "filter-server") {
    add({"--fd", "--plugin", "--answer"});
    return taken;
  }
  if (command == "dump-state" || command == "dump-descriptor") return taken;
  return std::nullopt;
}

// Refuses an option the command does not take, and one it takes that the others given make moot.
void CheckOptionsTaken(const Options& o) {
  const std::optional<std::vector<std::string>> taken = OptionsOf(o.command);
  if (!taken) throw UsageError(UnknownCommand(o.command));
  for (const std::string& a : o.given)
    if (std::find(taken->begin(), taken->end(), a) == taken->end())
      throw UsageError(o.command + " does not take " + a);
  auto given = [&](const char* option) { return std::find(o.given.begin(), o.given.end(), option) != o.given.end(); };
  // The bundle named leaves the folder unread: one of them would be dropped.
  if (given("--plugins") && given("--plugin"))
    throw UsageError("--plugins and --plugin exclude each other (--plugin names the filter plug-in's bundle, "
                     "--plugins the folder it is otherwise taken from)");
  // A host without scripting hands the plug-in no descriptor and gets none back.
  if (!o.knobs.scripting) {
    for (const char* moot : {"--set", "--param", "--save-descriptor"})
      if (std::find(o.given.begin(), o.given.end(), moot) != o.given.end())
        throw UsageError(std::string(moot) + " cannot be honoured with --no-scripting: a host without scripting " +
                         (std::string(moot) == "--save-descriptor" ? "gets no descriptor back from the plug-in"
                                                                    : "hands the plug-in no descriptor"));
  }
}

void NeedPositional(const Options& o, size_t n, const char* what) {
  if (o.positional.size() != n) throw UsageError(o.command + " takes " + what);
}

bool EndsWithNoCase(const std::string& text, const std::string& end) {
  if (text.size() < end.size()) return false;
  for (size_t i = 0; i < end.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[text.size() - end.size() + i])) != end[i]) return false;
  return true;
}

bool FileExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

std::string BundlePath(const Options& o) {
  return o.plugin.empty() ? o.plugins + "/lup3zurovivu.plugin" : o.plugin;
}

// ---- --set: checked against the filter's own parameters before the run ----

// A filter's parameters as its defaults declare them: the name after "<filter>." and the type,
// with the range its panel gives an int parameter.
struct DeclaredParameter {
  std::string name;
  std::string type;  // the text tag: int, bool, dbl, str, ...
  std::optional<PanelRange> range;
};

bool KnownTag(const std::string& tag) {
  static const char* const kTags[] = {"int", "bool", "dbl", "pt", "sz", "rect", "col", "str", "cp", "colx"};
  for (const char* t : kTags)
    if (tag == t) return true;
  return false;
}

std::string TypeDescription(const std::string& type, const std::optional<PanelRange>& range = std::nullopt) {
  if (type == "int" && range)
    return "int (a whole number from " + std::to_string(range->min) + " to " + std::to_string(range->max) + ")";
  if (type == "int") return "int (a whole number from -2147483648 to 2147483647)";
  if (type == "dbl") return "dbl (a finite number such as 0.5 or -2e3)";
  if (type == "bool") return "bool (true, false, yes, no, 1 or 0)";
  if (type == "str") return "str (any UTF-8 text)";
  if (type == "pt") return "pt (two whole numbers x,y such as 250,160)";
  if (type == "sz") return "sz (two whole numbers width,height such as 640,480)";
  if (type == "rect") return "rect (four whole numbers left,top,width,height such as 10,20,300,200)";
  if (type == "col") return "col (three whole numbers red,green,blue such as 255,128,0)";
  if (type == "colx")
    return "colx (red,green,blue of its preview, then RGB, CMYK, Gray or LAB and that many components, "
           "such as 255,0,0,RGB,65535,0,0)";
  if (type == "cp")
    return "cp (whole numbers index,(x,y),size,maxSize,n(v1,...,vn),model,(p0,p1,p2),(c0,c1,c2,c3) with n "
           "values, such as 0,(250,160),10,100,0,0,(255,0,0),(65535,0,0,0))";
  return type;
}

// Whether value reads as the type, exactly as written (no spaces, nothing left over).
bool ParsesAs(const std::string& type, const std::string& value) {
  if (type == "int") {
    if (value.empty() || std::isspace(static_cast<unsigned char>(value[0]))) return false;
    char* end = nullptr;
    errno = 0;
    const long long v = std::strtoll(value.c_str(), &end, 10);
    return *end == '\0' && errno == 0 && v >= INT32_MIN && v <= INT32_MAX;
  }
  if (type == "dbl") {
    if (value.empty() || std::isspace(static_cast<unsigned char>(value[0]))) return false;
    char* end = nullptr;
    const double v = std::strtod(value.c_str(), &end);
    return *end == '\0' && std::isfinite(v);
  }
  if (type == "bool")
    return value == "true" || value == "false" || value == "yes" || value == "no" || value == "1" || value == "0";
  // The plug-in keeps a text only as UTF-8 that reads back as written.
  if (type == "str") return tav_params::IsUtf8Text(value);
  // The plug-in drops a compound value it cannot read and keeps the stored one: the same reader
  // tells first.
  return tav_params::CompoundValueReads(type, value);
}

// The descriptor text of one "--set [tag:]NAME=VALUE", or a UsageError naming the parameter, its
// type and range, or listing the filter's parameters for an unknown name.
std::string CheckedSetText(const std::string& filter, const std::vector<DeclaredParameter>& declared,
                           const std::string& set) {
  const size_t eq = set.find('=');
  if (eq == std::string::npos || eq == 0) throw UsageError("--set takes [tag:]NAME=VALUE, not \"" + set + "\"");
  std::string name = set.substr(0, eq), value = set.substr(eq + 1), tag;
  const size_t colon = name.find(':');
  if (colon != std::string::npos) {
    tag = name.substr(0, colon);
    name = name.substr(colon + 1);
    if (!KnownTag(tag))
      throw DataError("--set " + set + ": unknown type tag \"" + tag +
                       "\" (int, bool, dbl, str, pt, sz, rect, col, cp, colx)");
  }
  const DeclaredParameter* p = nullptr;
  for (const DeclaredParameter& d : declared)
    if (d.name == name) p = &d;
  if (!p) {
    std::string names;
    for (const DeclaredParameter& d : declared) names += (names.empty() ? "" : ", ") + d.name;
    throw DataError("--set " + set + ": " + filter + " has no parameter \"" + name + "\"; " +
                     (names.empty() ? std::string("it has none") : "its parameters are " + names));
  }
  if (!tag.empty() && tag != p->type)
    throw DataError("--set " + set + ": " + filter + "." + name + " is of type " +
                     TypeDescription(p->type, p->range) + ", not " + tag);
  bool fits = ParsesAs(p->type, value);
  if (fits && p->type == "int" && p->range) {
    const long long v = std::strtoll(value.c_str(), nullptr, 10);
    fits = v >= p->range->min && v <= p->range->max;
  }
  if (!fits)
    throw DataError("--set " + set + ": " + filter + "." + name + " takes " + TypeDescription(p->type, p->range) +
                     ", not \"" + value + "\"");
  return p->type + ":" + filter + "." + name + "=" + value;
}

// "--param TAG:NAME=VALUE" goes to the plug-in as it is written, a value beyond its control's range
// too (as a stored setting may hold one); but a value that does not read as its tag's type, which
// the plug-in would drop for the one it holds, is refused as a --set value is.
void CheckParamText(const std::string& text) {
  const size_t eq = text.find('=');
  const size_t colon = text.find(':');
  if (eq == std::string::npos || colon == std::string::npos || colon == 0 || colon + 1 >= eq)
    throw UsageError("--param takes TAG:NAME=VALUE, not \"" + text + "\"");
  const std::string tag = text.substr(0, colon), name = text.substr(colon + 1, eq - colon - 1),
                    value = text.substr(eq + 1);
  if (!KnownTag(tag))
    throw DataError("--param " + text + ": unknown type tag \"" + tag +
                    "\" (int, bool, dbl, str, pt, sz, rect, col, cp, colx)");
  // The plug-in reads a text's name as UTF-8 too, and drops the text whose name is not.
  if (!tav_params::IsUtf8Text(name))
    throw DataError("--param " + text + ": the name \"" + name + "\" is not UTF-8 text, which the plug-in drops");
  if (!ParsesAs(tag, value))
    throw DataError("--param " + text + ": " + name + " takes " + TypeDescription(tag) + ", not \"" + value + "\"");
}

// The parameter one --set or --param text names: "FILTER.NAME" for --set, NAME for --param;
// empty for a text of neither form (refused on its own).
std::string ParameterNamed(const std::string& filter, const std::string& option, const std::string& text) {
  const size_t eq = text.find('=');
  if (eq == std::string::npos) return "";
  std::string name = text.substr(0, eq);
  const size_t colon = name.find(':');
  if (option == "--param") return colon == std::string::npos ? "" : name.substr(colon + 1);
  if (colon != std::string::npos && KnownTag(name.substr(0, colon))) name = name.substr(colon + 1);
  return filter + "." + name;
}

// One parameter given twice (by --set or --param, or --filter's SelectedFilter again) would reach
// the plug-in as two texts, one dropped without a word: refused, naming it and both options.
void CheckParametersGivenOnce(const Options& o) {
  std::map<std::string, std::string> given = {{"SelectedFilter", "--filter " + o.filter}};
  auto once = [&](const std::string& option, const std::string& text) {
    const std::string name = ParameterNamed(o.filter, option, text);
    if (name.empty()) return;
    const auto [at, added] = given.emplace(name, option + " " + text);
    if (!added)
      throw UsageError(name + " is given twice (" + at->second + " and " + option + " " + text +
                       "); give each parameter once");
  };
  for (const auto& [option, text] : o.parameterTexts) once(option, text);
}

uint32_t TextKey(int index) {
  return PL_FOURCC('p', '0' + index / 100, '0' + index / 10 % 10, '0' + index % 10);
}

Descriptor SelectionDescriptor(const std::string& filter) {
  Descriptor d;
  d.Put(TextKey(0), Text{"str:SelectedFilter=" + filter});
  return d;
}

// Why the plug-in refused the filter (see below); *unknown: it is none the plug-in has, and the line
// says all there is to say.
std::string MissingFilterHint(const LoadedPlugin& plugin, const std::string& bundle, const std::string& filter,
                              bool* unknown = nullptr);

// What the plug-in answers to a play of the filter alone, without a dialog: its status, and the
// filter's parameters as its defaults declare them.
struct FilterProbe {
  int16_t status = 0;
  std::vector<DeclaredParameter> declared;
  bool gaveParameters = false;
};

// Plays the filter on a one-pixel copy of the document, in a host of its own, so that nothing of
// the real run (handle, data slot, document) is touched.
FilterProbe ProbeFilter(PluginEntry entry, const std::string& filter, const Image& like, const HostKnobs& knobs) {
  Document probe;
  probe.layer = Image::Make(1, 1, like.bits, like.colour, like.alpha.has_value());
  HandleSystem handles;
  Recorder recorder;
  HostKnobs quiet = knobs;
  quiet.scripting = true;
  quiet.abortAfter = 0;
  quiet.failAdvanceStateAt = 0;
  // Nothing the plug-in would warn of (no layer to make): the real run warns, once.
  quiet.supportsAlternateLayouts = true;
  quiet.smartObject = false;
  FilterHost host(&handles, &recorder, quiet);
  host.SetDocument(&probe);
  RunRequest request;
  request.sequence = Sequence::kPlay;
  request.playInfo = kPlPlayDontDisplay;
  request.descriptor = NewDescriptorHandle(handles, SelectionDescriptor(filter));
  const RunOutcome outcome = host.Run(entry, request);
  if (outcome.resultDescriptor) handles.Dispose(outcome.resultDescriptor);
  FilterProbe answer;
  answer.status = outcome.status;
  answer.gaveParameters = host.Parameters() != nullptr;
  if (outcome.status != 0 || !host.Parameters()) return answer;
  const std::string prefix = filter + ".";
  for (const ParameterRecord& r : ReadParameterRecords(handles.Bytes(host.Parameters())))
    if (r.name.size() > prefix.size() && r.name.compare(0, prefix.size(), prefix) == 0)
      answer.declared.push_back({r.name.substr(prefix.size()), ParameterTypeName(r.type), std::nullopt});
  return answer;
}

// The filter's parameters, for checking --set; a DataError when the plug-in gives none.
std::vector<DeclaredParameter> FilterParameters(const LoadedPlugin& plugin, const std::string& bundle,
                                                const FilterProbe& probe, const std::string& filter) {
  if (probe.status != 0 || !probe.gaveParameters) {
    bool unknown = false;
    const std::string hint =
        probe.status == kPlErrBadParameters ? MissingFilterHint(plugin, bundle, filter, &unknown) : "";
    if (unknown) throw DataError(hint);
    throw DataError("cannot check --set: the plug-in gave no parameters for " + filter + " (status " +
                    std::to_string(probe.status) + ")" + (hint.empty() ? "" : ": " + hint));
  }
  return probe.declared;
}

// The ranges of the filter's panel, from the description its bundle keeps among its resources
// (a bundle without one gives none: its values are checked by type only).
void AddPanelRanges(const std::string& bundle, const std::string& filter, std::vector<DeclaredParameter>* declared) {
  const std::string path = PanelDescriptionPath(bundle, filter);
  if (path.empty() || !FileExists(path)) return;
  std::map<std::string, PanelRange> ranges;
  try {
    const std::vector<uint8_t> bytes = ReadWholeFile(path, kMaxPanelDescriptionBytes);
    ranges = ReadPanelRanges(std::string(bytes.begin(), bytes.end()));
  } catch (const DataError& e) {
    throw DataError("cannot check --set: " + path + " is not a panel description: " + e.what());
  }
  for (DeclaredParameter& d : *declared) {
    const auto it = ranges.find(d.name);
    if (d.type == "int" && it != ranges.end()) d.range = it->second;
  }
}

Descriptor BuildRunDescriptor(const Options& o, const std::vector<DeclaredParameter>& declared) {
  std::vector<std::string> texts = {"str:SelectedFilter=" + o.filter};
  texts.insert(texts.end(), o.params.begin(), o.params.end());
  for (const std::string& s : o.sets) texts.push_back(CheckedSetText(o.filter, declared, s));
  if (texts.size() > 1000) throw UsageError("at most 1000 parameter texts fit one descriptor");
  Descriptor d;
  for (size_t i = 0; i < texts.size(); ++i) {
    // One descriptor text counts at most 254 bytes, its closing NUL included.
    if (texts[i].size() > 253) throw UsageError("parameter text longer than 253 bytes: \"" + texts[i] + "\"");
    d.Put(TextKey(int(i)), Text{texts[i]});
  }
  return d;
}

Descriptor ReadDescriptorFile(const std::string& path) {
  const std::vector<uint8_t> bytes = ReadWholeFile(path, kMaxDescriptorFileBytes);
  try {
    if (bytes.size() >= 4 && std::memcmp(bytes.data(), "PLds", 4) == 0) return ParseDescriptor(bytes);
    return ParseDescriptorDump(std::string(bytes.begin(), bytes.end()));
  } catch (const DataError& e) {
    throw DataError(path + ": not a descriptor: " + e.what());
  }
}

std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// A dialog that ends with Brush (5102) or a separate layer (5103) hands the work to the palette; this
// editor has none in a run, so nothing was applied and saying "written" would be a lie.
std::optional<int32_t> PaletteOnlyEnd(const std::optional<Descriptor>& result) {
  if (!result) return std::nullopt;
  const std::optional<int32_t> code = result->GetInteger(PL_KEY_DRES);
  if (code && (*code == 5102 || *code == 5103)) return code;
  return std::nullopt;
}

// `none` ("nothing was written"), or which files were all the same: the pictures of the dialogs the
// run showed are written as the dialogs show, before the run's own outputs, which it then may never
// write.
std::string NoFileWritten(const std::string& none) {
  const std::vector<std::string> pictures = pl::test::DialogScript::Written();
  if (pictures.empty()) return none;
  std::string names;
  for (size_t i = 0; i < pictures.size(); ++i)
    names += (i == 0 ? "" : i + 1 == pictures.size() ? " and " : ", ") + pictures[i];
  return none + " but the " + (pictures.size() == 1 ? "dialog's picture " : "dialogs' pictures ") + names;
}

int ExitNotApplied(int32_t code) {
  std::cerr << "tavhost: the dialog ended with " << code
            << (code == 5102 ? " (Brush: paint the effect in)" : " (apply the effect to a separate layer)")
            << ", which only the palette carries out, so nothing was applied and "
            << Printable(NoFileWritten("no file was written"))
            << "; choose \"apply the filtered effect to the current layer\" in the dialog's Settings to have OK write "
               "the image, or run the filter through the palette: tavhost palette IN --show\n";
  return kExitNotApplied;
}

int ExitFor(int16_t status) {
  if (status == 0) return kExitOk;
  if (status == kPlErrUserCancelled) {
    std::cerr << "tavhost: the plug-in cancelled the run (-128); the image is unchanged and was not written\n";
    return kExitCancelled;
  }
  std::cerr << "tavhost: the plug-in answered error " << status << "; the image was not written\n";
  return kExitEntryError;
}

// A filter the plug-in offers, as its own listing gives it.
struct OfferedFilter {
  std::string id, name, categories;
};

// The filters the plug-in offers, in its browser's order, as its own start-up finds them (its
// language, the product's configuration, its texts); nullopt for a bundle that does not list them.
std::optional<std::vector<OfferedFilter>> ListOfferedFilters(const LoadedPlugin& plugin) {
  const auto list = reinterpret_cast<PlListFiltersFn>(dlsym(plugin.library, pl::kListFiltersSymbol));
  if (!list) return std::nullopt;
  std::vector<OfferedFilter> offered;
  const PlFilterListingVisit visit = [](void* context, const char* id, const char* name, const char* categories) {
    try {
      static_cast<std::vector<OfferedFilter>*>(context)->push_back({id ? id : "", name ? name : "", categories ? categories : ""});
    } catch (const std::bad_alloc&) {
    }
  };
  if (list(visit, &offered) != 0) return std::nullopt;
  return offered;
}

// The languages the plug-in may be running in, for a bundle that does not list its filters: the
// one its preferences give, or every one it has when the host cannot tell how it reads them.
std::vector<std::string> PluginRunLanguages() {
  const std::string name = "/com.tavsoftware.lup3zurovivu.prefs";
  const std::optional<std::string> language =
      PreferencesLanguage(pl::SystemConfigDir() + name, pl::UserConfigDir() + name);
  return language ? std::vector<std::string>{*language} : PluginLanguages();
}

// A name as a user may write one: letters and digits only, in lower case ("B/W Conversion" and
// "lup3::BWConversion" both give "bwconversion" once the id's prefix is off).
std::string Folded(const std::string& text) {
  std::string out;
  for (const char c : text)
    if (std::isalnum(static_cast<unsigned char>(c))) out += char(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

size_t EditDistance(const std::string& a, const std::string& b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

// The ids a mistyped filter may have meant, by its id without the prefix or by its display name:
// the same name in another case or spelling of blanks, else the ones it begins ("FilmEffects" for
// "FilmEffectsFT"), else the closest within a slip or two of a letter.
std::vector<std::string> MeantFilters(const std::string& filter, const std::vector<OfferedFilter>& offered) {
  const size_t colons = filter.rfind("::");
  const std::string wanted = Folded(colons == std::string::npos ? filter : filter.substr(colons + 2));
  if (wanted.empty()) return {};
  auto namesOf = [](const OfferedFilter& f) {
    return std::vector<std::string>{Folded(f.id.substr(f.id.rfind(':') + 1)), Folded(f.name)};
  };
  std::vector<std::string> same, begun, close;
  size_t closest = std::max<size_t>(1, wanted.size() / 4) + 1;
  for (const OfferedFilter& f : offered) {
    bool isSame = false, isBegun = false;
    size_t distance = SIZE_MAX;
    for (const std::string& name : namesOf(f)) {
      isSame = isSame || name == wanted;
      isBegun = isBegun || (name.size() > wanted.size() && name.compare(0, wanted.size(), wanted) == 0);
      distance = std::min(distance, EditDistance(name, wanted));
    }
    if (isSame) same.push_back(f.id);
    else if (isBegun) begun.push_back(f.id);
    if (distance < closest) {
      closest = distance;
      close.clear();
    }
    if (distance == closest) close.push_back(f.id);
  }
  return !same.empty() ? same : !begun.empty() ? begun : close;
}

std::string JoinedAsChoices(const std::vector<std::string>& ids) {
  std::string text;
  for (size_t i = 0; i < ids.size(); ++i) text += (i == 0 ? "" : i + 1 == ids.size() ? " or " : ", ") + ids[i];
  return text;
}

// The filter ids the bundle has: one panel description per filter among its resources.
std::vector<std::string> BundleFilterIds(const std::string& bundle) {
  std::vector<std::string> ids;
  DIR* dir = opendir((bundle + "/Resources/panels").c_str());
  if (!dir) return ids;
  while (const dirent* e = readdir(dir)) {
    std::string name = e->d_name;
    if (name.size() <= 4 || name.compare(name.size() - 4, 4, ".xml") != 0) continue;
    name.resize(name.size() - 4);
    const size_t dot = name.find('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == name.size()) continue;
    ids.push_back(name.substr(0, dot) + "::" + name.substr(dot + 1));
  }
  closedir(dir);
  std::sort(ids.begin(), ids.end());
  return ids;
}

// The filters the plug-in offers: its own listing (*listed set), else (a bundle that does not list
// them) the ids the bundle has, less those the product's configuration may leave out in a language
// the plug-in may be running in. Nullopt when neither tells.
std::optional<std::vector<OfferedFilter>> OfferedFilters(const LoadedPlugin& plugin, const std::string& bundle,
                                                         bool* listed) {
  std::optional<std::vector<OfferedFilter>> own = ListOfferedFilters(plugin);
  *listed = own.has_value();
  if (own) return own;
  std::vector<std::string> ids = BundleFilterIds(bundle);
  if (ids.empty()) return std::nullopt;
  const std::string config = FilterConfigurationPath(bundle);
  if (!config.empty()) {
    const FilterConfiguration configuration(config);
    const std::vector<std::string> languages = PluginRunLanguages();
    ids.erase(std::remove_if(ids.begin(), ids.end(),
                             [&](const std::string& id) { return !configuration.Offers(id, languages); }),
              ids.end());
  }
  std::vector<OfferedFilter> offered;
  for (const std::string& id : ids) offered.push_back({id, "", ""});
  return offered;
}

// Why a filter the plug-in refused is not there: an ID it does not have (the one meant, else the
// command that lists those it offers), or one of the bundle's filters that the product's configuration beside
// the bundle leaves out in the plug-in's language. Empty when neither is sure.
std::string MissingFilterHint(const LoadedPlugin& plugin, const std::string& bundle, const std::string& filter,
                              bool* unknown) {
  if (unknown) *unknown = false;
  bool listed = false;
  const std::optional<std::vector<OfferedFilter>> offered = OfferedFilters(plugin, bundle, &listed);
  if (!offered) return "";
  for (const OfferedFilter& f : *offered)
    if (f.id == filter) return "";
  const std::vector<std::string> has = BundleFilterIds(bundle);
  const std::string config = FilterConfigurationPath(bundle);
  if (std::find(has.begin(), has.end(), filter) != has.end()) {
    // The plug-in's own listing is sure; the host's reading only where every language it may run in
    // leaves the filter out.
    if (config.empty() || (!listed && !FilterConfiguration(config).LeavesOut(filter, PluginRunLanguages()))) return "";
    return "the product's configuration " + config + " leaves out " + filter + ", so the plug-in does not offer it";
  }
  if (offered->empty())
    return "the plug-in has no filter \"" + filter + "\"; the product's configuration " + config +
           " leaves out all of its filters";
  if (unknown) *unknown = true;
  const std::vector<std::string> meant = MeantFilters(filter, *offered);
  if (!meant.empty()) return "the plug-in has no filter \"" + filter + "\"; did you mean " + JoinedAsChoices(meant) + "?";
  const bool usual = bundle == std::string(TAVHOST_DEFAULT_PLUGINS_DIR) + "/lup3zurovivu.plugin";
  return "the plug-in has no filter \"" + filter + "\"; tavhost filters" + (usual ? "" : " --plugin " + bundle) +
         " lists the filters it offers";
}

// `tavhost filters`: the filters the plug-in offers, one a line: id, name and categories.
int FiltersCommand(const Options& o) {
  NeedPositional(o, 0, "no files");
  LoadedPlugin plugin;
  std::string error;
  if (!LoadFilterPlugin(BundlePath(o), &plugin, &error)) throw DataError(error);
  const std::optional<std::vector<OfferedFilter>> offered = ListOfferedFilters(plugin);
  if (!offered)
    throw DataError(BundlePath(o) + " does not list its filters (its plug-in exports no " + pl::kListFiltersSymbol +
                    ", or it failed)");
  std::string out;
  for (const OfferedFilter& f : *offered) out += Printable(f.id) + "\t" + Printable(f.name) + "\t" + Printable(f.categories) + "\n";
  std::cout << out;
  return kExitOk;
}

// ---- commands that only read files ----

int DumpState(const Options& o) {
  NeedPositional(o, 1, "one state file");
  // A state file is one of a run's outputs: a run killed while it renamed them is finished first.
  RecoverBeforeReading(o.positional[0]);
  const HostState state = ReadStateFile(o.positional[0]);
  std::string out = "run block: ";
  if (state.runBlock) {
    for (uint8_t b : *state.runBlock) out += Format("%02x", b);
    out += "\n";
  } else {
    out += "none\n";
  }
  if (state.parameters) {
    try {
      out += "parameters: " + DumpParameterHandle(*state.parameters);
    } catch (const DataError& e) {
      throw DataError(o.positional[0] + ": " + e.what());
    }
  } else {
    out += "parameters: none\n";
  }
  std::cout << out;
  return kExitOk;
}

int DumpDescriptorCommand(const Options& o) {
  NeedPositional(o, 1, "one descriptor file");
  RecoverBeforeReading(o.positional[0]);
  std::cout << DumpDescriptor(ReadDescriptorFile(o.positional[0]));
  return kExitOk;
}

// ---- commands that run the plug-in ----

// A run whose window the window system closed while the display lives on (its client killed, as a
// window manager ends a window that does not answer, or as xkill does) ends as cancelled, none of
// its outputs written. This runs inside the toolkit's handler of the broken connection: nothing of
// the toolkit's or the plug-in's may run, only the host's own. A display that did go away is left to
// that handler.
const char* g_cutWindow = nullptr;

void EndRunWithTheConnectionCut() {
  if (!g_cutWindow || !tavhost::DisplayLivesOn()) return;
  const char* display = std::getenv("DISPLAY");
  std::string error;
  tavhost::WriteToStandardError(std::string("tavhost: ") + g_cutWindow +
                                    " was closed by the window system (its connection to the display " +
                                    pl::test::ShownInMessages(display && *display ? display : "(none)") +
                                    " was cut, and the display lives on); the run ends as cancelled (exit " +
                                    std::to_string(kExitCancelled) + "), none of its outputs written\n",
                                &error);
  pl::test::DialogScript::RunBeforeForcedExit();
  std::_Exit(kExitCancelled);
}


int RunPlugin(const Options& o) {
  const bool about = o.command == "about";
  if (about) NeedPositional(o, 0, "no files");
  else NeedPositional(o, 2, "IN and OUT");
  if (o.command == "run" && o.filter.empty()) throw UsageError("run needs --filter ID");
  // The plug-in would drop the text that names it, and run the filter it holds instead.
  if (o.command == "run" && !tav_params::IsUtf8Text(o.filter))
    throw DataError("--filter " + o.filter + ": a filter's ID is UTF-8 text, and this is not (tavhost filters lists them)");
  if (o.smallestPng && !about && !EndsWithNoCase(o.positional[1], ".png"))
    throw UsageError("--smallest-png is for a PNG image, and " + o.positional[1] + " is not one");
  if (o.command == "run" && o.defaults && !o.state.empty()) throw UsageError("--defaults and --state exclude each other");
  if (o.command == "repeat" && o.state.empty()) throw UsageError("repeat needs --state FILE");
  if (o.command == "play" && o.descriptor.empty()) throw UsageError("play needs --descriptor FILE");

  // A run killed while it renamed its outputs left journals: its set is finished (or discarded)
  // before anything here reads one of them, the state file above all.
  if (!about) RecoverOutputs({o.positional[1], o.state, o.saveDescriptor, o.record});
  else RecoverOutputs({o.record});
  // Every output, the dialog's picture (written while the plug-in runs) too, is refused here when
  // it cannot be written. (A FIFO among them that a failing run never opened is ended on the way
  // out of RunCommand, so that its reader does not wait for ever.)
  const std::vector<std::string> outputNames =
      about ? std::vector<std::string>{o.record, o.screenshot}
            : std::vector<std::string>{o.positional[1], o.state, o.saveDescriptor, o.record, o.screenshot};
  // A repeat writes back the state it read, most often unchanged: that one is left as it is, so
  // it need not be writable (a read-only preset repeats).
  const bool stateKeptIfUnchanged = o.command == "repeat";
  CheckOutputs(outputNames, stateKeptIfUnchanged ? std::vector<std::string>{o.state} : std::vector<std::string>{});
  for (const std::string& p : o.params) CheckParamText(p);
  if (o.command == "run") CheckParametersGivenOnce(o);
  // The descriptor a play replays may be another run's output, and so may the state.
  if (!about && o.command == "play") RecoverBeforeReading(o.descriptor);
  if (!about) RecoverBeforeReading(o.state);
  // So may the image and the other files it reads.
  if (!about) {
    RecoverBeforeReading(o.positional[0]);
    RecoverBeforeReading(o.selection);
    RecoverBeforeReading(o.exif);
  }

  // Everything the run needs is read and checked, and every output given a temporary file, before
  // the plug-in sees anything.
  Document doc;
  double decodeSeconds = 0, encodeSeconds = 0;
  std::optional<Descriptor> played;
  std::optional<HostState> state;
  WriteOptions wo;
  wo.keepMode = o.keepMode;
  wo.maths = o.knobs.plainColourMaths ? ColourMaths::kPlain : ColourMaths::kStandard;
  wo.smallestPng = o.smallestPng;
  if (!about) {
    ReadOptions ro;
    ro.maxPixels = o.maxPixels;
    const auto started = std::chrono::steady_clock::now();
    doc = ReadImageFile(o.positional[0], ro);
    decodeSeconds = SecondsSince(started);
    // A TIFF out keeps the TIFF in's coding (an uncompressed input stays uncompressed).
    wo.tiffCompression = doc.tiffCompression;
    wo.tiffPredictor = doc.tiffPredictor;
    if (o.mode) doc.layer = ConvertImage(doc.layer, *o.mode, wo.maths);
    if (o.depth) doc.layer = ConvertDepth(doc.layer, o.depth);
    if (!pl::ImageModeInfoFor(doc.layer.Mode()))
      throw DataError(o.positional[0] + ": unsupported image mode");
    if (!o.selection.empty()) doc.selection = ReadSelectionFile(o.selection, doc.layer.width, doc.layer.height, ro);
    if (!o.exif.empty()) doc.exif = ReadWholeFile(o.exif, kMaxExifFileBytes);
    if (o.command == "play") {
      played = ReadDescriptorFile(o.descriptor);
      if (played->Empty())
        throw DataError(o.descriptor + " holds no items: nothing was replayed and nothing written");
      tavhost::CheckDescriptorTexts(*played, o.descriptor);
    }
    if (!o.state.empty() && (o.command == "repeat" || FileExists(o.state))) {
      state = ReadStateFile(o.state);
      tavhost::CheckStoredTexts(*state, o.state);
    }
    CheckImageOutput(o.positional[1], doc.layer.colour, wo);
  }
  OutputSet outputs;
  std::optional<size_t> imageOut, stateOut, descriptorOut, recordOut;
  if (!about) imageOut = outputs.Stage(o.positional[1]);
  if (!about && !o.state.empty())
    stateOut = stateKeptIfUnchanged ? outputs.StageKeptIfUnchanged(o.state) : outputs.Stage(o.state);
  if (!about && !o.saveDescriptor.empty()) descriptorOut = outputs.Stage(o.saveDescriptor);
  if (!o.record.empty()) recordOut = outputs.Stage(o.record);

  LoadedPlugin plugin;
  std::string error;
  if (!LoadFilterPlugin(BundlePath(o), &plugin, &error)) throw DataError(error);
  const bool showDialog = (o.command == "play" || o.command == "run") && o.showDialog;
  // The values are checked against the filter's own parameters; and a filter the plug-in does not
  // have is refused before its dialog would open on another one, as the plug-in refuses it without
  // the dialog. The plug-in is asked before any display is opened: it shows no window then, and any
  // box of its takes its default answer unseen.
  std::optional<FilterProbe> probe;
  if (o.command == "run" && (!o.sets.empty() || (showDialog && o.knobs.scripting))) {
    pl::test::DialogScript::Reset();
    pl::test::DialogScript::SetAnswers({"default"});
    pl::test::DialogScript::SetUnattended(true);
    probe = ProbeFilter(plugin.entry, o.filter, doc.layer, o.knobs);
    if (showDialog && o.knobs.scripting && probe->status == kPlErrBadParameters) {
      bool unknown = false;
      const std::string hint = MissingFilterHint(plugin, BundlePath(o), o.filter, &unknown);
      if (!hint.empty()) std::cerr << "tavhost: " << Printable(hint) << "\n";
      // A filter it does not have is said in that one line; the plug-in's code adds nothing to it.
      if (!unknown)
        std::cerr << "tavhost: the plug-in answered error " << probe->status << " for " << Printable(o.filter)
                  << ", so its dialog was not shown and nothing was written\n";
      return kExitEntryError;
    }
  }
  // Only a run that may show a window needs a display. Told there is no dialog (scripting and play
  // info 0) and wanting no pictures nor answers other than the default button, the plug-in shows
  // none (its warnings go to standard error) and starts no GUI toolkit.
  const bool onlyDefaultAnswers =
      std::all_of(o.answers.begin(), o.answers.end(), [](const std::string& a) { return a == "default"; });
  const bool mayShowWindow =
      about || showDialog || !o.knobs.scripting || !o.screenshot.empty() || !onlyDefaultAnswers;
  tavhost::PrivateDisplay display;
  if (mayShowWindow && !display.Ensure(&error)) throw DataError(error);
  // The plug-in's dialogs: pictures when asked for, and answers. Only a play that shows the dialog,
  // or the About window, on a display someone may be looking at waits for a person; every other run
  // answers each dialog with its default button unless told otherwise.
  pl::test::DialogScript::Reset();
  pl::test::DialogScript::SetScreenshotPath(o.screenshot);
  const bool personMayAnswer = (showDialog || about) && !display.Started();
  if (!o.answers.empty())
    pl::test::DialogScript::SetAnswers(o.answers);
  else if (!personMayAnswer)
    pl::test::DialogScript::SetAnswers({"default"});
  // A run nobody answers ends on a toolkit assertion instead of waiting on its box.
  pl::test::DialogScript::SetUnattended(!personMayAnswer || !o.answers.empty());
  if (o.command == "run") {
    std::vector<DeclaredParameter> declared;
    if (!o.sets.empty()) {
      declared = FilterParameters(plugin, BundlePath(o), *probe, o.filter);
      AddPanelRanges(BundlePath(o), o.filter, &declared);
    }
    played = BuildRunDescriptor(o, declared);
  }

  HandleSystem handles;
  Recorder recorder;
  FilterHost host(&handles, &recorder, o.knobs);
  for (const FilterHost::Pick& p : o.picks) host.QueuePick(p);
  host.SetColourChooser(ChooseColourOnDisplay);
  if (state) {
    if (state->parameters)
      host.Parameters() = handles.NewFromBytes(state->parameters->data(), state->parameters->size());
    if (state->runBlock)
      host.DataSlot() = reinterpret_cast<intptr_t>(handles.NewFromBytes(state->runBlock->data(), 8));
  }

  RunOutcome outcome;
  if (about) {
    const tavhost::ConnectionCutArmed<const char> armed(g_cutWindow, "the about box", EndRunWithTheConnectionCut);
    outcome = host.About(plugin.entry);
  } else {
    host.SetDocument(&doc);
    RunRequest request;
    if (o.command == "repeat") {
      request.sequence = Sequence::kRepeat;
    } else {
      request.sequence = Sequence::kPlay;
      request.playInfo = showDialog ? kPlPlayDisplay : kPlPlayDontDisplay;
      request.descriptor = NewDescriptorHandle(handles, *played);
      if (!request.descriptor) throw DataError("the descriptor is too large for a handle");
    }
    // Armed while the plug-in runs with a window of its on the display.
    std::optional<tavhost::ConnectionCutArmed<const char>> armed;
    if (mayShowWindow)
      armed.emplace(g_cutWindow, showDialog ? "the filter's dialog" : "the plug-in's window", EndRunWithTheConnectionCut);
    outcome = host.Run(plugin.entry, request);
  }
  // A failed run still writes its record (and, but for a cancel, its state): a FIFO among them that
  // nobody reads is given up after a while instead of holding the failure for ever.
  if (outcome.status != 0) outputs.BoundReaderWaits();

  std::optional<Descriptor> result;
  if (outcome.resultDescriptor) {
    try {
      result = ReadDescriptorHandle(handles, outcome.resultDescriptor);
    } catch (const DataError& e) {
      std::cerr << "tavhost: the plug-in's result descriptor is unreadable: " << Printable(e.what()) << "\n";
    }
    handles.Dispose(outcome.resultDescriptor);
  }
  for (const std::string& p : outcome.balanceProblems) std::cerr << "tavhost: warning: " << Printable(p) << "\n";
  // A picture asked for and not written fails the run, as any output does: no other is written.
  for (const pl::test::DialogScript::NotWrittenPicture& shot : pl::test::DialogScript::NotWritten()) {
    // One line: the writer's reason names the file already ("cannot write FILE: ...").
    const std::string named = "cannot write " + shot.file + ": ";
    const std::string why = shot.why.compare(0, named.size(), named) == 0 ? shot.why.substr(named.size()) : shot.why;
    throw DataError("cannot write the dialog's picture to " + shot.file + (why.empty() ? "" : ": " + why) + "; " +
                    NoFileWritten("nothing was written"));
  }
  if (outcome.status == 0 && !about) {
    if (const std::optional<int32_t> code = PaletteOnlyEnd(result)) return ExitNotApplied(*code);
  }
  // A host without scripting hands the plug-in no descriptor: it applies the filter its stored
  // settings select, and without one it applies nothing and still succeeds. Say why the image
  // comes out as it went in.
  if (outcome.status == 0 && !about && !o.knobs.scripting && host.Commits().empty())
    std::cerr << "tavhost: nothing was applied: with --no-scripting the plug-in gets no descriptor"
              << (o.command == "run" ? ", so --filter and its values do not reach it"
                  : o.command == "play" ? ", so the descriptor's values do not reach it" : "")
              << "; it applies only the filter its stored settings (--state FILE) select, and they select none: "
                 "the image was written unchanged\n";

  // Every output is written to its temporary first; they are renamed together only when all were
  // written (a failure leaves every target as it was).
  if (outcome.status == 0 && !about) {
    const auto started = std::chrono::steady_clock::now();
    WriteImageStaged(outputs, *imageOut, doc.layer, wo);
    encodeSeconds = SecondsSince(started);
    if (descriptorOut && result) outputs.WriteBytes(*descriptorOut, Bytes(DumpDescriptor(*result)));
  }
  // A failed run's own reason is said before a record or state it could not deliver (a FIFO
  // nobody reads), so that neither line hides the other.
  std::string outputsFailed;
  try {
    // The host keeps the plug-in's handle and data slot whatever the outcome, as a loaded plug-in would,
    // but for a cancel: as an editor's Repeat after a cancelled filter repeats the one before, a
    // cancelled run leaves the state as it was (the plug-in wrote to its handle before its dialog).
    if (stateOut && outcome.status != kPlErrUserCancelled) {
      HostState out;
      if (host.Parameters()) out.parameters = handles.Bytes(host.Parameters());
      if (host.DataSlot()) {
        const std::vector<uint8_t> block = handles.Bytes(reinterpret_cast<Handle>(host.DataSlot()));
        if (block.size() == 8) {
          std::array<uint8_t, 8> b;
          std::copy(block.begin(), block.end(), b.begin());
          out.runBlock = b;
        }
      }
      outputs.WriteBytes(*stateOut, SerializeState(out));
    }
    if (recordOut) outputs.WriteBytes(*recordOut, Bytes(recorder.Text()));
    outputs.Commit();
  } catch (const DataError& e) {
    if (outcome.status == 0) throw;
    outputsFailed = e.what();
  }
  if (about && outcome.status == 0) std::cout << "about: " << plugin.info.identifier << "\n";
  // A picture asked for of a run that showed no window (no dialog, no warning) cannot be written:
  // said, so that its absence is no surprise.
  if (outcome.status == 0 && !o.screenshot.empty() && pl::test::DialogScript::Written().empty())
    std::cerr << "tavhost: the plug-in showed no window, so --screenshot had nothing to picture and "
              << Printable(o.screenshot) << " was not written\n";
  // The timings are an output asked for: one that cannot be written fails the run.
  std::string timingsFailed;
  if (o.timings) {
    const FilterHost::Timings& t = host.LastTimings();
    tavhost::WriteToStandardError(
        Format("tavhost: timings: decode %.3f s, plug-in calls %.3f s (of which host block copies %.3f s, "
               "revert copies %.3f s), encode %.3f s\n",
               decodeSeconds, t.calls, t.blockCopies, t.revertCopies, encodeSeconds),
        &timingsFailed);
  }
  bool unknownFilter = false;
  if (o.command == "run" && outcome.status == kPlErrBadParameters) {
    const std::string hint = MissingFilterHint(plugin, BundlePath(o), o.filter, &unknownFilter);
    if (!hint.empty()) std::cerr << "tavhost: " << Printable(hint) << "\n";
  }
  // A filter it does not have is said in its one line; the plug-in's code adds nothing to it.
  const int code = unknownFilter ? kExitEntryError : ExitFor(outcome.status);
  if (!outputsFailed.empty()) {
    std::cerr << "tavhost: " << Printable(outputsFailed) << "\n";
    return kExitUsage;
  }
  if (timingsFailed.empty()) return code;
  std::cerr << "tavhost: " << timingsFailed << "\n";
  return code == kExitOk ? kExitUsage : code;
}

// The plug-ins' window pictures (--screenshot, `palette picture`) are written as the run's own
// outputs are: checked, through a temporary renamed over the file, nothing left on a failure.
bool WritePictureFile(const std::string& file, const std::vector<uint8_t>& bytes, std::string* error) {
  try {
    WriteFileAtomically(file, bytes);
    return true;
  } catch (const DataError& e) {
    if (error) *error = e.what();
  } catch (const std::bad_alloc&) {
    if (error) *error = "cannot write " + file + ": out of memory";
  }
  return false;
}

// Tests only: with TAVHOST_TEST_COMMIT_PAUSE=FD, each step of an output commit (each journal
// written, each rename, each journal removed) first sends one byte on the socket FD and waits for
// one byte back, so that a test can send a signal at a chosen step.
void PauseCommitStepsForTesting() {
  const char* fd = std::getenv("TAVHOST_TEST_COMMIT_PAUSE");
  if (!fd || !*fd) return;
  char* end = nullptr;
  const long n = std::strtol(fd, &end, 10);
  if (*end != '\0' || n < 0 || n > INT_MAX) return;
  SetCommitStepHookForTesting([socket = int(n)] {
    char b = 's';
    while (::write(socket, &b, 1) < 0 && errno == EINTR) {
    }
    while (::read(socket, &b, 1) < 0 && errno == EINTR) {
    }
  });
}

// The display's connection broke: said and ended as every lost display is (a palette's filter
// process leaves the saying to its parent), the run's clean-up first. Xlib ends the process if this
// returns: it never does.
[[noreturn]] int ConnectionBroke(_XDisplay*) { pl::test::DialogScript::EndForLostDisplay(); }

int RunCommand(int argc, char** argv) {
  // Before any thread starts (the filter's workers, the toolkit's): an ending signal removes what
  // the run staged and ends it, and one that comes while its outputs are renamed ends it once
  // they are whole.
  OwnEndingSignals();
  // A toolkit assertion in an unattended run ends the process at once (exit 70), as a display gone
  // does: what it staged beside its outputs goes with it, and the readers of its FIFOs get their end.
  pl::test::DialogScript::SetBeforeForcedExit(EndOutputsAtOnce);
  // From here on, the plug-in's toolkit start included (its X back end would end the run with exit 1
  // and its own words), a broken display connection ends the run as every lost display does.
  standin::PinDisplayGoneHandler(ConnectionBroke);
  // Nor do the toolkit's libraries say anything of their own once that display has gone (the
  // accessibility bridge that cannot open it, as the toolkit starts).
  standin::KeepToolkitWordsOfALostDisplayUnsaid(pl::test::DialogScript::EndForLostDisplay);
  pl::test::DialogScript::SetFileWriter(WritePictureFile);
  PauseCommitStepsForTesting();
  // Every FIFO the command line names as an output is ended on the way out (its reader gets its end),
  // however the command ends: refused (whatever the order of its words), asked for its usage, or
  // failed before it reached the FIFO. One the command wrote is left alone.
  const UnopenedFifosEnded named(OutputsNamed(argc, argv));
  // The usage is asked for, not an error: `tavhost --help` (or help, -h) prints all of it, `tavhost
  // help COMMAND` and `tavhost COMMAND ... --help` (or -h, before any --) the command's part.
  const auto helpWord = [](const std::string& word) { return word == "--help" || word == "-h" || word == "help"; };
  // The commands the usage names (help, all of it).
  const auto documented = [](const std::string& word) { return OptionsOf(word) || word == "help"; };
  if (argc >= 2 && helpWord(argv[1])) {
    // Help on one command the usage names, or on all of them: anything else is a usage error.
    // `help -h` and `help --help` ask for the usage as `help` does: all of it.
    std::string what = argc >= 3 ? argv[2] : "";
    if (what == "-h" || what == "--help") what.clear();
    if (argc <= 3 && (what.empty() || documented(what))) {
      std::cout << UsageOf(what);
      return kExitOk;
    }
    std::cerr << "tavhost: "
              << (argc > 3 ? "help takes one command name"
                           : what.compare(0, 1, "-") == 0 ? "help does not take " + Printable(what)
                                                          : Printable(UnknownCommand(what)))
              << "\nTry 'tavhost --help'.\n";
    return kExitUsage;
  }
  if (argc >= 3 && OptionsOf(argv[1])) {
    for (int i = 2; i < argc && !EndsTheOptions(argv[i]); ++i) {
      if (std::string(argv[i]) == "--help" || std::string(argv[i]) == "-h") {
        std::cout << UsageOf(argv[1]);
        return kExitOk;
      }
    }
  }
  // A usage error is one line, then where the usage is: the named command's part, or all of it.
  const std::string command = argc >= 2 && OptionsOf(argv[1]) ? argv[1] : "";
  const std::string tryHelp = "Try 'tavhost " + (command.empty() ? std::string() : command + " ") + "--help'.\n";
  try {
    const Options o = ParseOptions(argc, argv);
    CheckOptionsTaken(o);
    if (o.command == "dump-state") return DumpState(o);
    if (o.command == "dump-descriptor") return DumpDescriptorCommand(o);
    if (o.command == "palette") {
      NeedPositional(o, 1, "IN");
      tavhost::PaletteOptions p;
      p.executable = "/proc/self/exe";
      p.plugins = o.plugins;
      p.image = o.positional[0];
      p.show = o.show;
      p.fakeFilter = o.fakeFilter;
      p.events = o.events;
      p.hostLimits = o.hostLimits;
      p.filterEvent = o.filterEvent;
      p.notifyNested = o.notifyNested;
      p.headless = o.headless;
      p.record = o.record;
      p.answers = o.answers;
      p.save = o.save;
      p.maxPixels = o.maxPixels;
      return tavhost::PaletteCommand(p);
    }
    if (o.command == "filter-server") {
      if (o.fd < 0 || o.plugin.empty()) throw UsageError("filter-server needs --fd N and --plugin BUNDLE");
      return tavhost::FilterServerCommand(o.fd, o.plugin, o.answers);
    }
    if (o.command == "filters") return FiltersCommand(o);
    return RunPlugin(o);
  } catch (const UsageError& e) {
    std::cerr << "tavhost: " << Printable(e.what()) << "\n" << tryHelp;
    return kExitUsage;
  } catch (const tavhost::DisplayNotAnswering& e) {
    std::cerr << "tavhost: " << Printable(e.what()) << "\n";
    return pl::test::DialogScript::kDisplayGoneExit;
  } catch (const tavhost::PaletteUsageError& e) {
    std::cerr << "tavhost: " << Printable(e.what()) << "\n" << tryHelp;
    return kExitUsage;
  } catch (const DataError& e) {
    std::cerr << "tavhost: " << Printable(e.what()) << "\n";
    return kExitUsage;
  } catch (const std::bad_alloc&) {
    std::cerr << "tavhost: out of memory\n";
    return kExitUsage;
  }
}

}  // namespace

int main(int argc, char** argv) {
  tavhost::CheckStandardOutput();
  int code = RunCommand(argc, argv);
  // What a command printed is one of its outputs: a dump that did not reach its file fails.
  const std::string failed = tavhost::FinishStandardOutput();
  if (!failed.empty()) {
    std::cerr << "tavhost: " << failed << "\n";
    if (code == kExitOk) code = kExitUsage;
  }
  return code;
}
