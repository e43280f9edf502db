// `tavhost palette`: the stand-in editor with an automation plug-in loaded. It opens the image as
// a document, loads the palette, sends it "Startup", notifies "Ntfy" (and sends "Do It" with
// --show), plays the user's events from a script, and sends "Shutdown" at the end. Plays of the
// filter plug-in's event go to a child process (`tavhost filter-server`), or to a fake filter.
#include "PaletteCommand.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <iostream>
#include <new>
#include <optional>
#include <sstream>
#include <utility>

#include "Answers.h"
#include "Display.h"
#include "StoredTexts.h"
#include "StandardOutput.h"
#include "pl/dialog_script.h"
#include "pl/plugin_commands.h"
#include "pl/runloop.h"
#include "standin/automation/automation_host.h"
#include "standin/automation/filter_server.h"
#include "standin/automation/own_window.h"
#include "standin/display_answers.h"
#include "standin/engine/loader.h"
#include "standin/error.h"
#include "standin/image_io.h"
#include "standin/output_files.h"
#include "standin/state_file.h"

namespace tavhost {
namespace {

using namespace standin;

// 'Dlt ' (quoted, blanks kept) or a bare four-character code.
uint32_t ParseCode(const std::string& text) {
  std::string code = text;
  if (code.size() == 6 && code.front() == '\'' && code.back() == '\'') code = code.substr(1, 4);
  if (code.size() != 4) throw DataError("\"" + text + "\" is not a four-character code");
  return PL_FOURCC(code[0], code[1], code[2], code[3]);
}

HostLimits ParseLimits(const std::string& text) {
  HostLimits l;
  if (text == "full") {
    l.kind = HostLimits::kLimitedKey;
    l.limited = false;
  } else if (text == "limited") {
    l.kind = HostLimits::kLimitedKey;
    l.limited = true;
  } else if (text == "fail") {
    l.kind = HostLimits::kFail;
  } else if (text.compare(0, 8, "version:") == 0 && text.size() > 8 && text.size() < 14 &&
             text.find_first_not_of("0123456789", 8) == std::string::npos) {
    l.kind = HostLimits::kVersion;
    l.major = std::stoi(text.substr(8));
  } else {
    throw PaletteUsageError("--host-limits takes full, limited, version:N or fail");
  }
  return l;
}

std::vector<int32_t> ParseReplies(const std::string& text) {
  std::vector<int32_t> out;
  std::stringstream s(text);
  std::string part;
  while (std::getline(s, part, ',')) {
    if (part.empty() || part.size() > 10 || part.find_first_not_of("-0123456789") != std::string::npos)
      throw PaletteUsageError("--fake-filter takes dRes replies such as 5104 or 5102,5104");
    const long long v = std::stoll(part);
    if (v < INT32_MIN || v > INT32_MAX)
      throw PaletteUsageError("--fake-filter takes dRes replies such as 5104 or 5102,5104");
    out.push_back(int32_t(v));
  }
  if (out.empty()) throw PaletteUsageError("--fake-filter takes dRes replies such as 5104 or 5102,5104");
  return out;
}

// Lets the toolkit that the palette runs handle what is pending: the host's run loop passes.
// No pass waits past the end of the time (a time of 0 is one pass that waits for nothing).
void Pump(AutomationHost& host, double seconds) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  do {
    const double left = std::chrono::duration<double>(until - std::chrono::steady_clock::now()).count();
    AutomationHost::PluginCall call(&host);
    pl::RunLoop::Current().RunOnce(pl::RunLoopMode::Default, std::clamp(left, 0.0, 0.01));
  } while (std::chrono::steady_clock::now() < until);
}

// Whether the palette's window is open, asked through its command line as a click in it would be.
// False when the palette has no window that takes commands.
bool PaletteWindowOpen(AutomationHost& host) {
  std::string answer;
  bool sent;
  {
    AutomationHost::PluginCall call(&host);
    sent = pl::test::PluginCommands::Send("shown", &answer);
  }
  return sent && answer == "shown";
}


// The word at *pos (a quoted word keeps its quotes, and the spaces between them), after the spaces
// before it; *pos moves past it and the spaces after it. "" at the end of the line.
std::string TakeWord(const std::string& line, size_t* pos) {
  size_t i = *pos;
  while (i < line.size() && line[i] == ' ') ++i;
  size_t end = i;
  if (i < line.size() && line[i] == '\'') {
    end = line.find('\'', i + 1);
    if (end == std::string::npos) throw DataError("unclosed quote in \"" + pl::test::ShownInMessages(line) + "\"");
    ++end;
  } else if (i < line.size()) {
    end = line.find(' ', i);
    if (end == std::string::npos) end = line.size();
  }
  const std::string word = line.substr(i, end - i);
  while (end < line.size() && line[end] == ' ') ++end;
  *pos = end;
  return word;
}

void Words(const std::string& line, std::vector<std::string>* words) {
  words->clear();
  for (size_t i = 0; i < line.size();) {
    std::string word = TakeWord(line, &i);
    if (!word.empty()) words->push_back(std::move(word));
  }
}

// A file name is the rest of its line, spaces within it and all; the spaces at its ends are no part
// of it (an editor's trailing blanks).
std::string RestOfLine(const std::string& line, size_t pos) {
  const size_t first = line.find_first_not_of(' ', pos);
  if (first == std::string::npos) return "";
  return line.substr(first, line.find_last_not_of(' ') + 1 - first);
}

// A word written as a whole number (a sign, then digits), whether or not it fits 32 bits.
bool WrittenAsWholeNumber(const std::string& word) {
  const size_t digits = word.empty() || (word[0] != '-' && word[0] != '+') ? 0 : 1;
  return word.size() > digits && word.find_first_not_of("0123456789", digits) == std::string::npos;
}

Descriptor ReadDescriptorFile(const std::string& path) {
  RecoverBeforeReading(path);  // it may be one of a run's outputs
  const std::vector<uint8_t> bytes = ReadWholeFile(path, kMaxDescriptorFileBytes);
  try {
    return ParseDescriptorDump(std::string(bytes.begin(), bytes.end()));
  } catch (const DataError& e) {
    throw DataError(path + ": not a descriptor: " + e.what());  // named, as a play's is
  }
}

// A script's 32-bit number: the whole word, in range; never cut to 32 bits from a wider value.
int32_t Int32(const std::string& word) {
  size_t used = 0;
  const long long v = std::stoll(word, &used);
  if (used != word.size()) throw std::invalid_argument(word);
  if (v < INT32_MIN || v > INT32_MAX) throw std::out_of_range(word);
  return int32_t(v);
}

// A script is a small text file: read whole, as the other inputs are, before anything runs.
constexpr uint64_t kMaxScriptBytes = uint64_t(1) << 20;

std::string ReadScript(const std::string& path) {
  const std::vector<uint8_t> bytes = ReadWholeFile(path, kMaxScriptBytes);
  return std::string(bytes.begin(), bytes.end());
}

// The longest wait a script line may ask for, in milliseconds.
constexpr double kMaxWaitMs = 60000;

double WaitMs(const std::string& word) {
  size_t used = 0;
  const double v = std::stod(word, &used);  // throws std::invalid_argument, std::out_of_range
  if (used != word.size()) throw std::invalid_argument(word);
  if (!std::isfinite(v) || v < 0 || v > kMaxWaitMs) throw std::out_of_range(word);
  return v;
}

// How the palette writes a document: a TIFF holds every colour kind the host reads (Lab too), a
// PNG grey and RGB only (a CMYK or Lab document goes into it as RGB, said when it is saved).
WriteOptions SaveOptions(const std::string& path) {
  WriteOptions options;
  const size_t dot = path.rfind('.');
  std::string ext = dot == std::string::npos ? std::string() : path.substr(dot);
  for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
  options.keepMode = ext != ".png";
  return options;
}

// The current document as it is written to `path`: its depth and colour kind kept. What cannot be
// kept is said in one line each on standard error before anything is written: alpha that the picture
// had not (the user made the document transparent somewhere), and RGB in place of CMYK or Lab in a
// PNG. Throws when there is no document.
Image DocumentToSave(AutomationHost& host, const std::string& path) {
  bool gainsAlpha = false;
  Image image = host.ToSave(&gainsAlpha);
  if (image.width == 0) throw DataError("no document to save");
  std::string error;
  const std::string shown = pl::test::ShownInMessages(path);
  if (gainsAlpha)
    WriteToStandardError("tavhost: " + shown + ": the document is transparent in places; it is saved with an alpha "
                         "channel, which the picture it opened had not\n", &error);
  if (!SaveOptions(path).keepMode && (image.colour == kPlColourCMYK || image.colour == kPlColourLab))
    WriteToStandardError("tavhost: " + shown + ": a PNG holds no " + (image.colour == kPlColourLab ? "Lab" : "CMYK") +
                         "; the document is saved in RGB (a .tif name keeps it)\n", &error);
  return image;
}

// The events this host knows: its own (documents, layers, history), the ones the palette plays
// and those it lets through while painting, and the filter plug-in's. Any other code is a slip in
// the script: played, it would change nothing and say nothing.
bool KnownEvent(uint32_t code, uint32_t filterEvent) {
  static const char* const kEvents[] = {"Ntfy", "undo", "Mk  ", "slct", "Dplc", "setd", "move", "MrgV",
                                        "Dlt ", "Mrg2", "MrgL", "Fl  ", "Cls ", "Opn ", "BlrM", "Blr ",
                                        "GsnB", "Lvls", "Invr", "Shw ", "Hd  ", "Exch", "Rset", "Grdn"};
  if (code == filterEvent) return true;
  for (const char* e : kEvents)
    if (code == PL_FOURCC(e[0], e[1], e[2], e[3])) return true;
  return false;
}

// The lines of a script that say something, each with its number: a byte-order mark before the
// first line (as some editors save UTF-8) and the CR of a CR LF end are no part of them, and blank
// lines and comments are left out.
std::vector<std::pair<int, std::string>> ScriptLines(const std::string& script) {
  const bool marked = script.compare(0, 3, "\xEF\xBB\xBF") == 0;
  std::istringstream in(marked ? script.substr(3) : script);
  std::vector<std::pair<int, std::string>> lines;
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t first = line.find_first_not_of(' ');
    if (first != std::string::npos && line[first] != '#') lines.emplace_back(number, line);
  }
  return lines;
}

