#pragma once

#include "library/tools/geometry/SxTransform.h"

#include <juce_core/juce_core.h>

class SxPropertySet;

// A transform that can be selected, saved for one picture size and loaded for
// another, and carried along when the frame it sits in changes.
class SxPlacement : public SxTransform
{
public:
    // Centre (0, 0), scale 1 x 1, orientation 0, corners computed.
    SxPlacement();
    SxPlacement (const SxPlacement&) = default;
    SxPlacement& operator= (const SxPlacement&) = default;
    ~SxPlacement() override = default;

    // Stays a rectangle: the scale follows the frames' scale ratio, the centre their
    // mapping, the orientation their turn. A frame side of 0 leaves that side's scale.
    virtual void followFrames (SxTransform newFrame, SxTransform oldFrame);

    // Mode 1 stores positions relative to a 1000 x 1000 square; other modes store
    // pixels. The picture-size keys hold the caller's size in every mode.
    virtual void save (SxPropertySet& parent, const juce::String& key, SxPathPoint pictureSize, int mode) const;
    // A missing key or value reads as 0 (so a missing placement is empty and
    // unselected); a stored size that is not positive reads as the 1000 x 1000 square.
    virtual void load (const SxPropertySet& parent, const juce::String& key, SxPathPoint pictureSize, int mode);

    bool isSelected = false;
};
