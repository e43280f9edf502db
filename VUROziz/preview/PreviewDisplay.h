// The per-pixel display functions of the preview buffers' display modes (8-bit inputs, results
// 0 to 255). Display modes: 0 composite, 1-3 red/green/blue (CMYK: the inked colour), 4-7 cyan,
// magenta, yellow, black, 8-10 Lab L, a, b, 11 luminance, 12 blue-green and 13 red-green
// difference, 14 chrominance, 15-20 inking and effect modes, 21-23 differences to the source.
#ifndef TAV_PREVIEW_DISPLAY_H
#define TAV_PREVIEW_DISPLAY_H

#include <cstdint>

namespace PreviewDisplay {

int ChannelRed(int r, int g, int b);
int ChannelGreen(int r, int g, int b);
int ChannelBlue(int r, int g, int b);
int Luminance(int r, int g, int b);
int BlueGreenDifference(int r, int g, int b);
int RedGreenDifference(int r, int g, int b);
int Chrominance(int r, int g, int b);
// Source pixel (rs, gs, bs), result pixel (rr, gr, br).
void DifferenceGrey(int rs, int gs, int bs, int rr, int gr, int br, uint8_t* r, uint8_t* g, uint8_t* b);
void DifferenceOnSource(int rs, int gs, int bs, int rr, int gr, int br, uint8_t* r, uint8_t* g, uint8_t* b);
void DifferenceOnResult(int rs, int gs, int bs, int rr, int gr, int br, uint8_t* r, uint8_t* g, uint8_t* b);
// Stored CMYK samples (max - ink) to display RGB; factor 1.0 at 8 bits, 255 / 32768 at 16.
void CMYK8ToDisplay(int mode, int cyan, int magenta, int yellow, int black, double factor, uint8_t* r, uint8_t* g,
                    uint8_t* b);
void CMYK16ToDisplay(int mode, int cyan, int magenta, int yellow, int black, double factor, uint8_t* r, uint8_t* g,
                     uint8_t* b);

}  // namespace PreviewDisplay

#endif  // TAV_PREVIEW_DISPLAY_H
