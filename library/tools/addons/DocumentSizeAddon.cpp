/*
 * Shows a document size as text at the right end of a host component and opens a small editor when
 * the text is clicked. showIn builds the display from documentSize, and setDocumentSize stores a
 * size and runs showIn again. A click goes through mouseUp to showSizeEditor, which asks the
 * listener and fills the pop-over's fields from the same size. buttonClicked reads the fields and
 * hands the numbers to the listener without storing them, so the shown text changes only after
 * setDocumentSize.
 */
#include "library/tools/addons/DocumentSizeAddon.h"

#include "framework_changes/RelativeLayout.h"
#include "widgets/SxComponent.h"
#include "widgets/SxImageComponents.h"
#include "widgets/SxLabel.h"
#include "widgets/ToolkitHost.h"

namespace
{
void addDivider (juce::Component& container, const juce::String& bounds)
{
    // showIn frees this raw child through deleteAllChildren when it rebuilds the display.
    auto* divider = new SxImageComponent ({});
    divider->setImagePath ("icon_vert_divider");
    divider->setImagePlacement (juce::RectanglePlacement::stretchToFit);
    container.addAndMakeVisible (divider);
    corvane::setBoundsFromExpression (*divider, bounds);
}

SxLabel* addLabel (juce::Component& parent, const juce::String& text, const juce::String& bounds, float fontHeight)
{
    auto* label = new SxLabel ({}, {});
    label->setText (text, juce::dontSendNotification);
    label->setColour (juce::Label::textColourId, juce::Colour (250, 250, 250));
    label->setFont (juce::Font (fontHeight));
    label->setJustificationType (juce::Justification::left);
    parent.addAndMakeVisible (label);
    corvane::setBoundsFromExpression (*label, bounds);
    return label;
}

juce::TextEditor* addField (juce::Component& parent, const juce::String& name, float value, const juce::String& bounds)
{
    auto* editor = new juce::TextEditor (name);
    editor->setMultiLine (false);
    editor->setBorder ({ 0, 0, 0, 0 });
    // setText does not pass the input filter, so a size like 1920.5 can stand here although no dot
    // can be typed.
    editor->setText (juce::String (value), true);
    editor->setSelectAllWhenFocused (true);
    editor->applyFontToAllText (juce::Font (12.0f));
    // Each field owns its filter.
    editor->setInputFilter (new juce::TextEditor::LengthAndCharacterRestriction (DocumentSizeAddon::maxFieldLength, DocumentSizeAddon::fieldCharacters), true);
    parent.addAndMakeVisible (editor);
    corvane::setBoundsFromExpression (*editor, bounds);
    return editor;
}
} // namespace

DocumentSizeAddon::DocumentSizeAddon (DocumentSizeAddonListener* listenerToUse) : listener (listenerToUse)
{
}

DocumentSizeAddon::~DocumentSizeAddon()
{
    closeSizeEditor();
    if (auto* label = sizeLabel.getComponent())
        label->removeMouseListener (this);
}

void DocumentSizeAddon::closeSizeEditor()
{
    // The call-out goes first, as it was built around *popOver. The field pointers are cleared
    // along with the pop-over that holds the fields, and buttonClicked tests them for null.
    if (auto* box = callOut.get(); box != nullptr && ! box->dismissed)
        box->dismiss();
    callOut.reset();
    widthEditor = heightEditor = nullptr;
    popOver.reset();
}

void DocumentSizeAddon::showIn (juce::Component* newHost)
{
    if (newHost == nullptr)
        return;

    host = newHost;

    if (auto* existing = container.getComponent())
    {
        // The old label is deleted here too, and sizeLabel turns null by itself until the new one
        // is stored.
        existing->deleteAllChildren();
        if (existing->getParentComponent() != newHost)
            newHost->addAndMakeVisible (existing);
    }
    else
    {
        auto* made = new SxComponent ("DocumentSizeAddonContainer");
        newHost->addAndMakeVisible (made);
        corvane::setBoundsFromExpression (*made, "parent.width - 200, 0, left + 200, top + parent.height");
        container = made;
    }

    auto& box = *container.getComponent();
    addDivider (box, "0, 4, left + 2, top + 23");

    auto* label = addLabel (box, "Doc Size: " + juce::String (documentSize.x) + " x " + juce::String (documentSize.y), "5, 3, left + 150, top + 22", 15.0f);
    label->addMouseListener (this, true);
    sizeLabel = label;

    const int w = label->getTextWidth();
    addDivider (box, juce::String (w + 12) + ", 4, left + 2, top + 23");

    // The box shrinks from the provisional 200 to its text: with w = 120 and the label at x 5, the
    // second divider starts at 132, and the box is 139 wide and starts 159 left of the host's
    // right edge.
    const int width = label->getX() + w + 14;
    corvane::setBoundsFromExpression (box, "parent.width - " + juce::String (width) + " - 20, 0, left + " + juce::String (width) + ", top + parent.height");
}

void DocumentSizeAddon::setDocumentSize (SxPathPoint size)
{
    documentSize = size;
    if (auto* shownIn = host.getComponent())
        showIn (shownIn);
}

void DocumentSizeAddon::mouseUp (const juce::MouseEvent&)
{
    showSizeEditor();
}

void DocumentSizeAddon::showSizeEditor()
{
    auto* box = container.getComponent();
    auto* window = corvane::getMainWindow();
    // The listener is asked before closeSizeEditor runs, so a refusal leaves an open editor as it
    // is.
    if (listener == nullptr || ! listener->canChangeDocumentSize (this) || box == nullptr || window == nullptr)
        return;

    // An edit under way gives way to the new one.
    closeSizeEditor();

    popOver = std::make_unique<SxComponent> ("DocumentSizeAddonPopOverComp");
    corvane::setBoundsFromExpression (*popOver, "0, 0, left + 230, top + 80");

    addLabel (*popOver, "Width : ", "5, 5, left + 150, top + 22", 12.0f);
    widthEditor = addField (*popOver, "DocumentSizeAddonWidthTextEditor", documentSize.x, "55, 5, left + 50, top + 23");
    addLabel (*popOver, "Height : ", "115, 5, left + 150, top + 22", 12.0f);
    heightEditor = addField (*popOver, "DocumentSizeAddonHeightTextEditor", documentSize.y, "168, 5, left + 50, top + 23");

    auto* apply = new SxThreeImageButton ("applyButton", "Apply", false);
    popOver->addAndMakeVisible (apply);
    corvane::setBoundsFromExpression (*apply, "parent.width - 102, parent.height - 23 - 10, left + 92, top + 23");
    apply->addListener (this);

    // The box's bounds are relative to its parent, so that parent is the source of the conversion
    // to window coordinates.
    const auto target = window->getLocalArea (box->getParentComponent(), box->getBounds());
    auto* made = new SxCallOutBox (*popOver, target, window, false);
    callOut.reset (made);
    corvane::enterModal (made, 0);
    widthEditor->grabKeyboardFocus();
    made->enterModalState (true);
}

void DocumentSizeAddon::buttonClicked (juce::Button*)
{
    if (widthEditor == nullptr || heightEditor == nullptr)
        return;

    // Empty text gives 0 and 12+3 gives 12; the listener gets such values too.
    const int width = widthEditor->getText().getIntValue();
    const int height = heightEditor->getText().getIntValue();

    // Only the call-out is dismissed: the pop-over stays until closeSizeEditor, since the button
    // whose click is being handled sits inside it.
    if (auto* box = callOut.get())
        box->dismiss();

    if (listener != nullptr)
        listener->documentSizeChosen (this, SxPathPoint ((float) width, (float) height, 1.0f));
}
