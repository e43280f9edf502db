// The palette's side of the dRes protocol with the filter plug-in: the keys of the parameter
// texts in a request, reading the reply and the texts of a result, telling which configured filter
// ran from those texts, and naming the working layers after it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <wx/string.h>

#include "HostActions.h"

namespace daub {

// dRes requests and the filter's replies.
enum : int32_t {
  kRunOnWorkingLayer = 1,
  kRunToSeparateLayer = 2,
  kPreparationFailed = 3,
  kReplayNoWork = 4,
  kReplyBrush = 5102,
  kReplyLayer = 5103,
  kReplyApplied = 5104,
  kReplyBrushDone = 5105,
  kReplyLayerDone = 5106,
};

// The key of the k-th parameter text (from 0) when the descriptor held n keys before the first:
// P000 + n + k read as a 32-bit number, with the base p000 from 1000 on.
uint32_t ParameterTextKey(uint32_t keysBefore, uint32_t k);

// Puts each text, in UTF-8, under its own key after what the descriptor holds; nothing when its
// key count cannot be read. The host status of the first failure, else 0.
int PutParameterTexts(const ActionSuites& s, PlActionDescriptor d, const std::vector<wxString>& texts);

// The integer under dRes, found by walking the keys; 0 when absent or unreadable. `readable`, when
// given, tells whether the key count could be read.
int32_t ReadReply(const ActionSuites& s, PlActionDescriptor d, bool* readable = nullptr);

// Every text of a result: keys beginning with 'p' or 'P', read as at most 255 bytes of UTF-8;
// a key that cannot be read as a string is skipped.
std::vector<wxString> ReadResultTexts(const ActionSuites& s, PlActionDescriptor d);

// A configured filter matches a result when it has texts and each is one of the result's texts.
bool TextsMatch(const std::vector<wxString>& configured, const std::vector<wxString>& result);

// The working layers' base name: the name alone when the prefix is empty or equal to it, else
// prefix + " - " + name; followed by one blank and two NULs. `length` receives the index of the
// blank. The name, given in UTF-8, is converted to the local multibyte encoding; where the locale
// cannot encode it, the UTF-8 bytes are used.
std::unique_ptr<char[]> BuildLayerBaseName(const char* name, size_t* length, const wxString& prefix);

}  // namespace daub
