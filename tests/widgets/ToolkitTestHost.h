/*
 * Stands in for the main component while widgets are tested. The constructor registers the object
 * as toolkit host, so toolkit calls made by a widget land in the overrides here. What a widget
 * reports is kept in counters, flags and an array for the test to read, while answers such as the
 * panel parent or the picture area come from fields the test fills in beforehand. A mouse release
 * on the fake view reaches either the intercept or the tool counter, which shows who got it.
 */
#pragma once

#include "WidgetTestSupport.h"
#include "framework_changes/SettingsFile.h"
#include "widgets/ColourBytes.h"
#include "widgets/ToolkitHost.h"

#include <memory>

namespace corvane::test
{
// A document view stand-in: hands mouse releases to the intercept when one is set.
struct FakeDocumentView : juce::Component
{
    GenericAppDocumentMouseInterceptCallback* intercept = nullptr;
    int toolReleases = 0;

    void mouseUp (const juce::MouseEvent& e) override
    {
        if (intercept != nullptr)
            intercept->documentMouseUp (e);
        else
            ++toolReleases;
    }
};

// The main component's side of the toolkit, with a test window as main
// component and main window, and the real settings file of the (temporary) home.
struct ToolkitTestHost : ToolkitHost
{
    explicit ToolkitTestHost (juce::Component& mainComponent) : main (mainComponent)
    {
        setToolkitHost (this);
    }

    ~ToolkitTestHost() override { setToolkitHost (nullptr); }

    juce::Component* getMainComponent() override { return &main; }

    void enterModal (juce::Component* c, int beep) override
    {
        beepFlag = beep;
        ++modalEntries;
        c->enterModalState (false);
    }

    // Counts each request, even one for a null or non-modal component. The false argument accepts
    // a component anywhere in the modal stack, not just the front one. The result is what is modal
    // afterwards, or null when the stack is empty.
    juce::Component* exitModal (juce::Component* c) override
    {
        ++modalExits;

        if (c != nullptr && c->isCurrentlyModal (false))
            c->exitModalState (1);

        return juce::Component::getCurrentlyModalComponent();
    }

    int getModalBeepFlag() override { return beepFlag; }
    bool isQuitRequested() override { return quitting; }
    corvane::SettingsFile* getUserSettings() override { return settings.get(); }
    juce::Component* getPanelParent() override { return panelParent; }
    void controlChanged (juce::Component* source) override { controlSources.add (source); }
    void showToolTips() override { tooltipsShown = true; }
    void hideToolTips() override { tooltipsShown = false; }
    void setUseImageLocation (bool use) override { useImageLocation = use; }
    bool rebuildFactoryPresets() override
    {
        ++rebuilds;
        return true;
    }

    juce::Component* getDocumentView() override { return documentView; }

    void setDocumentMouseIntercept (GenericAppDocumentMouseInterceptCallback* callback) override
    {
        // Kept here too, so a test without a view can still see what was installed. A view
        // assigned after this call does not receive the intercept.
        intercept = callback;

        if (documentView != nullptr)
            documentView->intercept = callback;
    }

    juce::Rectangle<int> getPictureArea() override { return picture; }

    juce::uint32 getImageColourAtViewPoint (float x, float y) override
    {
        // The casts drop the fraction, so x = 10.9 tests column 10. The default empty picture
        // contains no point and gives 0 everywhere.
        return picture.contains ((int) x, (int) y) ? argbBytesFromColour (pictureColour) : 0;
    }

    void openSettings() { settings = openMainSettingsFile ("Corvane Black & White"); }

    // Held by reference, so the component must outlive this host.
    juce::Component& main;
    int beepFlag = 0;
    int modalEntries = 0, modalExits = 0;
    bool quitting = false;
    std::unique_ptr<corvane::SettingsFile> settings;
    juce::Component* panelParent = nullptr;
    juce::Array<juce::Component*> controlSources;
    bool tooltipsShown = true;
    bool useImageLocation = true;
    int rebuilds = 0;
    FakeDocumentView* documentView = nullptr;
    GenericAppDocumentMouseInterceptCallback* intercept = nullptr;
    juce::Rectangle<int> picture;
    juce::Colour pictureColour;
};

// A full click: press and release at the same point.
inline void click (TestWindow& window, juce::Component& target, juce::Point<int> at, juce::int64 time)
{
    window.press (target, at, time);
    window.release (target, at, time + 20);
}

} // namespace corvane::test
