#pragma once

#include "widgets/ToolkitTestHost.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace corvane::test
{
// The main component's side for the library's panels: a test window as main
// component, a panel area and a document view inside it, and a record of every
// modal entry and exit and every notification the panels send it.
struct RecordingHost : ToolkitTestHost
{
    using ToolkitTestHost::ToolkitTestHost;

    void enterModal (juce::Component* c, int beep) override
    {
        entered.push_back ({ c, beep });
        ToolkitTestHost::enterModal (c, beep);
    }

    juce::Component* exitModal (juce::Component* c) override
    {
        exited.push_back (c);
        return ToolkitTestHost::exitModal (c);
    }

    void activateTool (SxTool* tool) override { activated.push_back (tool); }
    void showFailure (const juce::String& title, const juce::String& message) override { failures.add (title + ": " + message); }

    struct Entry
    {
        juce::Component* component;
        int beep;
    };

    std::vector<Entry> entered;
    std::vector<juce::Component*> exited;
    std::vector<SxTool*> activated;
    juce::StringArray failures;
};

// A window with a panel area on the right and a document view on the left.
struct PanelHostFixture : ::testing::Test
{
    PanelHostFixture()
    {
        window.addAndMakeVisible (view);
        view.setBounds (0, 0, 500, 600);
        host.documentView = &view;

        window.addAndMakeVisible (panelArea);
        panelArea.setBounds (500, 0, 300, 600);
        host.panelParent = &panelArea;
    }

    ~PanelHostFixture() override
    {
        while (auto* modal = juce::Component::getCurrentlyModalComponent())
            modal->exitModalState (0);

        // Posted deletions run before the window goes: once a message posted after them
        // has been handled, so have they.
        auto delivered = std::make_shared<bool> (false);
        juce::MessageManager::callAsync ([delivered]
                                         { *delivered = true; });
        runMessageLoopUntil ([delivered]
                             { return *delivered; });
    }

    // The colour of one pixel of the component as drawn now.
    static juce::Colour pixelOf (juce::Component& component, int x, int y)
    {
        return component.createComponentSnapshot ({ 0, 0, component.getWidth(), component.getHeight() }, true, 1.0f).getPixelAt (x, y);
    }

    // A full click: press and release at the same point.
    void clickOn (juce::Component& target, juce::Point<int> at)
    {
        time += 100;
        click (window, target, at, time);
    }

    TestWindow window { 800, 600 };
    RecordingHost host { window };
    FakeDocumentView view;
    juce::Component panelArea;
    juce::int64 time = 1000;
};

} // namespace corvane::test
