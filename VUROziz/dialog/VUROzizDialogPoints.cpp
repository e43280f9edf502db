// The main dialog's control points: the context its control-point operations work in, restoring a
// filter's stored points, writing edited points through, placing, deleting and duplicating points,
// curve edits and the host's colour picker.
#include "VUROzizDialog.h"

#include <vector>

#include <wx/config.h>
#include <wx/log.h>
#include <wx/utils.h>

#include "ControlPointOverlay.h"
#include "ControlPointParams.h"
#include "CurveParams.h"
#include "DialogMessages.h"
#include "DynamicParametersHostIPM.h"
#include "FilterGeometry.h"
#include "FoldPanel.h"
#include "HostColourPicker.h"
#include "IPMFilterRegistry.h"
#include "ParamValueTypes.h"
#include "Localizer/Localizer.h"
#include "PixelColor.h"
#include "Preview.h"
#include "PreviewDisplay.h"

ControlPointParams::Context VUROzizDialog::ControlPointContext() {
  ControlPointParams::Context c;
  c.store = store;
  c.registry = registry;
  c.overlayLists = overlayLists;
  c.font = GetFont();
  c.hostFilterRect = [this] {
    const tavRect r = GetHostFilterRect(filterRecord);
    return wxRect(r.x, r.y, r.w, r.h);
  };
  c.hostImageSize = [this] {
    const tavSize s = GetHostImageSize(filterRecord);
    return wxSize(s.width, s.height);
  };
  c.previewImageRect = [this] {
    if (preview) return preview->GetImageRect();
    const tavRect r = GetHostFilterRect(filterRecord);
    return wxRect(r.x, r.y, r.w, r.h);
  };
  c.updatePreview = [this](bool refresh) { UpdatePreview(refresh); };
  c.sendParameterUpdate = [this](const wxString& id, const wxString& path, const void* o, const void* n) {
    SendParameterUpdate(id, path, o, n);
  };
  c.askQuestion = [this](const wxString& message, const wxString& key, bool ask) {
    return dialogmsg::AskQuestion(this, Localizer::TranslateString(message), key, ask, wxConfigBase::Get(false));
  };
  c.controlColumnChanged = [this](bool toEnd) {
    if (!controlColumn) return;
    controlColumn->UpdateVirtualSize();
    if (toEnd) controlColumn->ScrollToEnd();
  };
  c.safeYield = [this] { wxSafeYield(this, true); };
  return c;
}

void VUROzizDialog::RestoreControlPoints(const wxString& filterId) {
  if (!controlPoints) return;
  const long index = registry ? registry->GetFilterIndex(filterId) : -1;
  PreviewChildObjectList* list = index >= 0 && size_t(index) < overlayListCount ? overlayLists[index] : nullptr;
  if (!list || !list->IsEmpty()) return;
  const ControlPointParams::LoadReport report = controlPoints->LoadControlPoints(filterId);
  // A stored point that could not be restored is gone from the parameters; the user is told.
  if (!report.message.empty()) wxLogWarning("%s", report.message);
  // The listeners hear once, of the point the last creation made; nothing when it made none.
  if (report.last) list->NotifyValueChanged(report.last, wxString(), 0, 0.0);
}

void VUROzizDialog::StoreEditedControlPoints(PreviewChildObjectList* list) {
  if (!controlPoints || !list) return;
  for (PreviewChildObject* object : std::vector<PreviewChildObject*>(list->begin(), list->end())) {
    auto* point = dynamic_cast<PreviewChildGenericControlPoint*>(object);
    if (!point || !point->IsSelected()) continue;
    if (!point->HasColour()) {
      // The colour under a moved point; one that cannot be sampled stays unknown.
      ExtColor colour{};
      if (SampleColourAt(point->GetPosition(), &colour)) point->SetColorExt(colour);
    }
    controlPoints->StoreControlPoint(list->GetName(), point);
  }
}

bool VUROzizDialog::SampleColourAt(const wxPoint& point, ExtColor* out) {
  *out = ExtColor{};
  out->model = colourModel;
  int16_t values[4] = {0, 0, 0, 0};
  if (!preview || !preview->GetColourAt(point, values)) return false;
  int16_t rgb[4] = {0, 0, 0, 0};
  if (!ColourToRGB(values, rgb)) return false;
  for (int i = 0; i < 4; ++i) out->components[i] = uint16_t(values[i]);
  for (int i = 0; i < 3; ++i) out->preview[i] = uint16_t(rgb[i]);
  return true;
}

bool VUROzizDialog::ColourToRGB(const int16_t components[4], int16_t rgb[4]) {
  for (int i = 0; i < 4; ++i) rgb[i] = components[i];
  if (colourModel != 1 && colourModel != 2 && colourModel != 3) return true;  // RGB already
  const int16_t space = colourModel == 1 ? kPlSpaceCMYK : colourModel == 2 ? kPlSpaceGrey : kPlSpaceLab;
  int16_t hostAnswer = 0;
  if (ConvertHostColor(filterRecord, space, kPlSpaceRGB, rgb, &hostAnswer) == 0 && hostAnswer == 0) return true;
  // No colour services, or the host could not convert: what was left in rgb is not a colour.
  // Grey and CMYK convert the way the preview shows them; Lab needs the host.
  if (colourModel == 2) {
    rgb[0] = rgb[1] = rgb[2] = components[0];
    rgb[3] = 0;
    return true;
  }
  if (colourModel == 1) {
    uint8_t r = 0, g = 0, b = 0;
    PreviewDisplay::CMYK8ToDisplay(0, components[0], components[1], components[2], components[3], 1.0, &r, &g, &b);
    rgb[0] = r;
    rgb[1] = g;
    rgb[2] = b;
    rgb[3] = 0;
    return true;
  }
  for (int i = 0; i < 4; ++i) rgb[i] = 0;
  return false;
}

void VUROzizDialog::PlaceControlPoint(const wxString& filterId, const wxString& path, const wxPoint& at) {
  if (!controlPoints) return;
  if (activePlacementButton.EndsWith("BtnAddSelectionCP100") || activePlacementButton.EndsWith("BtnAddSelectionCP100Small"))
    controlPoints->AddSelectionControlPoint(filterId, at, 100);
  else if (activePlacementButton.EndsWith("BtnAddSelectionCP0") || activePlacementButton.EndsWith("BtnAddSelectionCP0Small"))
    controlPoints->AddSelectionControlPoint(filterId, at, 0);
  else
    controlPoints->AddControlPoint(filterId, path, at);
}

int VUROzizDialog::PickHostColour(const wxColour& old, wxColour* chosen) {
  int16_t components[4] = {int16_t(old.Red()), int16_t(old.Green()), int16_t(old.Blue()), 0};
  auto* picker = new PSColourPickerDialogMac(this, filterRecord, 0, components);
  const int result = picker->ShowModal();
  picker->Destroy();
  if (result == 0 && chosen)
    *chosen = wxColour(uint8_t(components[0] & 0xFF), uint8_t(components[1] & 0xFF), uint8_t(components[2] & 0xFF));
  return result;
}