// The files a script's lines write, as they will name them: the documents its `save` lines write
// (images) and the palette's pictures (`palette picture FILE`, as the palette reads its words).
void ScriptOutputs(const std::string& script, std::vector<std::string>* images, std::vector<std::string>* pictures) {
  for (const auto& numbered : ScriptLines(script)) {
    const std::string& line = numbered.second;
    if (line.find('\0') != std::string::npos) continue;  // refused when it is played
    try {
      size_t afterVerb = 0;
      const std::string verb = TakeWord(line, &afterVerb);
      const std::string rest = RestOfLine(line, afterVerb);
      if (verb == "save" && !rest.empty()) images->push_back(rest);
      if (verb != "palette" || rest.empty()) continue;
      std::istringstream words(rest);
      std::string command, file;
      words >> command;
      std::getline(words, file);
      file.erase(0, file.find_first_not_of(' '));
      if (command == "picture" && !file.empty()) pictures->push_back(file);
    } catch (const DataError&) {
      // A line that does not read is refused when it is played.
    }
  }
}

// Plays the script's lines. Once the palette's window, open when the script began, is closed, the
// session is over, as when a person closes it: the lines after that are not played.
void RunScript(AutomationHost& host, const std::string& path, const std::string& script, bool watchWindow,
               uint32_t filterEvent, const ReadOptions& images) {
  std::vector<std::string> w;
  watchWindow = watchWindow && PaletteWindowOpen(host);
  for (const auto& numbered : ScriptLines(script)) {
    const int number = numbered.first;
    const std::string& line = numbered.second;
    const std::string where = path + ":" + std::to_string(number) + ": ";
    // Each line is a new action of the user's: the palette's dialogs' answers are counted afresh.
    pl::test::DialogScript::ClearAnswerCounts();
    try {
      // No word of a script holds a NUL: a path or a code would end at it unseen.
      if (line.find('\0') != std::string::npos) throw DataError("NUL byte in \"" + pl::test::ShownInMessages(line) + "\"");
      size_t afterVerb = 0;
      const std::string verb = TakeWord(line, &afterVerb);
      // The lines that name a file take the rest of the line as its name; the others are words.
      const std::string rest = RestOfLine(line, afterVerb);
      if (verb == "play" && !rest.empty()) {
        size_t afterCode = afterVerb;
        const std::string codeWord = TakeWord(line, &afterCode);
        const uint32_t code = ParseCode(codeWord);
        if (!KnownEvent(code, filterEvent))
          throw DataError("unknown event code " + pl::test::ShownInMessages(codeWord));
        // "DESCRIPTOR-FILE OPTION": the option is the last word when it is a number and a name stands
        // before it.
        std::string file = RestOfLine(line, afterCode);
        int32_t option = 0;
        const size_t lastSpace = file.rfind(' ');
        if (lastSpace != std::string::npos && WrittenAsWholeNumber(file.substr(lastSpace + 1))) {
          option = Int32(file.substr(lastSpace + 1));
          file = RestOfLine(file.substr(0, lastSpace), 0);
        }
        std::optional<Descriptor> d;
        if (!file.empty() && file != "-") {
          d = ReadDescriptorFile(file);
          CheckDescriptorTexts(*d, file);  // as a play run's descriptor is
        }
        const int16_t status = host.Play(code, d ? &*d : nullptr, option);
        std::cout << "play " << pl::test::ShownInMessages(codeWord) << " -> " << status << "\n";
      } else if (verb == "notify" && !rest.empty()) {
        // An event the host did not play itself, such as a filter run from the host's own menu
        // whose dialog ended without changing the document.
        size_t afterCode = afterVerb;
        const uint32_t code = ParseCode(TakeWord(line, &afterCode));
        const std::string file = RestOfLine(line, afterCode);
        std::optional<Descriptor> d;
        if (!file.empty()) d = ReadDescriptorFile(file);
        host.Notify(code, d ? &*d : nullptr);
      } else if (verb == "palette" && !rest.empty()) {
        // The palette reads its own words: a picture's file name keeps its spaces.
        const std::string& command = rest;
        std::string answer;
        bool sent;
        {
          AutomationHost::PluginCall call(&host);  // as a click in the palette's window would be
          sent = pl::test::PluginCommands::Send(command, &answer);
        }
        if (!sent) throw DataError("the palette takes no commands (start it with --headless)");
        // A refusal (a picture not written, a button not shown) is said once, on standard error.
        if (answer.compare(0, 6, "error:") == 0) throw DataError("palette " + pl::test::ShownInMessages(command) + ": " + pl::test::ShownInMessages(answer));
        std::cout << "palette " << pl::test::ShownInMessages(command) << " -> " << pl::test::ShownInMessages(answer) << "\n";
      } else if (verb == "save" && !rest.empty()) {
        WriteImageFile(rest, DocumentToSave(host, rest), SaveOptions(rest));
      } else if (verb == "open" && !rest.empty()) {
        RecoverBeforeReading(rest);  // it may be one of a run's outputs
        host.UserOpens(ReadImageFile(rest, images).layer, rest);
      } else {
        Words(line, &w);
        if (w[0] == "paint" && w.size() == 5) {
          if (!host.UserPaints(Int32(w[1]), Int32(w[2]), Int32(w[3]), Int32(w[4])))
            throw DataError("nothing to paint on with a brush or an eraser");
        } else if (w[0] == "doit" && w.size() == 2) {
          host.DoIt(Int32(w[1]));
        } else if (w[0] == "answer" && w.size() == 2) {
          // How the palette's own dialogs are answered from here on (tavhost's --answer forms).
          const std::string why = WhyNoAnswer(w[1]);
          if (!why.empty()) throw DataError("answer " + pl::test::ShownInMessages(why));
          pl::test::DialogScript::SetAnswers({w[1]});
        } else if (w[0] == "wait" && w.size() == 2) {
          double ms = 0;
          try {
            ms = WaitMs(w[1]);
          } catch (const std::logic_error&) {
            throw DataError("wait takes milliseconds from 0 to " + std::to_string(int(kMaxWaitMs)) + ", not \"" +
                            pl::test::ShownInMessages(w[1]) + "\"");
          }
          Pump(host, ms / 1000.0);
        } else {
          throw DataError("unknown event line \"" + pl::test::ShownInMessages(line) + "\"");
        }
      }
      // A line's answers reach a pipe or a file before the next line runs: a supervisor reading
      // them sees each one while the script goes on (a wait, a dialog).
      std::cout.flush();
      if (watchWindow && !PaletteWindowOpen(host)) {
        std::cout << "palette: the window was closed at " << path << ":" << number << "; the run ends\n";
        return;
      }
    } catch (const std::invalid_argument&) {
      throw DataError(where + "bad number in \"" + pl::test::ShownInMessages(line) + "\"");
    } catch (const std::out_of_range&) {
      throw DataError(where + "number out of range in \"" + pl::test::ShownInMessages(line) + "\"");
    } catch (const DataError& e) {
      throw DataError(where + e.what());
    }
  }
}

