// tavhost: the stand-in editor on the command line. It loads a filter plug-in bundle, runs it
// over an image file as an editor would (about, a scripted play, a repeat, a replay of a saved
// descriptor) and decodes the files it keeps (state, descriptors).
//
// Exit codes: 0 done; 2 the plug-in answered user-cancelled (-128); 3 it answered another error
// (printed); 4 usage, input or output error. Bad input is refused before the plug-in runs, and
// every output file is written whole or not at all.
#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "Display.h"
#include "standin/colour.h"
#include "standin/descriptor.h"
#include "standin/descriptor_procs.h"
#include "standin/engine/host.h"
#include "standin/engine/loader.h"
#include "standin/engine/param_handle.h"
#include "standin/engine/recorder.h"
#include "standin/error.h"
#include "standin/handles.h"
#include "standin/image_io.h"
#include "standin/state_file.h"

#ifndef TAVHOST_DEFAULT_PLUGINS_DIR
#define TAVHOST_DEFAULT_PLUGINS_DIR "plugins"
#endif

namespace {

using namespace standin;

constexpr int kExitOk = 0;
constexpr int kExitCancelled = 2;
constexpr int kExitEntryError = 3;
constexpr int kExitUsage = 4;

const char kUsage[] =
    "usage: tavhost COMMAND ...\n"
    "  about\n"
    "  run IN OUT --filter ID [--param TEXT]... [--set [tag:]NAME=VALUE]... [--defaults | --state FILE]\n"
    "             [--mode rgb|grey|cmyk|lab] [--depth 8|16] [--selection MASK] [--keep-mode]\n"
    "  repeat IN OUT --state FILE\n"
    "  play IN OUT --descriptor FILE [--show-dialog] [--state FILE]\n"
    "  dump-state FILE\n"
    "  dump-descriptor FILE\n"
    "common options: --plugins DIR | --plugin BUNDLE, --record FILE, --exif FILE, --save-descriptor FILE\n"
    "host knobs: --tile-size N, --no-alt-layouts, --no-big-doc, --host-sig CODE, --abort-after K,\n"
    "  --fail-advance-at K, --align-offset N, --row-pad N, --zero-plane-bytes, --zero-column-bytes,\n"
    "  --host-version N, --no-colour-services, --colour-maths plain|standard, --pick-colour R,G,B|cancel,\n"
    "  --no-scripting\n";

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
  bool defaults = false, showDialog = false, keepMode = false;
  std::optional<PlColourKind> mode;
  int depth = 0;
  HostKnobs knobs;
  std::vector<FilterHost::Pick> picks;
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

Options ParseOptions(int argc, char** argv) {
  Options o;
  if (argc < 2) throw UsageError("no command given");
  o.command = argv[1];
  auto value = [&](int& i) -> std::string {
    if (i + 1 >= argc) throw UsageError(std::string(argv[i]) + " needs a value");
    return argv[++i];
  };
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    if (a.size() < 2 || a.compare(0, 2, "--") != 0) {
      o.positional.push_back(a);
    } else if (a == "--plugins") {
      o.plugins = value(i);
    } else if (a == "--plugin") {
      o.plugin = value(i);
    } else if (a == "--record") {
      o.record = value(i);
    } else if (a == "--exif") {
      o.exif = value(i);
    } else if (a == "--save-descriptor") {
      o.saveDescriptor = value(i);
    } else if (a == "--state") {
      o.state = value(i);
    } else if (a == "--descriptor") {
      o.descriptor = value(i);
    } else if (a == "--selection") {
      o.selection = value(i);
    } else if (a == "--filter") {
      o.filter = value(i);
    } else if (a == "--param") {
      o.params.push_back(value(i));
    } else if (a == "--set") {
      o.sets.push_back(value(i));
    } else if (a == "--defaults") {
      o.defaults = true;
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
    } else if (a == "--colour-maths") {
      const std::string m = value(i);
      if (m != "plain" && m != "standard") throw UsageError("--colour-maths takes plain or standard");
      o.knobs.plainColourMaths = m == "plain";
    } else if (a == "--pick-colour") {
      o.picks.push_back(ParsePick(value(i)));
    } else if (a == "--no-scripting") {
      o.knobs.scripting = false;
    } else {
      throw UsageError("unknown option " + a);
    }
  }
  return o;
}

void NeedPositional(const Options& o, size_t n, const char* what) {
  if (o.positional.size() != n) throw UsageError(o.command + " takes " + what);
}

