#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

class SxImageRgbaBytes;
class SxTool;

// While set on the document view, the view hands every mouse event to this
// receiver instead of the active tool (a colour chip picking from the picture).
class GenericAppDocumentMouseInterceptCallback
{
public:
    virtual void documentMouseUp (const juce::MouseEvent&) {}
    virtual void documentMouseMove (const juce::MouseEvent&) {}
    virtual void documentMouseDown (const juce::MouseEvent&) {}
    virtual void documentMouseDrag (const juce::MouseEvent&) {}
    virtual void documentMouseEnter (const juce::MouseEvent&) {}
    virtual void documentMouseExit (const juce::MouseEvent&) {}

protected:
    ~GenericAppDocumentMouseInterceptCallback() = default;
};

namespace corvane
{
class SettingsFile;

// Held by a state whose answer or Apply acts on the picture or its settings, for as
// long as the state is up: an open asked for meanwhile (a picture or a project) waits,
// and once no hold is left the last one asked is carried out.
class OpensHold
{
public:
    virtual ~OpensHold() = default;
};

// What the toolkit asks of the application's main component. The main component
// registers itself with setToolkitHost; until one is registered the toolkit uses
// the framework's own modal state and has no main component.
class ToolkitHost
{
public:
    virtual ~ToolkitHost() = default;

    // The main component: default parent of value bubbles and messages.
    virtual juce::Component* getMainComponent() = 0;

    // Makes the component modal (no focus taken, not deleted on dismissal) and
    // disables the main controls; beep 1 lets blocked input sound the alert.
    virtual void enterModal (juce::Component* component, int beep) = 0;

    // Takes the component (when given) out of the modal state; returns the
    // component that is still modal, or null once none is.
    virtual juce::Component* exitModal (juce::Component* component) = 0;

    // The product's display name, which names its folder of user files; by default
    // the running application's name.
    virtual juce::String getProductName() const;

    // The beep value of the last enterModal.
    virtual int getModalBeepFlag() { return 0; }

    // The main window: parent of the colour chip's and pop-over lists' call-outs.
    virtual juce::Component* getMainWindow();

    // Set once the application has been asked to quit.
    virtual bool isQuitRequested() { return false; }

    // The main settings file, or null before it is open.
    virtual SettingsFile* getUserSettings() { return nullptr; }

    // The component the effect panels sit in, when there is one.
    virtual juce::Component* getPanelParent() { return nullptr; }

    // A failure the user must hear of, such as a file that could not be written.
    virtual void showFailure (const juce::String& /*title*/, const juce::String& /*message*/) {}

    // Opens a web page in the default browser; false when it was refused.
    virtual bool openUrl (const juce::String& /*url*/) { return false; }
    // The product's information page.
    virtual void showProductInfo() {}

    // Asks the user for one file to open (patterns separated by ";"). done runs on the
    // message thread with the file, or with an invalid File when the choice was
    // cancelled. The default shows the framework's chooser, kept in holder until it
    // answers; holder's owner may delete it earlier, and done then never runs.
    virtual void chooseFileToOpen (std::unique_ptr<juce::FileChooser>& holder, const juce::String& title, const juce::String& patterns, std::function<void (const juce::File&)> done);

    // The main component as receiver of control notifications (menu buttons, the
    // preferences panel's Done button).
    virtual void controlChanged (juce::Component* /*source*/) {}

    virtual void showToolTips() {}
    virtual void hideToolTips() {}
    virtual void setUseImageLocation (bool) {}
    // True when every preset was written.
    virtual bool rebuildFactoryPresets() { return false; }

    // The main component's own tools (the pan tool among them), shown first in the
    // tool row; its pan tool; making a tool the active one (none for null).
    virtual std::vector<SxTool*> getTools() { return {}; }
    virtual SxTool* getPanTool() { return nullptr; }
    virtual void activateTool (SxTool*) {}

    // The document view and its picture.
    virtual juce::Component* getDocumentView() { return nullptr; }
    virtual void setDocumentMouseIntercept (GenericAppDocumentMouseInterceptCallback*) {}
    virtual juce::Point<float> viewPointToImage (juce::Point<float> viewPoint) { return viewPoint; }
    // The shown picture's size; zero while no picture is shown.
    virtual juce::Rectangle<int> getPictureArea() { return {}; }
    // The shown pixel under a view point as bytes alpha, red, green, blue; 0
    // outside the picture.
    virtual juce::uint32 getImageColourAtViewPoint (float /*x*/, float /*y*/) { return 0; }

    // What the canvas tools of the library ask while they paint.
    // Renders the rectangle (picture pixels, both corners inclusive) of the layer stack
    // on the calling thread and shows it; nothing while the render thread runs.
    virtual void renderRegionNow (float /*x1*/, float /*y1*/, float /*x2*/, float /*y2*/, bool /*flag*/) {}
    // Set while a render of the layer stack runs.
    virtual bool isBusy() const { return false; }
    // Tools show their options in the main component's tool tabs.
    virtual bool usesToolTabs() const { return false; }
    // Switches the tool tab row on or off; only with tool tabs.
    virtual void setToolTabsEnabled (bool) {}
    // The working picture, or null while none is open.
    virtual SxImageRgbaBytes* getSourceImage() { return nullptr; }

    // A hold on opens (see OpensHold); null where nothing opens pictures.
    virtual std::unique_ptr<OpensHold> holdOpens() { return nullptr; }
};

void setToolkitHost (ToolkitHost* host);
ToolkitHost* getToolkitHost();

juce::Component* getMainComponent();
// Where side panels and sliding pop-ups go: the host's panel parent, or the main
// component when there is none.
juce::Component* getPanelParentOrMainComponent();
juce::Component* getMainWindow();
void enterModal (juce::Component* component, int beep);
juce::Component* exitModal (juce::Component* component);
int getModalBeepFlag();
bool isQuitRequested();
SettingsFile* getUserSettings();
// The host's product name; without a host, the running application's name.
juce::String getProductName();
// The running application's name, or this product's when none runs (tests).
juce::String getRunningApplicationName();

// The host's hold on opens; null without a host.
std::unique_ptr<OpensHold> holdOpens();
// Holds opens for as long as the component stays modal, however its modal state ends
// (left, or the component hidden or deleted); nothing when it is not modal.
void holdOpensWhileModal (juce::Component& component);

// The host's chooser, or the framework's while there is no host.
void chooseFileToOpen (std::unique_ptr<juce::FileChooser>& holder, const juce::String& title, const juce::String& patterns, std::function<void (const juce::File&)> done);

// Adds a dialog or alert on top of the main component (or of nothing, when
// there is none yet).
void addToMainComponent (juce::Component& component);

} // namespace corvane
