// The identifier of the filter plug-in's bundle: its preferences, favourites and folders are
// named after it.
#pragma once

extern const char kPluginBundleIdentifier[];  // "com.tavsoftware.lup3zurovivu"