bool FileExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

std::string BundlePath(const Options& o) {
  return o.plugin.empty() ? o.plugins + "/lup3zurovivu.plugin" : o.plugin;
}

// The text of one --set: "[tag:]NAME=VALUE" with the filter id put before NAME.
std::string SetText(const std::string& filter, const std::string& set) {
  const size_t eq = set.find('=');
  if (eq == std::string::npos || eq == 0) throw UsageError("--set takes [tag:]NAME=VALUE, not \"" + set + "\"");
  std::string name = set.substr(0, eq), value = set.substr(eq + 1), tag;
  const size_t colon = name.find(':');
  if (colon != std::string::npos) {
    tag = name.substr(0, colon);
    name = name.substr(colon + 1);
  } else {
    char* end = nullptr;
    std::strtol(value.c_str(), &end, 10);
    const bool isInt = !value.empty() && *end == '\0';
    std::strtod(value.c_str(), &end);
    const bool isNumber = !value.empty() && *end == '\0';
    tag = isInt ? "int" : isNumber ? "dbl" : (value == "true" || value == "false") ? "bool" : "str";
  }
  return tag + ":" + filter + "." + name + "=" + value;
}

uint32_t TextKey(int index) {
  return PL_FOURCC('p', '0' + index / 100, '0' + index / 10 % 10, '0' + index % 10);
}

Descriptor BuildRunDescriptor(const Options& o, std::vector<std::string>* setNames) {
  std::vector<std::string> texts = {"str:SelectedFilter=" + o.filter};
  texts.insert(texts.end(), o.params.begin(), o.params.end());
  for (const std::string& s : o.sets) {
    const std::string text = SetText(o.filter, s);
    texts.push_back(text);
    const size_t colon = text.find(':'), eq = text.find('=');
    setNames->push_back(text.substr(colon + 1, eq - colon - 1) + "|" + text.substr(0, colon));
  }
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
  const std::vector<uint8_t> bytes = ReadWholeFile(path);
  try {
    if (bytes.size() >= 4 && std::memcmp(bytes.data(), "PLds", 4) == 0) return ParseDescriptor(bytes);
    return ParseDescriptorDump(std::string(bytes.begin(), bytes.end()));
  } catch (const DataError& e) {
    throw DataError(path + ": not a descriptor: " + e.what());
  }
}

