#pragma once

#include "effects/SpotlightEllipse.h"
#include "effects/SxTool.h"

#include <mutex>
#include <vector>

// The owner of the spotlights the tool edits.
class SxEllipseToolCallback
{
public:
    // A finished edit (add, delete, or a drag that changed something).
    virtual void ellipsesChanged() = 0;
    // The list to edit.
    virtual std::vector<SpotlightEllipse>& getEllipses() = 0;
    // Held while the list changes: a render copies it meanwhile.
    virtual std::mutex& getEllipsesLock() const = 0;

protected:
    ~SxEllipseToolCallback() = default;
};

// Places and shapes the spotlights on the picture.
class SxEllipseTool : public SxTool
{
public:
    SxEllipseTool (const juce::String& name, const juce::Image& normal, const juce::Image& hover, const juce::Image& activeImage);
    ~SxEllipseTool() override;

    // Appends the spotlight selected (the others deselected) while fewer than
    // getMaxEllipses() are there, and reports it; otherwise nothing.
    void addEllipse (const SpotlightEllipse& ellipse);
    // Drops the selected spotlights (only with force when one is left) and reports it.
    void removeSelectedEllipse (bool force);
    int getMaxEllipses() const noexcept { return maxEllipses; }

    SxEllipseToolCallback* ellipseCallback = nullptr;

private:
    int maxEllipses = 4;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxEllipseTool)
};
