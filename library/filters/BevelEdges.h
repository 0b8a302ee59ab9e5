#pragma once

#include "image/SxImageAlphaByte.h"
#include "image/SxImageRgbaBytes.h"
#include "library/filters/lighting/SxHeightField.h"

class SxShading;

// Cut-outs with an edge: the source is laid over the destination through bands made
// from distance maps of the mask, shaped by the edge profiles. Edge types: 0 torn
// paper (with heights, lit over a paper material when a shading is given), 1 straight
// bevel, 2 ripped, 3 plain.
namespace corvane
{
// The mask is first multiplied by the source's alpha. With ~ the complement (255 - v),
// grow (m, r, p) the outward distance map of m (radius r, profile p) and S the scale:
// - type 0: k = (0.9 width + 0.1) x 30, D = grow (M, S k / 2, straight); the outer band
//   O = grow (~D, S k, ripped outside, seed + 2) blurred by 1.25 S, the inner band
//   I = grow (D, 1.5 S k, ripped inside, seed) blurred by S;
// - type 1: k = 10 (0.8 width + 0.2) + 4, O = M, I = grow (~M, S k, straight);
// - type 2: k = 6 (0.8 width + 0.2) + 2, O = grow (~M, S k, ripped outside, seed + 2) and
//   I = grow (M, S k, ripped inside, seed), both blurred by 0.75 S;
// - type 3: O = I = M.
// Where O > 0 the edge colour with alpha O is laid over the destination, then where
// I > 0 the source with its alpha times I / 255 (type 3 writes that source pixel
// instead, and leaves the pixels where I is 0). The edge mask (if any) receives O - I held at 0. Type 0 also fills the
// height field (a temporary one without it) from grow (~O, k) box-blurred by 3 S,
// positive heights times height, and with a shading lights the destination over it
// (material texture "Newsprint_t" of "Generic_Shared_Content", none when the pack
// lacks it). The mask ends as the union of I with O (types 1 to 3) or with ~O (type 0).
// Pictures, mask and edge mask must have one size; other sizes and other types change
// nothing.
void renderBevel (SxImageRgbaBytes* destination,
                  const SxImageRgbaBytes* source,
                  SxImageAlphaByte* mask,
                  SxHeightField* heightField,
                  SxImageAlphaByte* edgeMask,
                  float width,
                  float roughness,
                  SxRgbaPixel edgeColour,
                  int seed,
                  int edgeType,
                  float height,
                  float scale,
                  float materialValue,
                  SxShading* shading,
                  float textureStrength);

} // namespace corvane
