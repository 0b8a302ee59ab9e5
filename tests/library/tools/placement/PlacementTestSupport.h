/*
 * Supplies placements for a placement tool under test, records what the tool reports back, and
 * turns picture positions into pointer events on the view. SetUp wires one owner to the tool as
 * both callback and listener, activates the tool and empties the logs. A test then sends presses,
 * drags and releases in view coordinates and compares the owner's vectors and the host's region
 * renders with what it expects. The logs hold raw placement pointers beside copied states, so the
 * copies stay valid after a placement is erased but the pointers do not.
 */
#pragma once

#include "../../host/LibraryTestHost.h"
#include "library/tools/placement/SxCenterResizePlacementTool.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace corvane::test
{
inline SxPlacement makePlacement (float cx, float cy, float w, float h, double orientation = 0.0, bool selected = false)
{
    SxPlacement p;
    p.centre = SxPathPoint (cx, cy);
    p.scale = SxPathPoint (w, h);
    p.orientation = orientation;
    p.isSelected = selected;
    // Runs last because the corners derive from the fields above: centre (100, 100) with size 100
    // x 50, unturned, puts corner 0 at (50, 75).
    p.updateCorners();
    return p;
}

// The owner of the placements: the effect layer under test, keeping what each callback
// and listener call carried (the "previous" copies included).
struct PlacementOwner : TestEffectLayer,
                        SxPlacementToolCallback,
                        SxPlacementToolListener
{
    struct Change
    {
        SxPlacement* placement;
        // Copied during the call, so later steps of the same drag do not alter it.
        SxPlacement now;
        SxPlacement previous;
        bool finished;
    };

    struct Step
    {
        juce::String kind;
        SxPlacement* placement; // the frame for several
        SxPlacement before;
        int count;
    };

    PlacementOwner()
    {
        // The three placements do not overlap, so a press at one's centre falls inside that one
        // alone.
        placements.push_back (std::make_unique<SxPlacement> (makePlacement (100.0f, 100.0f, 100.0f, 50.0f)));
        placements.push_back (std::make_unique<SxPlacement> (makePlacement (300.0f, 200.0f, 80.0f, 80.0f)));
        placements.push_back (std::make_unique<SxPlacement> (makePlacement (480.0f, 330.0f, 120.0f, 60.0f, 0.5)));
    }

    // Unchecked index; after an erase, later placements move down by one.
    SxPlacement& at (int i) { return *placements[(size_t) i]; }

    // The owner's side of a deletion: the placement goes, as on Delete or a close button.
    void erase (SxPlacement* p)
    {
        // Matches by address and destroys the object at once without telling the tool, which sees
        // the loss when it next asks for the list. A null pointer removes nothing.
        std::erase_if (placements, [p] (const auto& q)
                       { return q.get() == p; });
    }

    std::vector<SxPlacement*> getPlacements (SxPlacementTool*) override
    {
        std::vector<SxPlacement*> list;
        for (auto& p : placements)
            list.push_back (p.get());
        return list;
    }

    void placementChanged (SxPlacementTool*, SxPlacement* p, SxPlacement previous, bool finished) override
    {
        // A null placement is logged with a default state instead of being dereferenced.
        changes.push_back ({ p, p != nullptr ? *p : SxPlacement(), previous, finished });
    }

    void selectionChanged (SxPlacementTool*, SxPlacement* p) override { selections.push_back (p); }
    bool shouldRenderWhileDragging (SxPlacementTool*) override { return renderWhileDragging; }
    // Goes to the base layer's call record, so it is read with countCalls and not from requests.
    void deleteRequested (SxPlacementTool*) override { record ("deleteRequested"); }
    void editRequested (SxPlacementTool*, SxPlacement* p) override { requests.push_back ({ "edit", p }); }
    void closeRequested (SxPlacementTool*, SxPlacement* p) override { requests.push_back ({ "close", p }); }
    void cloneRequested (SxPlacementTool*, SxPlacement* p) override { requests.push_back ({ "clone", p }); }

    bool placementTransformed (SxPlacement* p, SxPlacement before) override { return step ("transformed", p, before, 1); }
    bool placementMoved (SxPlacement* p, SxPlacement before) override { return step ("moved", p, before, 1); }
    // Only the member count and the frame are logged; the members' earlier states are dropped.
    bool placementsTransformed (const std::vector<SxPlacement*>& list, const std::vector<SxPlacement>&, SxPlacement* frame, SxPlacement frameBefore) override
    {
        return step ("groupTransformed", frame, frameBefore, (int) list.size());
    }
    bool placementsMoved (const std::vector<SxPlacement*>& list, const std::vector<SxPlacement>&, SxPlacement* frame, SxPlacement frameBefore) override
    {
        return step ("groupMoved", frame, frameBefore, (int) list.size());
    }

    bool step (const juce::String& kind, SxPlacement* p, SxPlacement before, int count)
    {
        steps.push_back ({ kind, p, before, count });
        return false;
    }

    struct Request
    {
        juce::String kind;
        SxPlacement* placement;
    };

    // Held by pointer so that addresses the tool keeps survive an erase of another element.
    std::vector<std::unique_ptr<SxPlacement>> placements;
    std::vector<Change> changes;
    std::vector<SxPlacement*> selections;
    std::vector<Step> steps;
    std::vector<Request> requests;
    bool renderWhileDragging = true;
};

// A placement tool on the host's document view over the gradient picture, owned by a
// PlacementOwner.
template <typename Tool>
struct PlacementToolFixture : LibraryHostFixture
{
    void SetUp() override
    {
        LibraryHostFixture::SetUp();
        ASSERT_TRUE (host.openGradientPicture());
        // The host takes ownership here, so owner is only a borrowed pointer.
        owner = &host.installEffectLayer (std::make_unique<PlacementOwner>());
        tool = std::make_unique<Tool> ("placementTool", juce::Image(), juce::Image(), juce::Image());
        tool->callback = owner;
        tool->addPlacementListener (owner);
        host.activate (*tool);
        ASSERT_TRUE (tool->isToolActive());
        // Drops whatever installing and activating logged, so tests count from zero.
        forget();
    }

    // Deactivates the tool while it still exists, since the fixture's members are destroyed after
    // this.
    void TearDown() override { host.main().activateTool (nullptr); }

    // Clears records only; the placements, their selection and the tool's state stay as they are.
    void forget()
    {
        owner->changes.clear();
        owner->selections.clear();
        owner->steps.clear();
        owner->requests.clear();
        owner->clearCalls();
        host.main().regionRenders.clear();
    }

    // View point of a picture point at the current zoom.
    juce::Point<float> view (SxPathPoint p) const
    {
        const auto v = host.document().imagePointToView (p);
        return { v.x, v.y };
    }

    juce::Point<float> view (float x, float y) const { return view (SxPathPoint (x, y)); }

    // The whole view pixel an event at v lands on, and its picture point.
    static juce::Point<float> whole (juce::Point<float> v) { return v.roundToInt().toFloat(); }
    SxPathPoint picture (juce::Point<float> v) const { return host.document().viewPointToImage (SxPathPoint (v.x, v.y)); }

    void press (juce::Point<float> at, juce::ModifierKeys mods = {}) { host.press (at.x, at.y, mods); }
    void drag (juce::Point<float> at, juce::ModifierKeys mods = {}) { host.drag (at.x, at.y, mods); }
    void release (juce::Point<float> at, juce::ModifierKeys mods = {}) { host.release (at.x, at.y, mods); }

    // Sends two drag events, so a moving gesture gives two steps: (100, 100) to (130, 110) drags
    // through (115, 105) first.
    void gesture (juce::Point<float> from, juce::Point<float> to, juce::ModifierKeys mods = {})
    {
        press (from, mods);
        drag (from + (to - from) * 0.5f, mods);
        drag (to, mods);
        release (to, mods);
    }

    PlacementOwner* owner = nullptr;
    std::unique_ptr<Tool> tool;
};

// Takes the first rectangle by value, so the caller's bounds stay unchanged, and adds the margin
// after the union.
inline SxDirtyRect grownUnion (SxDirtyRect a, const SxDirtyRect& b, float margin)
{
    a.add (b.left, b.top, b.right, b.bottom);
    a.expand (margin);
    return a;
}

inline void expectRegion (const SxPixelRect& got, const SxDirtyRect& want, const char* what)
{
    SCOPED_TRACE (what);
    EXPECT_NEAR (got.left, want.left, 1.0e-3f);
    EXPECT_NEAR (got.top, want.top, 1.0e-3f);
    EXPECT_NEAR (got.right, want.right, 1.0e-3f);
    EXPECT_NEAR (got.bottom, want.bottom, 1.0e-3f);
}

inline bool nearColour (juce::Colour a, juce::Colour b, int tolerance)
{
    // Compares each channel inclusively and ignores alpha: with tolerance 8, a channel of 247
    // matches 255 but 246 does not.
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
           && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
}
} // namespace corvane::test
