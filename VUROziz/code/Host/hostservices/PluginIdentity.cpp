/*
 * Holds the single definition of the identifier its header declares extern.
 */
#include "PluginIdentity.h"

const char kPluginBundleIdentifier[] = "com.tavsoftware.lup3zurovivu";
