#pragma once

#include "image/SxBrush.h"

// The hard-edged round brush of the pencil renderers: its dab falls off as the fourth
// power of the distance from the rim (smoothstep still where a tip image shapes it).
class SxPencilBrush : public SxBrush
{
public:
    // The diameter truncated to a whole number (7.6 gives 7); softness and strength 1.
    explicit SxPencilBrush (float brushDiameter);

    void rebuildMask() override;
};
