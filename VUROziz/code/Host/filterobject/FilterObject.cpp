// The filter object base classes: the image-mode table and the defaults every filter object keeps.
#include "FilterObject.h"

#include "PreviewBufferFiltered.h"

// Gives concrete filters a neutral starting point: rectangles and scales pass through unchanged,
// no filter data is made, and the preprocessing steps do nothing and report 0. The constructor
// stores the geometry and derives the sample format from the image mode. CreatePreviewBuffer later
// reads that state, so the mode and plane layout must be settled before a buffer is made.
wxIMPLEMENT_DYNAMIC_CLASS(FilterData, wxObject);
wxIMPLEMENT_ABSTRACT_CLASS(FilterObject, wxObject);
wxIMPLEMENT_ABSTRACT_CLASS(FilterObjectPreview, FilterObject);

namespace {

// The colourModel values follow from the table: 0 RGB, 1 CMYK, 2 grey, 3 Lab.
struct ModeFormat {
  int32_t mode, bytesPerChannel, channels, colourModel;
};

// The host's image modes: 1 grey, 3 RGB, 4 CMYK, 9 Lab at 8 bits; 10 grey, 11 RGB, 12 Lab, 13 CMYK at 16.
constexpr ModeFormat kModes[] = {
    {1, 1, 1, 2}, {3, 1, 3, 0}, {4, 1, 4, 1}, {9, 1, 3, 3}, {10, 2, 1, 2}, {11, 2, 3, 0}, {12, 2, 3, 3}, {13, 2, 4, 1},
};

}  // namespace

FilterObject::FilterObject(DynamicParametersCommon* parameters, const tavSize* imageSize, const tavRect* rect,
                           int32_t imageMode)
    : m_parameters(parameters), m_imageSize(*imageSize), m_filterRect(*rect) {
  // A rectangle of four -1 values stands for the whole image, so an 800 x 600 image gives {0, 0,
  // 800, 600}. Other rectangles are kept as passed, without clipping.
  if (rect->x == -1 && rect->y == -1 && rect->w == -1 && rect->h == -1) {
    m_filterRect = tavRect{0, 0, imageSize->width, imageSize->height};
  }
  // A derived class is not yet constructed here, so its own mode handling cannot take part; the
  // qualified call makes that plain.
  FilterObject::SetImageMode(imageMode);
}

FilterObject::~FilterObject() = default;

// The defaults come first because a mode missing from the table matches no row: it keeps 1 byte, 1
// channel and model 0, and the result is still 0. Mode 11 gives 2 bytes, 3 channels and model 0.
int32_t FilterObject::SetImageMode(int32_t mode) {
  m_imageMode = mode;
  m_bytesPerChannel = 1;
  m_channels = 1;
  m_colourModel = 0;
  for (const ModeFormat& f : kModes) {
    if (f.mode == mode) {
      m_bytesPerChannel = f.bytesPerChannel;
      m_channels = f.channels;
      m_colourModel = f.colourModel;
    }
  }
  return 0;
}

int32_t FilterObject::CheckPlaneLayout(int32_t layout) { return layout == m_planeLayout ? 0 : -1; }
int32_t FilterObject::AdjustScale(int32_t scale) { return scale; }
tavRect FilterObject::GetSourceRect(const tavRect* request, int32_t) { return *request; }
int32_t FilterObject::ChoosePlaneLayout(int32_t) { return 0; }
// Since ChoosePlaneLayout here answers 0 for every request, this default accepts layout 0 alone.
bool FilterObject::AcceptsPlaneLayout(int32_t layout) { return layout == ChoosePlaneLayout(layout); }
int32_t FilterObject::Reserved1() { return 0; }
bool FilterObject::KeepsPreviewScale() { return false; }
bool FilterObject::SupportsImageMode(int32_t) { return false; }
// The requested mode is ignored; -1 has no table row, so the format falls back to the defaults.
int32_t FilterObject::SelectWorkingMode(int32_t) { return SetImageMode(-1); }
FilterData* FilterObject::CreateFilterData(int32_t) { return nullptr; }
void FilterObject::NotifyBuffer(FilterData*, PreviewBufferFiltered*) {}
void FilterObject::Reserved2() {}

// Each output pointer may be null. A count of 0 with null regions tells the caller there is
// nothing to preprocess.
int32_t FilterObjectPreview::GetPreprocessInfo(int32_t, int32_t, tavRect** regions, int32_t* scale, int32_t* count,
                                               bool* blockwise) {
  if (regions) *regions = nullptr;
  if (scale) *scale = 1;
  if (count) *count = 0;
  if (blockwise) *blockwise = false;
  return 0;
}

int32_t FilterObjectPreview::PreprocessRegions(PreviewBuffer**, int32_t, int32_t, int32_t) { return 0; }
int32_t FilterObjectPreview::Preprocess(PreviewBuffer*, int32_t) { return 0; }
int32_t FilterObjectPreview::PreprocessBlock(PreviewBuffer*, int32_t, int32_t, int32_t, bool*) { return 0; }
int32_t FilterObjectPreview::PostprocessBuffer(PreviewBufferFiltered*) { return 0; }
tavRect FilterObjectPreview::GetPreviewSourceRect(const tavRect* request, int32_t factor) {
  return GetSourceRect(request, factor);
}

PreviewBufferFiltered* FilterObjectPreview::CreatePreviewBuffer(const tavRect* imageRect, int32_t scale,
                                                                int32_t imageMode, const tavRect* sourceRect,
                                                                PreviewBuffer* source, FilterData* data,
                                                                ColourConverter* converter) {
  auto* buffer = new PreviewBufferFiltered(wxRect(imageRect->x, imageRect->y, imageRect->w, imageRect->h), scale,
                                           m_planeLayout, imageMode,
                                           wxRect(sourceRect->x, sourceRect->y, sourceRect->w, sourceRect->h),
                                           source, this, data, wxSize(m_imageSize.width, m_imageSize.height));
  SetWorkingRepresentation(buffer, imageMode, converter);
  return buffer;
}

void FilterObjectPreview::SetWorkingRepresentation(PreviewBufferFiltered* buffer, int32_t imageMode,
                                                   ColourConverter* converter) {
  // Conversion is set only when the modes differ: a mode 3 buffer under a mode 11 filter gets
  // conversion mode 11.
  if (buffer && imageMode != m_imageMode) buffer->SetConversionMode(m_imageMode, converter);
}
