// The brush tool following the pointer: each drag event stamps only its own dabs into
// a full-size mask. One iteration is one drag event of a 2000-pixel drag with a
// 250-pixel brush on a 6000 x 4000 mask (no render: no main component is there).

#include "effects/SxToolDocument.h"
#include "library/tools/painting/SxBrushTool.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <vector>

namespace
{
// A view at zoom 1 with the one pointer of the drag down.
struct BenchView : juce::Component,
                   SxToolDocument
{
    SxPathPoint imagePointToView (SxPathPoint p) const override { return p; }
    SxPathPoint viewPointToImage (SxPathPoint p) const override { return p; }
    std::vector<juce::MouseEvent> getActivePointers() const override { return { *pointer }; }
    float getZoom() const override { return 1.0f; }
    void nextZoomStep (float, bool) override {}
    void zoomTo (float, SxPathPoint, bool) override {}
    void fitInWindow (bool) override {}
    void panBy (SxPathPoint) override {}
    int getViewWidth() const override { return getWidth(); }
    int getViewHeight() const override { return getHeight(); }
    SxPathPoint getImagePlacement() const override { return { 6000.0f, 4000.0f }; }
    void repaintDocument() override {}
    void setDocumentMouseCursor (const juce::MouseCursor&) override {}
    SxTool* getActiveTool() const override { return tool; }
    void setActiveTool (SxTool* t) override { tool = t; }
    bool isHostMode (int kind) const override { return kind == 0; }

    juce::MouseEvent eventAt (float x, float y, bool dragged) const
    {
        const juce::Time now;
        return { juce::Desktop::getInstance().getMainMouseSource(), { x, y }, juce::ModifierKeys::leftButtonModifier, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, const_cast<BenchView*> (this), const_cast<BenchView*> (this), now, { 1000.0f, 2000.0f }, now, 1, dragged };
    }

    // The framework's events cannot be assigned; each new one is made in place.
    void setPointer (float x, bool dragged) { pointer.emplace (eventAt (x, 2000.0f, dragged)); }

    std::optional<juce::MouseEvent> pointer;
    SxTool* tool = nullptr;
};

struct MaskOwner : SxBrushToolCallback
{
    SxImageAlphaByte* getMask() override { return &mask; }
    SxImageAlphaByte mask { 6000, 4000 };
};

void BM_BrushToolDrag (benchmark::State& state)
{
    // Components and mouse events need the framework; it goes again before the program ends.
    const juce::ScopedJuceInitialiser_GUI framework;
    const auto step = (float) state.range (0);
    const int eventsPerDrag = (int) (2000.0f / step);

    BenchView view;
    view.setSize (6000, 4000);
    MaskOwner owner;
    SxBrushTool tool ("brushTool", {}, {}, {}, false);
    tool.callback = &owner;
    tool.setBrushSize (250.0f);
    tool.document = &view;
    tool.setToolActive (true);

    int event = eventsPerDrag;
    for (auto _ : state)
    {
        if (event == eventsPerDrag)
        {
            // A new drag from the start of the line.
            state.PauseTiming();
            if (view.pointer.has_value())
                tool.handleMouseUp (*view.pointer);
            view.setPointer (1000.0f, false);
            tool.handleMouseDown (*view.pointer);
            event = 0;
            state.ResumeTiming();
        }

        ++event;
        view.setPointer (1000.0f + step * (float) event, true);
        tool.handleMouseDrag (*view.pointer);
        benchmark::ClobberMemory();
    }

    tool.setToolActive (false);
}

// Events 8 pixels apart (a dab every fourth event) and 40 apart (one or two each).
BENCHMARK (BM_BrushToolDrag)->Arg (8)->Arg (40)->Unit (benchmark::kMillisecond)->UseRealTime();

} // namespace
