#include "SxEllipseTool.h"

SxEllipseTool::SxEllipseTool (const juce::String& name, const juce::Image& normal, const juce::Image& hover, const juce::Image& activeImage)
    : SxTool (name)
{
    setImages (false, true, true, normal, 1.0f, {}, hover, 1.0f, {}, activeImage, 1.0f, {});
}

SxEllipseTool::~SxEllipseTool() = default;

void SxEllipseTool::addEllipse (const SpotlightEllipse& ellipse)
{
    if (ellipseCallback == nullptr)
        return;

    {
        const std::scoped_lock lock (ellipseCallback->getEllipsesLock());
        auto& list = ellipseCallback->getEllipses();

        if ((int) list.size() >= maxEllipses)
            return;

        for (auto& e : list)
            e.selected = false;

        list.push_back (ellipse);
        list.back().selected = true;
    }

    ellipseCallback->ellipsesChanged();
}

void SxEllipseTool::removeSelectedEllipse (bool force)
{
    if (ellipseCallback == nullptr)
        return;

    {
        const std::scoped_lock lock (ellipseCallback->getEllipsesLock());
        auto& list = ellipseCallback->getEllipses();

        if (list.empty() || (list.size() == 1 && ! force))
            return;

        std::vector<SpotlightEllipse> kept;

        for (auto& e : list)
            if (! e.selected)
                kept.push_back (e);

        if (! kept.empty())
            kept.front().selected = true;

        list = std::move (kept);
    }

    ellipseCallback->ellipsesChanged();
}
