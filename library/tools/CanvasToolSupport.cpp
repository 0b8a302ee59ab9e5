/*
 * Converts the canvas tools' points and rectangles for the document view and passes their requests
 * to the toolkit host. A picture rectangle is mapped to view pixels and then repainted. The host
 * is looked up at each call, and without one the queries return null or false and the commands do
 * nothing. Rectangles have inclusive corners, which accounts for the one pixel added or taken off
 * in the size sums.
 */
#include "library/tools/CanvasToolSupport.h"

#include "effects/LayerCallbacks.h"
#include "image/SxResourceCatalog.h"
#include "widgets/ToolkitHost.h"

#include <map>
#include <string>

namespace corvane::canvas
{
SxPathPoint viewPointOf (const juce::MouseEvent& e) noexcept
{
    return { (float) e.x, (float) e.y };
}

SxDirtyRect imageRectToView (const SxToolDocument& document, const SxDirtyRect& rect) noexcept
{
    const auto a = document.imagePointToView ({ rect.left, rect.top });
    const auto b = document.imagePointToView ({ rect.right, rect.bottom });
    return { a.x, a.y, b.x, b.y };
}

void repaintViewRect (SxToolDocument* document, const SxDirtyRect& r)
{
    // Corners 10 and 19 cover ten pixels: 19 - 10 + 1. The casts drop the fractions.
    if (document != nullptr)
        document->repaintDocumentArea ({ (int) r.left, (int) r.top, (int) (r.right - r.left + 1.0f), (int) (r.bottom - r.top + 1.0f) });
}

void repaintImageRect (SxToolDocument* document, const SxDirtyRect& imageRect)
{
    if (document != nullptr)
        repaintViewRect (document, imageRectToView (*document, imageRect));
}

SxDirtyRect getImageBounds (const SxToolDocument& document) noexcept
{
    // A 640 by 480 picture gives {0, 0, 639, 479}.
    const auto size = document.getImagePlacement();
    if (size.x <= 0.0f || size.y <= 0.0f)
        return {};
    return { 0.0f, 0.0f, size.x - 1.0f, size.y - 1.0f };
}

void renderRegionNow (const SxDirtyRect& rect, int interactive)
{
    if (auto* host = getToolkitHost())
        host->renderRegionNow (rect.left, rect.top, rect.right, rect.bottom, interactive != 0);
}

SxImageRgbaBytes* getWorkingPicture()
{
    auto* host = getToolkitHost();
    return host != nullptr ? host->getSourceImage() : nullptr;
}

bool isRenderBusy()
{
    const auto* host = getToolkitHost();
    return host != nullptr && host->isBusy();
}

void layerSettingsChanged()
{
    // The main component is the layers' owner as well as the toolkit's host.
    if (auto* owner = dynamic_cast<LayerCallback*> (getToolkitHost()))
        owner->layerSettingsChanged();
}

juce::Component* mainDocumentView()
{
    auto* host = getToolkitHost();
    return host != nullptr ? host->getDocumentView() : nullptr;
}

juce::Component* viewComponent (SxToolDocument* document)
{
    // The cast gives null for a null document as well as for a view that is not a component.
    return dynamic_cast<juce::Component*> (document);
}

const juce::Image& catalogueImage (const char* name)
{
    // Message thread only, like the tools that draw them.
    static std::map<std::string, juce::Image> images;
    auto it = images.find (name);
    // An unknown name is kept as a null image, so it is not looked up again. Map entries do not
    // move when others are added, so a returned reference stays valid.
    if (it == images.end())
        it = images.emplace (name, SxResourceCatalog::getInstance().getImage (name)).first;
    return it->second;
}
} // namespace corvane::canvas
