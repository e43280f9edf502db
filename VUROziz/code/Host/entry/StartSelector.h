// The Start selector and the environment it shares with About: the plug-in folder, the
// preferences configuration, the language and its tables, warnings and the main dialog.
#pragma once

#include <wx/string.h>

#include "EntryServices.h"
#include "PluginIdentity.h"

class DynamicParametersHostIPM;
class wxWindow;

// The product's constants (the bundle's identifier beside them comes with PluginIdentity.h).
extern const wchar_t kProductName[];  // "Lumen Utility Pro 3.0 Vavirozu"
extern const wchar_t kVersionText[];  // "3.110"

// The folder that holds the plug-in's bundle.
wxString GetPluginFolder();
// The user's preferences file and the system-wide defaults read under it.
wxString PreferencesLocalFile();
wxString PreferencesGlobalFile();
// Makes the preferences configuration the toolkit's global configuration for the call.
void CreatePreferencesConfig();
// Takes the global configuration away from the toolkit and deletes it (writing the user's file).
void DeletePreferencesConfig();
void SetUpLanguage(const wxString& folder);
// Loads the filters the plug-in offers into the registry, in the language set up: those the
// product's configuration beside the bundle lists (all of them without one), with their texts.
// 0 when they could be loaded.
int LoadOfferedFilters(EntryRegistry* registry, const wxString& folder);

void ShowWarning(wxWindow* parent, const wxString& message, const wxString& preferenceName);
int RunMainDialog(wxWindow* parent, EntryRegistry* registry);

// Brings the stored control points' positions to the current image and registers every
// control-point parameter.
void RescaleControlPoints(DynamicParametersHostIPM* store, const tavSize& imageSize);

// Makes "SelectedFilter" a text parameter: created empty when missing, replaced by an empty text
// when stored with another type (which no choice of filter could ever overwrite).
void EnsureSelectedFilterIsText(DynamicParametersHostIPM* store);

// The final tiled render of the selected filter.
void RenderSelectedFilter(EntryRegistry* registry);

// The end of Start once the dialog's code (or kRunApply without a dialog) is known: renders,
// leaves the code for Finish (painting in or a separate layer outside caller mode) or cancels;
// then empties the host's rectangles unless the render failed.
void FinishStartRun(EntryRegistry* registry, int code, bool callerMode);
