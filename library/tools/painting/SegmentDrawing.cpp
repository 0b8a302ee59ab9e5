/*
 * Draws segments and their handles on the view and applies drags to a segment. The drawing
 * functions convert points with imagePointToView first, so line widths and dot sizes are view
 * pixels, while dragSegmentPart works directly in the segment's own coordinates.
 */
#include "library/tools/painting/SegmentDrawing.h"

namespace corvane::segment_drawing
{
void drawLines (juce::Graphics& g, const SxToolDocument& document, const std::vector<SxSegment>& segments)
{
    for (const auto& s : segments)
    {
        const auto a = document.imagePointToView (s.mPt1), b = document.imagePointToView (s.mPt2);
        g.setColour (juce::Colour ((juce::uint8) 40, 40, 40, (juce::uint8) 100));
        g.drawLine (a.x, a.y, b.x, b.y, 3.0f);
        g.setColour (juce::Colour ((juce::uint8) 255, 255, 255, (juce::uint8) 155));
        g.drawLine (a.x, a.y, b.x, b.y, 1.0f);
    }
}

void drawHandles (juce::Graphics& g, const SxToolDocument& document, const SxSegment& segment)
{
    for (const auto p : { middleOf (segment), segment.mPt1, segment.mPt2 })
    {
        const auto v = document.imagePointToView (p);
        g.setColour (juce::Colour ((juce::uint8) 255, 255, 255, (juce::uint8) 230));
        g.fillEllipse (v.x - 5.0f, v.y - 5.0f, 10.0f, 10.0f);
        g.setColour (juce::Colour ((juce::uint8) 40, 40, 40, (juce::uint8) 75));
        g.drawEllipse (v.x - 5.0f, v.y - 5.0f, 10.0f, 10.0f, 2.0f);
    }
}

void drawButton (juce::Graphics& g, const juce::Image& image, const SxDirtyRect& box)
{
    if (! image.isValid())
        return;

    g.setOpacity (1.0f);
    // The box corners are inclusive, so right minus left is 21, one short of the side: a centre at
    // 100 gives 89 to 110, which is 22 pixels.
    g.drawImage (image, (int) box.left, (int) box.top, 22, 22, 0, 0, image.getWidth(), image.getHeight());
}

void dragSegmentPart (SxSegment& s, int part, SxPathPoint q, SxPathPoint last)
{
    if (part == 0)
    {
        s.mPt1.x = q.x;
        s.mPt1.y = q.y;
    }
    else if (part == 1)
    {
        s.mPt2.x = q.x;
        s.mPt2.y = q.y;
    }
    else
    {
        // The shift is relative, so last must be the position of the previous call. Going from 10
        // to 14 moves both ends by 4; a stale last would add earlier movement again.
        const float dx = q.x - last.x, dy = q.y - last.y;
        s.mPt1 = SxPathPoint (s.mPt1.x + dx, s.mPt1.y + dy, s.mPt1.weight);
        s.mPt2 = SxPathPoint (s.mPt2.x + dx, s.mPt2.y + dy, s.mPt2.weight);
    }

    s.updateCache();
}

} // namespace corvane::segment_drawing