// The palette's own outputs, written at its end and replaced together or not at all: the document
// as it is seen (seen: none when it is not saved) and the record. A palette that failed gives up
// on a FIFO nobody reads after a while.
void WriteOutputs(const PaletteOptions& o, const Image* seen, const Recorder& recorder, bool failed) {
  OutputSet out;
  if (failed) out.BoundReaderWaits();
  std::optional<size_t> saved, recorded;
  if (seen) saved = out.Stage(o.save);
  if (!o.record.empty()) recorded = out.Stage(o.record);
  if (saved) WriteImageStaged(out, *saved, *seen, SaveOptions(o.save));
  if (recorded) {
    const std::string text = recorder.Text();
    out.WriteBytes(*recorded, std::vector<uint8_t>(text.begin(), text.end()));
  }
  out.Commit();
}

// The document as it is seen, to be saved with --save; throws when there is none.
Image SeenToSave(AutomationHost& host, const PaletteOptions& o) { return DocumentToSave(host, o.save); }

// What a run needs to end as a close of the palette's window would, when the window system cuts
// this process's own connection to the display while the display lives on.
struct ConnectionCut {
  AutomationHost* host;
  const Recorder* recorder;
  const PaletteOptions* options;
};
ConnectionCut* g_connectionCut = nullptr;

