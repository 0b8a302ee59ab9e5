#pragma once

#include "library/filters/CImgBridge.h"

// Edge-preserving smoothing along the local structure: a diffusion-tensor field is
// estimated on a proxy whose longer side is 1001 pixels, scaled back to full size, and
// CImg's anisotropic blur follows it. CImg's exceptions pass to the caller.
namespace corvane
{
struct ProxySize
{
    int width = 0, height = 0;
};

// The proxy of a frame: the longer side becomes frame + 1, the other keeps the aspect
// ratio (integer arithmetic).
ProxySize proxySizeForFrame (int width, int height, int frame) noexcept;

// max(width, height) / 1024.
float pictureScale (int width, int height) noexcept;

// Diffusion tensors (a, b, c) of float planes, with sharpness 0 and anisotropy 1:
// blurred by alpha, normalised to 0..255, forward/backward structure tensors summed over
// the channels, blurred by sigma, and CImg's eigen step.
void diffusionTensorsOf (CImgFloats& field, const CImgFloats& planes, float alpha, float sigma);

// In place on the mask; style 2, 1 and others choose finer to coarser angular steps. A
// mask narrower than the proxy gets its field at full size.
void smoothMaskAnisotropic (SxImageAlphaByte* mask, float sigma, float preStrength, bool preFilter, int style, int passes);
void smoothMaskSharpened (SxImageAlphaByte* mask, float sigma, bool equalize);
void smoothMaskAnisotropicPasses (SxImageAlphaByte* mask, float sigma, float alpha, int passes);
// Smooths red, green and blue at least once; alpha is kept.
void smoothRgbaAnisotropic (SxImageRgbaBytes* image, float sigma, float alpha, int passes);

// The field alone, times the picture scale; at proxy size unless resizeBack, estimated
// at full size when fullResolution. An empty picture or mask gives an empty field.
void diffusionTensorsFromRgba (CImgFloats& field, const SxImageRgbaBytes* image, float sigma, float alpha, bool resizeBack, bool fullResolution);
void diffusionTensorsFromAlpha (CImgFloats& field, const SxImageAlphaByte* mask, float sigma, float alpha, bool resizeBack, bool fullResolution);

} // namespace corvane
