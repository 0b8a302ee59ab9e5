#pragma once

#include "image/SxImageRgbaBytes.h"

#include <memory>

// Label maps: one signed label per pixel, given as height row pointers of width labels.
// A label of 0 or more names a region; a negative label marks a pixel without one and is
// left as it is and never counted.
namespace corvane
{
// The number of distinct labels of 0 or more.
int countDistinctLabels (const int* const* labels, int height, int width);

// Renumbers the labels from 0 in order of first appearance, row by row.
void relabelConsecutively (int* const* labels, int height, int width);

// A copy of the picture with every pixel whose upper, lower, left or right neighbour has
// another label set to alpha 0 and the colour, given as blue, green, red (low bytes used).
// Neighbours outside the map count as equal. The map has the picture's size.
std::unique_ptr<SxImageRgbaBytes> drawLabelContours (const int* const* labels, const SxImageRgbaBytes& picture, const int colour[3]);

// One colour per label from the runtime generator: 3 x (largest label + 2) draws of
// rand() % 256 whatever labels occur. Negative labels paint black; alpha stays.
void paintLabelsRandomly (const int* const* labels, SxImageRgbaBytes& picture);

// Every label painted with the integer mean of its pixels' colours; negative labels
// paint black; alpha stays.
void paintLabelMeans (const int* const* labels, SxImageRgbaBytes& picture);

} // namespace corvane