// Runs in the toolkit's handler of the broken connection: nothing of the toolkit's (nor of the
// palette's) may run, only the host's own. A display that did go away is left to that handler.
void EndWithTheConnectionCut() {
  if (!g_connectionCut || !DisplayLivesOn()) return;
  const ConnectionCut& c = *g_connectionCut;
  std::cout.flush();
  const char* display = std::getenv("DISPLAY");
  std::string error;
  WriteToStandardError("tavhost: the palette's window was closed by the window system (its connection to the "
                       "display " + pl::test::ShownInMessages(display && *display ? display : "(none)") +
                           " was cut, and the display lives on); the run ends as at a close of the window\n",
                       &error);
  int code = 0;
  try {
    std::optional<Image> seen;
    if (!c.options->save.empty()) seen = SeenToSave(*c.host, *c.options);
    WriteOutputs(*c.options, seen ? &*seen : nullptr, *c.recorder, false);
  } catch (const DataError& e) {
    WriteToStandardError("tavhost: " + pl::test::ShownInMessages(e.what()) + "\n", &error);
    code = 4;
  } catch (const std::bad_alloc&) {
    WriteToStandardError("tavhost: out of memory\n", &error);
    code = 4;
  }
  pl::test::DialogScript::RunBeforeForcedExit();
  std::_Exit(code);
}

}  // namespace

