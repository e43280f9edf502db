// Information about the host's document for the main dialog: its title and file name through
// the host's property procs, and single EXIF tags of its EXIF block.
#pragma once

#include <wx/string.h>

#include "pl/filter_abi.h"

struct tavSize;

// Fills the outputs that are not null; an output that cannot be filled is left unchanged.
// Nothing happens without a record. The image size needs the host geometry accessors.
void GetDocumentInfo(FilterRecord* record, wxString* title, wxString* fileName, wxString* isoSpeed,
                     wxString* cameraModel, tavSize* imageSize);

// The text of one EXIF tag of the host's document; "" when the host offers no usable property
// or handle procs, no EXIF block, or the block lacks the tag.
wxString GetHostExifTagText(FilterRecord* record, int tag);

// The document title as the host's 'titl' property gives it: UTF-8 when valid, else the
// 8-bit encoding. False when the host gives none.
bool GetHostDocumentTitle(FilterRecord* record, wxString* title);

// The part of a title after its last "/", then after the last "\" of that.
wxString FileNameFromTitle(const wxString& title);
