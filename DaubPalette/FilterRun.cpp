/*
 * Plays a configured filter's event through the host and acts on the dRes reply in the result.
 * RunFilter starts from a palette choice: it prepares working layers, plays the event with its
 * dialog, works out from the result's texts which filter ran, renames the layers to suit and then
 * paints or applies. HandleFilterEvent starts from an event the host notified and plays it again
 * when the reply asks for work. Both record the filter in the shared PaletteHostState, from which
 * CurrentLayerBase later derives the layer names, so state and layer names have to change
 * together.
 */
#include "FilterRun.h"

#include <memory>

namespace daub {

using pl::FourCC;

namespace {

std::string BaseOf(const char* utf8Name, const wxString& prefix) {
  size_t length = 0;
  // The length stops before the blank and the two NULs that end the buffer, so callers can append
  // their own " 2" or " *".
  const std::unique_ptr<char[]> buffer = BuildLayerBaseName(utf8Name, &length, prefix);
  return std::string(buffer.get(), length);
}

// Gives null for an index out of range, and tests for negative values before the cast to size_t
// would turn them into huge ones. The section keeps ownership of the entry.
const FilterEntry* EntryAt(const PaletteHostState& st, int32_t section, int32_t filter) {
  if (section < 0 || section >= int32_t(st.sections.size())) return nullptr;
  const auto& filters = st.sections[size_t(section)]->filters;
  if (filter < 0 || filter >= int32_t(filters.size())) return nullptr;
  return filters[size_t(filter)].get();
}

// Plays the event again with dRes = 4, which the filter answers at once; the result is freed.
void Replay(const ActionSuites& s, uint32_t event, PlActionDescriptor d) {
  s.descriptor->PutInteger(d, FourCC("dRes"), kReplayNoWork);
  PlActionDescriptor result = nullptr;
  s.control->Play(&result, event, d, kPlDialogDontDisplay);
  if (result) s.descriptor->Free(result);
}

}  // namespace

std::string CurrentLayerBase(const PaletteHostState& st) {
  // The override comes first because RunFilter sets it when the result matched no filter: the
  // layers then carry the section's caption, which no filter name would give.
  if (st.layerBaseOverride) return *st.layerBaseOverride;
  const FilterEntry* e = EntryAt(st, st.currentSectionIndex, st.currentFilterIndex);
  if (!e) return std::string();
  return BaseOf(e->name.c_str(), st.sections[size_t(st.currentSectionIndex)]->layerPrefix);
}

int32_t ButtonPosition(const PaletteHostState& st, int32_t section, int32_t filter) {
  int32_t first = 0;
  for (int32_t i = 0; i < section && i < int32_t(st.sections.size()); ++i) {
    // A section without a recorded count adds only its favourites. With 3 filters and 1 favourite
    // in section 0 and 2 filters in section 1, filter 1 of section 2 is at 4 + 2 + 1 = 7.
    const int32_t count = i < int32_t(st.sectionFilterCounts.size()) ? st.sectionFilterCounts[size_t(i)] : 0;
    first += count + st.sections[size_t(i)]->favoriteCount;
  }
  return first + filter;
}

int RunFilter(FilterRunContext& ctx, int32_t sectionIndex, int32_t filterIndex, bool separateOnOtherReply,
              bool* paintFlag) {
  PaletteHostState& st = ctx.state;
  const ActionSuites& s = ctx.suites;
  const FilterEntry* entry = EntryAt(st, sectionIndex, filterIndex);
  if (!entry) return kPlErrParam;
  const SectionRecord& section = *st.sections[size_t(sectionIndex)];
  const std::string base = BaseOf(entry->name.c_str(), section.layerPrefix);
  LayerSequences seq(s, st.limitedHost, ctx.report);

  const bool smart = IsTargetSmartObject(s);
  bool ready = true;
  // A smart object gets no working layers and counts as ready. If preparation fails the event is
  // still played, with kPreparationFailed, but its reply is then ignored.
  if (!smart) ready = seq.PrepareLayers(base, ctx.stampVisible == 0) == 0;
  PlActionDescriptor request = nullptr;
  if (s.descriptor->Make(&request) != 0) return kPlErrParam;
  s.descriptor->PutInteger(request, FourCC("dRes"), ready ? kRunOnWorkingLayer : kPreparationFailed);
  PutParameterTexts(s, request, entry->params);

  if (paintFlag) *paintFlag = false;
  // Set before the play, because CurrentLayerBase reads these indices when a failed run is
  // discarded below.
  st.currentSectionIndex = sectionIndex;
  st.currentFilterIndex = filterIndex;

  PlActionDescriptor result = nullptr;
  const int status = s.control->Play(&result, uint32_t(entry->eventId), request, kPlDialogDisplay);
  bool dispatched = false;
  if (result && ready) {
    const int32_t reply = ReadReply(s, result);
    const std::vector<wxString> texts = ReadResultTexts(s, result);
    std::string newBase;
    // Only the first `count` filters of the section are compared, and the first match wins. A
    // section without a recorded count matches nothing and takes the caption branch.
    const int32_t count = sectionIndex < int32_t(st.sectionFilterCounts.size())
                              ? st.sectionFilterCounts[size_t(sectionIndex)]
                              : 0;
    int32_t matched = -1;
    for (int32_t j = 0; j < count && j < int32_t(section.filters.size()); ++j) {
      if (TextsMatch(section.filters[size_t(j)]->params, texts)) {
        matched = j;
        break;
      }
    }
    if (matched >= 0) {
      newBase = BaseOf(section.filters[size_t(matched)]->name.c_str(), section.layerPrefix);
      st.currentFilterIndex = matched;
    } else {
      newBase = BaseOf(section.caption.utf8_string().c_str(), wxString());
      st.layerBaseOverride = newBase;
    }
    // The working layers follow the filter that ran (a smart-object target has none to rename).
    if (st.limitedHost) {
      if (!smart) {
        for (int k = 1; k <= 3; ++k) {
          const std::string from = base + " " + std::to_string(k);
          // The rename acts on whatever layer is the target, so it may only follow a successful
          // selection; otherwise it would rename one of the user's layers. With base "Glow" and
          // new base "Blur", "Glow 1" becomes "Blur 1", and so on to 3.
          if (SelectLayerByName(s, from.c_str()) == 0) {
            RenameTargetLayer(s, (newBase + " " + std::to_string(k)).c_str());
          } else if (ctx.report) {
            ctx.report("renaming skipped: \"" + from + "\" could not be selected");
          }
        }
        // Moves the target from the last layer the loop selected to the second one before the
        // reply is handled.
        SelectLayerByName(s, (newBase + " 2").c_str());
      }
    } else if (!smart) {
      const std::string from = base + " *";
      if (SelectLayerByName(s, from.c_str()) == 0) {
        RenameTargetLayer(s, (newBase + " *").c_str());
      } else if (ctx.report) {
        ctx.report("renaming skipped: \"" + from + "\" could not be selected");
      }
    }
    switch (reply) {
      // ReadReply also gives 0 when the result holds no dRes, so a result without a reply code
      // enters paint mode.
      case 0:
      case kReplyBrush:
      case kReplyBrushDone:
        seq.EnterPaintMode(newBase);
        if (paintFlag) *paintFlag = true;
        break;
      case kReplyLayer:
      case kReplyLayerDone:
        seq.ApplyEffect(newBase, false, true);
        st.layerBaseOverride.reset();
        break;
      default:
        // Reached by kReplyApplied and by codes without a case of their own. A smart object passes
        // true here whatever the caller asked for.
        seq.ApplyEffect(newBase, false, smart || separateOnOtherReply);
        st.layerBaseOverride.reset();
        break;
    }
    dispatched = true;
    if (reply == kReplyApplied || reply == kReplyBrushDone || reply == kReplyLayerDone) {
      // The request is reused with its dRes overwritten, so it must not be freed before this
      // point.
      Replay(s, uint32_t(entry->eventId), request);
    }
  }
  // A run that failed leaves no working layers, unless its reply was already dispatched: the
  // discard would then remove the applied result or the layers being painted.
  if (status != 0 && ready && !smart && !dispatched) {
    seq.DiscardEffect(CurrentLayerBase(st), false);
    st.layerBaseOverride.reset();
  }
  if (result) s.descriptor->Free(result);
  s.descriptor->Free(request);
  if (ctx.view) {
    // Reads the indices back from the state, since the matched filter may differ from the one the
    // caller started.
    ctx.view->RecordRun(st.currentSectionIndex, st.currentFilterIndex,
                        ButtonPosition(st, st.currentSectionIndex, st.currentFilterIndex));
  }
  return status;
}

void HandleFilterEvent(FilterRunContext& ctx, uint32_t eventId, PlActionDescriptor descriptor) {
  PaletteHostState& st = ctx.state;
  const ActionSuites& s = ctx.suites;
  bool readable = false;
  const int32_t reply = ReadReply(s, descriptor, &readable);
  // A reply of 0 can also mean that dRes is absent, so only `readable` tells an unreadable
  // descriptor apart.
  if (!readable) return;
  if (reply == kReplyApplied) {
    Replay(s, eventId, descriptor);
    return;
  }
  if (st.sectionCount < 1) return;
  const std::vector<wxString> texts = ReadResultTexts(s, descriptor);
  int32_t ms = -1, mj = -1;
  for (int32_t i = 0; i < int32_t(st.sections.size()) && ms < 0; ++i) {
    const auto& filters = st.sections[size_t(i)]->filters;
    for (int32_t j = 0; j < int32_t(filters.size()); ++j) {
      const FilterEntry& f = *filters[size_t(j)];
      if (uint32_t(f.eventId) != eventId) continue;
      // A filter without texts is matched by its event alone here, whereas TextsMatch by itself
      // would reject it.
      if (!f.params.empty() && !TextsMatch(f.params, texts)) continue;
      ms = i;
      mj = j;
      break;
    }
  }
  if (ms < 0) return;
  const int32_t position = ButtonPosition(st, ms, mj);
  const SectionRecord& section = *st.sections[size_t(ms)];
  const FilterEntry& f = *section.filters[size_t(mj)];
  const std::string base = BaseOf(f.name.c_str(), section.layerPrefix);
  LayerSequences seq(s, st.limitedHost, ctx.report);
  bool prepared = true;
  // Only kReplyBrush and kReplyLayer need layers; other replies that get this far just update the
  // selection and the buttons.
  if (reply == kReplyBrush || reply == kReplyLayer) prepared = seq.PrepareLayers(base, false) == 0;
  st.currentFilterIndex = mj;
  st.currentSectionIndex = ms;
  if (ctx.view) ctx.view->RebuildSectionButtons(ms);
  if (reply != kReplyBrush && reply != kReplyLayer) return;

  // The second play happens even after a failed preparation, so that the filter is told; the layer
  // steps below are then skipped.
  s.descriptor->PutInteger(descriptor, FourCC("dRes"),
                           !prepared ? kPreparationFailed : reply == kReplyBrush ? kRunOnWorkingLayer : kRunToSeparateLayer);
  PlActionDescriptor result = nullptr;
  s.control->Play(&result, eventId, descriptor, kPlDialogDontDisplay);
  if (!result) return;
  const int32_t reply2 = ReadReply(s, result);
  s.descriptor->Free(result);
  if (prepared) {
    if (reply == kReplyBrush) {
      seq.EnterPaintMode(base);
      if (ctx.view) ctx.view->ShowAndSelectFilterButton(ms, mj, position);
    } else {
      seq.ApplyEffect(base, false, true);
      st.layerBaseOverride.reset();
    }
  }
  // The reply was copied before its result was freed. The descriptor stays the caller's and is not
  // freed here.
  if (reply2 == kReplyApplied) Replay(s, eventId, descriptor);
}

}  // namespace daub