int PaletteCommand(const PaletteOptions& o) {
  // Every output is refused before any work when it cannot be written (the script's too, as its
  // lines name them), and a FIFO among them that a failing run never reached is ended, so that its
  // reader does not wait for ever (the command line's own, --save and --record, by tavhost's
  // command line reader, which names them however the run ends).
  CheckOutputs({o.save, o.record});
  const std::string script = o.events.empty() ? std::string() : ReadScript(o.events);
  std::vector<std::string> scriptImages, scriptPictures;
  ScriptOutputs(script, &scriptImages, &scriptPictures);
  std::vector<std::string> scriptOutputs = scriptImages;
  scriptOutputs.insert(scriptOutputs.end(), scriptPictures.begin(), scriptPictures.end());
  const UnopenedFifosEnded scriptFifosEnded(scriptOutputs);
  // Each is written on its own, when its line is played (one file may be saved twice).
  for (const std::string& name : scriptOutputs) CheckOutputs({name});
  RecoverBeforeReading(o.image);
  ReadOptions images;
  if (o.maxPixels > 0) images.maxPixels = o.maxPixels;
  Document doc = ReadImageFile(o.image, images);
  // An image's format is told by its name.
  if (!o.save.empty()) CheckImageOutput(o.save, doc.layer.colour, SaveOptions(o.save));
  for (const std::string& name : scriptImages) CheckImageOutput(name, doc.layer.colour, SaveOptions(name));
  LoadedPlugin palette;
  std::string error;
  const std::string bundle = o.plugins + "/DaubKit/DaubPalette.plugin";
  if (!LoadFilterPlugin(bundle, &palette, &error)) throw DataError(error);
  if (palette.info.kind != "automation") throw DataError(bundle + " is not an automation plug-in");
  PrivateDisplay display;
  if (!display.Ensure(&error)) throw DataError(error);

  Recorder recorder;
  AutomationKnobs knobs;
  knobs.hostLimits = o.hostLimits.empty() ? HostLimits() : ParseLimits(o.hostLimits);
  knobs.notifyNestedPlays = o.notifyNested;
  AutomationHost host(&recorder, knobs);
  host.OpenDocument(doc.layer, o.image);
  ConnectionCut cut{&host, &recorder, &o};
  // Armed while the palette runs with its window on the display.
  const ConnectionCutArmed<ConnectionCut> armed(g_connectionCut, &cut, EndWithTheConnectionCut);

  // The filter plug-in's event: its bundle names it, else its string identifier is "lup3zurovivu".
  const std::string filterBundle = o.plugins + "/lup3zurovivu.plugin";
  BundleInfo filterInfo;
  std::string eventId = "lup3zurovivu";
  uint32_t event = 0;
  if (ReadBundleInfo(filterBundle, &filterInfo, &error)) {
    auto id = filterInfo.keys.find("EventID");
    auto sid = filterInfo.keys.find("EventStringID");
    if (id != filterInfo.keys.end() && id->second.size() == 4) event = ParseCode(id->second);
    else if (sid != filterInfo.keys.end() && !sid->second.empty()) eventId = sid->second;
  }
  if (!o.filterEvent.empty()) {
    try {
      event = ParseCode(o.filterEvent);
    } catch (const DataError&) {
      throw PaletteUsageError("--filter-event takes a four-character code such as lup3");
    }
  }
  if (!event) event = host.StringID(eventId);
  // Nobody answers a run that a script drives, a headless one, or one on a display of this run's
  // own (nobody sees it): it never waits for a person, whatever display it shows on.
  const bool unattended = display.Started() || o.headless || !o.events.empty();
  if (!o.fakeFilter.empty()) host.SetFilter(event, FakeFilter(ParseReplies(o.fakeFilter)));
  else {
    // The filter's dialog: answered as told, else in a run nobody answers with its default button.
    std::vector<std::string> answers = o.answers;
    if (answers.empty() && unattended) answers.push_back("default");
    std::vector<std::string> arguments;
    for (const std::string& a : answers) {
      arguments.push_back("--answer");
      arguments.push_back(a);
    }
    // A filter run its process did not answer (it crashed or was killed) is said once; the palette
    // goes on, and its next run starts a new process.
    host.SetFilter(event, OutOfProcessFilter(o.executable, filterBundle, arguments, [](const std::string& message) {
                     std::string error;
                     WriteToStandardError("tavhost: " + message + "\n", &error);
                   }));
  }

  // The palette's own dialogs (questions, warnings, About): in a run nobody answers they take their
  // default button unless the script says otherwise; nor can anybody answer a toolkit box then.
  pl::test::DialogScript::Reset();
  if (unattended) pl::test::DialogScript::SetAnswers({"default"});
  pl::test::DialogScript::SetUnattended(unattended);
  pl::test::PluginCommands::SetHeadless(o.headless);
  host.SetPlugin(reinterpret_cast<PlAutomationEntry>(reinterpret_cast<void*>(palette.entry)));
  const int32_t started = host.Startup();
  int32_t stopped = 0;
  std::optional<Image> seen;
  if (started == 0) {
    host.Notify(PL_FOURCC('N', 't', 'f', 'y'));
    if (o.show) host.DoIt(1);
    Pump(host, 0.05);
    // A person at the display uses the palette until they close its window. A run that a script
    // drives, a headless one, or one on a display of this run's own (nobody sees it) never waits.
    const bool person = o.show && !o.headless && o.events.empty() && !display.Started();
    try {
      if (!o.events.empty()) RunScript(host, o.events, script, o.show && !o.headless, event, images);
      if (person) {
        std::cout << "palette: shown; close the palette window to end" << (o.save.empty() ? "" : " and save")
                  << std::endl;
        while (PaletteWindowOpen(host)) Pump(host, 0.05);
        std::cout << "palette: the window was closed\n";
      }
      Pump(host, 0.05);
      if (!o.save.empty()) seen = SeenToSave(host, o);
    } catch (...) {
      host.Shutdown();
      throw;
    }
  }
  stopped = host.Shutdown();
  // Whole or not at all, as the filter runs write theirs (an unchecked stream left a cut record on
  // a full disk). A palette that failed to start saves no document.
  WriteOutputs(o, seen ? &*seen : nullptr, recorder, started != 0 || stopped != 0);
  if (started != 0) {
    std::cerr << "tavhost: the palette answered " << started << " to Startup\n";
    return started == -128 ? 2 : 3;
  }
  if (stopped != 0) {
    std::cerr << "tavhost: the palette answered " << stopped << " to Shutdown\n";
    return 3;
  }
  std::cout << "palette: started and shut down\n";
  return 0;
}

int FilterServerCommand(int fd, const std::string& bundle, const std::vector<std::string>& answers) {
  pl::test::DialogScript::Reset();
  // The palette shares this display: if it goes away, the palette says so for both.
  pl::test::DialogScript::SetLostDisplaySaidByParent(true);
  // A connection of its own kept to it, as the palette keeps one: once its server has ended, the
  // toolkit's libraries here say nothing of it either (CheckedServerEnded). One that does not answer
  // is left to the toolkit's own connection, which ends this process as a display gone.
  standin::WhyTheDisplayDoesNotAnswer();
  if (!answers.empty()) pl::test::DialogScript::SetAnswers(answers);
  pl::test::DialogScript::SetUnattended(!answers.empty());
  std::string error;
  const int status = ServeFilterRequests(fd, bundle, &error);
  if (status != 0) std::cerr << "tavhost filter-server: " << error << "\n";
  return status == 0 ? 0 : 4;
}

}  // namespace tavhost
