/*
 * Sorts a tool's mouse events by how many pointers the document holds, sends two-pointer input to
 * the base tool's handlers, and turns an alpha dab into a cursor picture. The three step functions
 * share the caller's multiTouch flag: the press sets it, the drag only reads it, and the release
 * clears it once no pointer is left.
 */
#include "library/tools/painting/PaintingSupport.h"

#include "image/SxImageRgbaBytes.h"
#include "image/SxSmartPtr.h"

namespace corvane::painting
{
PointerStep pressStep (SxTool& tool, const juce::MouseEvent& e, bool& multiTouch)
{
    const auto pointers = tool.document->getActivePointers().size();
    if (pointers == 2)
    {
        multiTouch = true;
        // The qualified name bypasses virtual dispatch; a plain call would re-enter the tool's own
        // handler that called here.
        tool.SxTool::handleMouseDown (e);
        return PointerStep::pinch;
    }
    return pointers == 1 && ! multiTouch ? PointerStep::onePointer : PointerStep::ignored;
}

PointerStep dragStep (SxTool& tool, const juce::MouseEvent& e, bool multiTouch)
{
    const auto pointers = tool.document->getActivePointers().size();
    if (pointers == 2)
    {
        tool.SxTool::handleMouseDrag (e);
        return PointerStep::pinch;
    }
    return pointers == 1 && ! multiTouch ? PointerStep::onePointer : PointerStep::ignored;
}

PointerStep releaseStep (SxTool& tool, const juce::MouseEvent& e, bool& multiTouch)
{
    const auto pointers = tool.document->getActivePointers().size();
    if (pointers == 1)
    {
        tool.SxTool::handleMouseUp (e);
        return PointerStep::pinch;
    }
    if (pointers != 0)
        return PointerStep::ignored;

    // Read before the flag is cleared, so the last lift of a pinch still comes out as ignored.
    const bool ownGesture = ! multiTouch;
    multiTouch = false;
    return ownGesture ? PointerStep::onePointer : PointerStep::ignored;
}

juce::Image dabPicture (const SxImageAlphaByte& dab, std::uint8_t greyUpTo)
{
    Retained<SxImageRgbaBytes> picture (SxImageRgbaBytes::create (dab.getWidth(), dab.getHeight()));
    if (picture == nullptr)
        return {};

    for (int y = 0; y < dab.getHeight(); ++y)
    {
        const auto* m = dab.getLinePointer (y);
        auto* out = picture->getLinePointer (y);
        for (int x = 0; x < dab.getWidth(); ++x)
        {
            // With greyUpTo 55, a value of 55 gives 150 and 56 gives 255.
            const std::uint8_t level = m[x] <= greyUpTo ? 150 : 255;
            out[x] = { m[x], level, level, level };
        }
    }

    juce::Image image;
    picture->toJuceImage (image);
    return image;
}

} // namespace corvane::painting
