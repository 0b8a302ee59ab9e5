#pragma once

#include "effects/ColourConversions.h"
#include "image/SxImageAlphaByte.h"
#include "image/SxImageRgbaBytes.h"
#include "image/SxImageRgbaFloat.h"

#include <algorithm>
#include <cstdint>

// Colour-space conversions of the filter library.
//
// Float conversions write three outputs from three inputs (out1, out2, out3, in1, in2, in3);
// products and sums are taken in double precision and narrowed when stored. R, G and B are
// gamma-encoded sRGB in 0 .. 1, hues in degrees. Inputs are not clamped.
//
// rgbToHsvInts (hue in whole degrees, saturation and value 0 .. 255) and the double forms
// of rgbToXyz and xyzToLab come from the effects' conversions; the float forms here narrow
// their results.
namespace corvane
{
// Television spaces.
void rgbToYuv (float& y, float& u, float& v, float r, float g, float b) noexcept;
void yuvToRgb (float& r, float& g, float& b, float y, float u, float v) noexcept;
void rgbToYcbcr (float& y, float& cb, float& cr, float r, float g, float b) noexcept; // studio range
void ycbcrToRgb (float& r, float& g, float& b, float y, float cb, float cr) noexcept;
void rgbToJpegYcbcr (float& y, float& cb, float& cr, float r, float g, float b) noexcept; // full range
void jpegYcbcrToRgb (float& r, float& g, float& b, float y, float cb, float cr) noexcept;
void rgbToYpbpr (float& y, float& pb, float& pr, float r, float g, float b) noexcept;
void ypbprToRgb (float& r, float& g, float& b, float y, float pb, float pr) noexcept;
void rgbToYdbdr (float& y, float& db, float& dr, float r, float g, float b) noexcept;
void ydbdrToRgb (float& r, float& g, float& b, float y, float db, float dr) noexcept;
void rgbToYiq (float& y, float& i, float& q, float r, float g, float b) noexcept;
void yiqToRgb (float& r, float& g, float& b, float y, float i, float q) noexcept;

// Cylindrical spaces, in single precision. Black and greys have hue and saturation 0.
void rgbToHsv (float& h, float& s, float& v, float r, float g, float b) noexcept;
void hsvToRgb (float& r, float& g, float& b, float h, float s, float v) noexcept;
void rgbToHsl (float& h, float& s, float& l, float r, float g, float b) noexcept;
void hslToRgb (float& r, float& g, float& b, float h, float s, float l) noexcept;
void rgbToHsi (float& h, float& s, float& i, float r, float g, float b) noexcept;
void hsiToRgb (float& r, float& g, float& b, float h, float s, float i) noexcept;

// CIE spaces under D65 (white 0.950456, 1, 1.088754). xyzToRgb lifts all three channels
// when one comes out negative and never clips at the top.
void rgbToXyz (float& x, float& y, float& z, float r, float g, float b) noexcept;
void xyzToRgb (float& r, float& g, float& b, float x, float y, float z) noexcept;
void xyzToLab (float& l, float& a, float& bStar, float x, float y, float z) noexcept;
void labToXyz (float& x, float& y, float& z, float l, float a, float bStar) noexcept;
void xyzToLuv (float& l, float& u, float& v, float x, float y, float z) noexcept;
void luvToXyz (float& x, float& y, float& z, float l, float u, float v) noexcept;
void xyzToLch (float& l, float& c, float& h, float x, float y, float z) noexcept;
void lchToXyz (float& x, float& y, float& z, float l, float c, float h) noexcept;
void xyzToCat02Lms (float& l, float& m, float& s, float x, float y, float z) noexcept;
void cat02LmsToXyz (float& x, float& y, float& z, float l, float m, float s) noexcept;

// The same from and to sRGB, through XYZ (stored as floats between the two steps).
void rgbToLab (float& l, float& a, float& bStar, float r, float g, float b) noexcept;
void labToRgb (float& r, float& g, float& b, float l, float a, float bStar) noexcept;
void rgbToLuv (float& l, float& u, float& v, float r, float g, float b) noexcept;
void luvToRgb (float& r, float& g, float& b, float l, float u, float v) noexcept;
void rgbToLch (float& l, float& c, float& h, float r, float g, float b) noexcept;
void lchToRgb (float& r, float& g, float& b, float l, float c, float h) noexcept;
void rgbToCat02Lms (float& l, float& m, float& s, float r, float g, float b) noexcept;
void cat02LmsToRgb (float& r, float& g, float& b, float l, float m, float s) noexcept;

//==============================================================================
// Integer conversions of 0 .. 255 channels, in place.

// Hue in whole degrees (360 is 0), saturation and value 0 .. 255 in; red, green and blue
// out, rounded. Saturation 0 gives grey at the value; a hue outside 0 .. 360 leaves the
// three values as they are.
void hsvIntsToRgb (int& hueToRed, int& saturationToGreen, int& valueToBlue) noexcept;

// HSL with the hue in whole degrees 0 .. 359 (the blend modes' rgbToHslInts and
// hslIntsToRgb measure hue on a 255-unit circle instead).
void rgbToHslDegreeInts (int& redToHue, int& greenToSaturation, int& blueToLightness) noexcept;
void hslDegreeIntsToRgb (int& hueToRed, int& saturationToGreen, int& lightnessToBlue) noexcept;

// HSL lightness of three channels: round ((max + min) / 2).
inline int hslLightnessInt (int r, int g, int b) noexcept
{
    return (std::max ({ r, g, b }) + std::min ({ r, g, b }) + 1) / 2;
}

// Cyan, magenta, yellow and black in; red, green and blue out in the first three.
void cmykIntsToRgb (int& cyanToRed, int& magentaToGreen, int& yellowToBlue, int black) noexcept;
// Red, green, blue and the black pull-out percentage in; cyan, magenta, yellow and black
// out. A pull-out of 0 leaves the fourth value as it was.
void rgbToCmykInts (int& redToCyan, int& greenToMagenta, int& blueToYellow, int& pullOutToBlack) noexcept;

//==============================================================================
// Whole pictures and L*a*b*. The float picture holds alpha (0 .. 255), L*, a*, b*; the
// byte-coded one alpha, L* x 2.55, a* + 128 and b* + 128. Byte results are clamped to
// 0 .. 255 and truncated, NaN giving 0. The conversions walk the overlap of the two
// pictures; source and target may be the same picture.
void rgbaImageToLabFloat (const SxImageRgbaBytes* source, SxImageRgbaFloat* target);
void rgbaImageToLabBytes (const SxImageRgbaBytes* source, SxImageRgbaBytes* target);
void labFloatImageToRgba (SxImageRgbaBytes* target, const SxImageRgbaFloat* source);
void labBytesImageToRgba (SxImageRgbaBytes* target, const SxImageRgbaBytes* source);

// One colour packed as SxRgbaPixel::toWord into the L*, a*, b* of a float pixel; the
// pixel's alpha stays.
void colourToLabPixel (std::uint32_t colour, SxImageRgbaFloat::Pixel& pixel) noexcept;

// The mask byte from L* (L* / 100 x 255), and back into L*; the other floats stay.
void lightnessToAlpha (const SxImageRgbaFloat* source, SxImageAlphaByte* target);
void alphaToLightness (SxImageRgbaFloat* target, const SxImageAlphaByte* source);

// One pixel as four bytes in memory order (alpha, red, green, blue): the read gives zeros
// outside the picture; the write is not bounds-checked.
void getPixelBytes (const SxImageRgbaBytes* image, std::uint8_t* bytes, int x, int y) noexcept;
void setPixelBytes (SxImageRgbaBytes* image, const std::uint8_t* bytes, int x, int y) noexcept;

} // namespace corvane
