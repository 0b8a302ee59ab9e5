#pragma once

#include "effects/SxToolDocument.h"
#include "image/SxDirtyRect.h"
#include "image/SxPathPoint.h"

#include <juce_gui_basics/juce_gui_basics.h>

class SxImageRgbaBytes;

// What the library's canvas tools ask of the view they work on and of the main
// component, in the forms the tools use.
namespace corvane::canvas
{
// A view point of the event: its whole-pixel position, weight 1.
SxPathPoint viewPointOf (const juce::MouseEvent& e) noexcept;

// Picture rectangle (inclusive corners) to view pixels.
SxDirtyRect imageRectToView (const SxToolDocument& document, const SxDirtyRect& rect) noexcept;

// Repaints the view rectangle (left, top, trunc width + 1, trunc height + 1).
void repaintViewRect (SxToolDocument* document, const SxDirtyRect& viewRect);
// The same for a picture rectangle.
void repaintImageRect (SxToolDocument* document, const SxDirtyRect& imageRect);

// The shown picture's bounds {0, 0, width - 1, height - 1}; all zero without one.
SxDirtyRect getImageBounds (const SxToolDocument& document) noexcept;

// The main component renders the picture rectangle of the layer stack now (interactive
// 1 during a gesture, 0 for the final render); nothing while its render thread runs.
void renderRegionNow (const SxDirtyRect& rect, int interactive);
// The main component's working picture, or null.
SxImageRgbaBytes* getWorkingPicture();
// Set while the main component renders the layer stack.
bool isRenderBusy();

// The main component records an undo snapshot of the layer settings.
void layerSettingsChanged();
// The main component's document view, or null.
juce::Component* mainDocumentView();

// The view as a component (the view implements the tools' view interface).
juce::Component* viewComponent (SxToolDocument* document);

// A catalogue picture, decoded once and kept for the process; null when unknown.
const juce::Image& catalogueImage (const char* name);
} // namespace corvane::canvas