void WriteText(const std::string& path, const std::string& text) {
  WriteFileAtomically(path, std::vector<uint8_t>(text.begin(), text.end()));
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

// ---- commands that only read files ----

int DumpState(const Options& o) {
  NeedPositional(o, 1, "one state file");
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
  std::cout << DumpDescriptor(ReadDescriptorFile(o.positional[0]));
  return kExitOk;
}

// ---- commands that run the plug-in ----

int RunPlugin(const Options& o) {
  const bool about = o.command == "about";
  if (about) NeedPositional(o, 0, "no files");
  else NeedPositional(o, 2, "IN and OUT");
  if (o.command == "run" && o.filter.empty()) throw UsageError("run needs --filter ID");
  if (o.command == "run" && o.defaults && !o.state.empty()) throw UsageError("--defaults and --state exclude each other");
  if (o.command == "repeat" && o.state.empty()) throw UsageError("repeat needs --state FILE");
  if (o.command == "play" && o.descriptor.empty()) throw UsageError("play needs --descriptor FILE");

  // Everything the run needs is read and checked before the plug-in sees anything.
  Document doc;
  std::vector<std::string> setNames;
  std::optional<Descriptor> played;
  std::optional<HostState> state;
  if (!about) {
    doc = ReadImageFile(o.positional[0]);
    if (o.mode) doc.layer = ConvertImage(doc.layer, *o.mode, o.knobs.plainColourMaths ? ColourMaths::kPlain : ColourMaths::kStandard);
    if (o.depth) doc.layer = ConvertDepth(doc.layer, o.depth);
    if (!pl::ImageModeInfoFor(doc.layer.Mode()))
      throw DataError(o.positional[0] + ": unsupported image mode");
    if (!o.selection.empty()) doc.selection = ReadSelectionFile(o.selection, doc.layer.width, doc.layer.height);
    if (!o.exif.empty()) doc.exif = ReadWholeFile(o.exif);
    if (o.command == "run") played = BuildRunDescriptor(o, &setNames);
    if (o.command == "play") played = ReadDescriptorFile(o.descriptor);
    if (!o.state.empty() && (o.command == "repeat" || FileExists(o.state))) state = ReadStateFile(o.state);
  }
  LoadedPlugin plugin;
  std::string error;
  if (!LoadFilterPlugin(BundlePath(o), &plugin, &error)) throw DataError(error);
  tavhost::PrivateDisplay display;
  if (!display.Ensure(&error)) throw DataError(error);

  HandleSystem handles;
  Recorder recorder;
  FilterHost host(&handles, &recorder, o.knobs);
  for (const FilterHost::Pick& p : o.picks) host.QueuePick(p);
  if (state) {
    if (state->parameters)
      host.Parameters() = handles.NewFromBytes(state->parameters->data(), state->parameters->size());
    if (state->runBlock)
      host.DataSlot() = reinterpret_cast<intptr_t>(handles.NewFromBytes(state->runBlock->data(), 8));
  }

  RunOutcome outcome;
  if (about) {
    outcome = host.About(plugin.entry);
  } else {
    host.SetDocument(&doc);
    RunRequest request;
    if (o.command == "repeat") {
      request.sequence = Sequence::kRepeat;
    } else {
      request.sequence = Sequence::kPlay;
      request.playInfo = (o.command == "play" && o.showDialog) ? kPlPlayDisplay : kPlPlayDontDisplay;
      request.descriptor = NewDescriptorHandle(handles, *played);
      if (!request.descriptor) throw DataError("the descriptor is too large for a handle");
    }
    outcome = host.Run(plugin.entry, request);
  }

  std::optional<Descriptor> result;
  if (outcome.resultDescriptor) {
    try {
      result = ReadDescriptorHandle(handles, outcome.resultDescriptor);
    } catch (const DataError& e) {
      std::cerr << "tavhost: the plug-in's result descriptor is unreadable: " << e.what() << "\n";
    }
    handles.Dispose(outcome.resultDescriptor);
  }
  for (const std::string& p : outcome.balanceProblems) std::cerr << "tavhost: warning: " << p << "\n";

  if (outcome.status == 0 && !about) {
    WriteOptions wo;
    wo.keepMode = o.keepMode;
    wo.maths = o.knobs.plainColourMaths ? ColourMaths::kPlain : ColourMaths::kStandard;
    WriteImageFile(o.positional[1], doc.layer, wo);
    if (!o.saveDescriptor.empty() && result) WriteText(o.saveDescriptor, DumpDescriptor(*result));
  }
  // The host keeps the plug-in's handle and data slot whatever the outcome, as a loaded plug-in would.
  if (!o.state.empty() && !about) {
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
    WriteStateFile(o.state, out);
    // Names given with --set that the handle keeps under another type are dropped by the plug-in.
    if (out.parameters) {
      try {
        for (const ParameterRecord& r : ReadParameterRecords(*out.parameters))
          for (const std::string& s : setNames) {
            const size_t bar = s.find('|');
            if (s.substr(0, bar) == r.name && s.substr(bar + 1) != ParameterTypeName(r.type))
              std::cerr << "tavhost: warning: " << r.name << " is kept as " << ParameterTypeName(r.type)
                        << ", so --set " << s.substr(bar + 1) << " was ignored\n";
          }
      } catch (const DataError&) {
        // A handle in another form: nothing to compare against.
      }
    }
  }
  if (!o.record.empty()) WriteText(o.record, recorder.Text());
  if (about && outcome.status == 0) std::cout << "about: " << plugin.info.identifier << "\n";
  return ExitFor(outcome.status);
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const Options o = ParseOptions(argc, argv);
    if (o.command == "dump-state") return DumpState(o);
    if (o.command == "dump-descriptor") return DumpDescriptorCommand(o);
    if (o.command == "about" || o.command == "run" || o.command == "repeat" || o.command == "play")
      return RunPlugin(o);
    if (o.command == "-h" || o.command == "--help" || o.command == "help") {
      std::cout << kUsage;
      return kExitOk;
    }
    throw UsageError("unknown command \"" + o.command + "\"");
  } catch (const UsageError& e) {
    std::cerr << "tavhost: " << e.what() << "\n" << kUsage;
    return kExitUsage;
  } catch (const DataError& e) {
    std::cerr << "tavhost: " << e.what() << "\n";
    return kExitUsage;
  } catch (const std::bad_alloc&) {
    std::cerr << "tavhost: out of memory\n";
    return kExitUsage;
  }
}
