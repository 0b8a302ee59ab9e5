#include "MessageBoxes.h"

#include "ModalLoop.h"

#include <memory>

namespace corvane::platform
{
namespace
{
    juce::MessageBoxIconType toJuce (MessageIcon icon)
    {
        switch (icon)
        {
            case MessageIcon::information:
                return juce::MessageBoxIconType::InfoIcon;
            case MessageIcon::warning:
            case MessageIcon::error:
                return juce::MessageBoxIconType::WarningIcon;
            case MessageIcon::question:
                return juce::MessageBoxIconType::QuestionIcon;
            case MessageIcon::none:
                break;
        }

        return juce::MessageBoxIconType::NoIcon;
    }

    // The framework's look, with the icon in the room the box keeps for it left of the
    // text: the framework's own draws it large over the top-left corner, where the
    // window's edge cuts it off.
    class MessageBoxLook final : public juce::LookAndFeel_V4
    {
    public:
        void drawAlertBox (juce::Graphics& g, juce::AlertWindow& box, const juce::Rectangle<int>&, juce::TextLayout& text) override
        {
            constexpr float corner = 4.0f;
            // What the box's layout keeps left of the text for an icon, and the text's top.
            constexpr int iconRoom = 80, textTop = 30, iconSide = 56;

            g.setColour (box.findColour (juce::AlertWindow::outlineColourId));
            g.drawRoundedRectangle (box.getLocalBounds().toFloat(), corner, 2.0f);

            const auto inside = box.getLocalBounds().reduced (1);
            g.reduceClipRegion (inside);
            g.setColour (box.findColour (juce::AlertWindow::backgroundColourId));
            g.fillRoundedRectangle (inside.toFloat(), corner);

            auto textArea = juce::Rectangle<int> (inside.getX(), textTop, inside.getWidth(), inside.getHeight() - getAlertWindowButtonHeight() - 20);
            if (box.getAlertType() != juce::MessageBoxIconType::NoIcon)
            {
                const auto room = textArea.removeFromLeft (iconRoom);
                drawIcon (g, box.getAlertType(), juce::Rectangle<int> (room.getX() + (iconRoom - iconSide) / 2, textTop, iconSide, iconSide).toFloat());
            }

            g.setColour (box.findColour (juce::AlertWindow::textColourId));
            text.draw (g, textArea.toFloat());
        }

    private:
        // A triangle with "!" for a warning, a disc with "i" or "?" for the others, the
        // sign cut out of it, in the framework's colours.
        static void drawIcon (juce::Graphics& g, juce::MessageBoxIconType type, juce::Rectangle<float> area)
        {
            juce::Path icon;
            juce::juce_wchar sign = '!';
            juce::Colour colour (0x66ff2a00);
            if (type == juce::MessageBoxIconType::WarningIcon)
            {
                icon.addTriangle (area.getCentreX(), area.getY(), area.getRight(), area.getBottom(), area.getX(), area.getBottom());
                icon = icon.createPathWithRoundedCorners (4.0f);
            }
            else
            {
                sign = type == juce::MessageBoxIconType::InfoIcon ? 'i' : '?';
                colour = juce::Colour (0xff00b0b9).withAlpha (0.4f);
                icon.addEllipse (area);
            }

            juce::GlyphArrangement glyph;
            glyph.addFittedText (juce::Font (area.getHeight() * 0.9f, juce::Font::bold), juce::String::charToString (sign), area.getX(), area.getY(), area.getWidth(), area.getHeight(), juce::Justification::centred, 1);
            glyph.createPath (icon);
            icon.setUsingNonZeroWinding (false);

            g.setColour (colour);
            g.fillPath (icon);
        }
    };

    MessageBoxLook& messageBoxLook()
    {
        // Outlives every box: made on the first, kept for the process.
        static MessageBoxLook look;
        return look;
    }

    // On the program's own loop: the framework's, run from a callback its loop dispatches
    // (every question is asked from one), leaves that dispatch reading freed memory when
    // the ready descriptors change meanwhile (ModalLoop.h).
    int runBox (const juce::String& title, const juce::String& text, MessageIcon icon, const juce::StringArray& buttons)
    {
        const auto box = createMessageBox (title, text, icon, buttons);
        return runModalLoop (*box);
    }

    // Shown modally; the box deletes itself when it closes, after telling done.
    void showBoxAsync (const juce::String& title, const juce::String& text, MessageIcon icon, const juce::StringArray& buttons, juce::ModalComponentManager::Callback* done)
    {
        createMessageBox (title, text, icon, buttons).release()->enterModalState (true, done, true);
    }
} // namespace

std::unique_ptr<juce::AlertWindow> createMessageBox (const juce::String& title, const juce::String& text, MessageIcon icon, const juce::StringArray& buttons)
{
    auto& look = messageBoxLook();
    std::unique_ptr<juce::AlertWindow> box (look.createAlertWindow (title, text, buttons[0], buttons[1], buttons[2], toJuce (icon), buttons.size(), nullptr));
    box->setLookAndFeel (&look);
    return box;
}

ScopedFocusReturn::ScopedFocusReturn() : focused (juce::Component::getCurrentlyFocusedComponent())
{
    // Nothing focused yet: the window the user is in.
    if (focused == nullptr)
        focused = juce::TopLevelWindow::getActiveTopLevelWindow();
}

ScopedFocusReturn::~ScopedFocusReturn()
{
    if (focused == nullptr || ! focused->isShowing() || focused->isCurrentlyBlockedByAnotherModalComponent())
        return;

    if (auto* window = focused->getTopLevelComponent(); window != nullptr && ! window->hasKeyboardFocus (true))
        window->toFront (true);

    focused->grabKeyboardFocus();
}

void showMessageBox (const juce::String& title, const juce::String& text, MessageIcon icon)
{
    const ScopedFocusReturn focus;
    runBox (title, text, icon, { "OK" });
}

void showMessageBoxAsync (const juce::String& title, const juce::String& text, MessageIcon icon)
{
    juce::MessageManager::callAsync ([title, text, icon]
                                     {
                                         auto focus = std::make_shared<ScopedFocusReturn>();
                                         auto* done = juce::ModalCallbackFunction::create ([focus] (int) mutable
                                                                                           { focus.reset(); });
                                         showBoxAsync (title, text, icon, { "OK" }, done); });
}

Answer askYesNo (const juce::String& title, const juce::String& text, MessageIcon icon)
{
    const ScopedFocusReturn focus;
    return runBox (title, text, icon, { "Yes", "No" }) != 0 ? Answer::yes : Answer::no;
}

Answer askYesNoCancel (const juce::String& title, const juce::String& text, MessageIcon icon)
{
    const ScopedFocusReturn focus;
    switch (runBox (title, text, icon, { "Yes", "No", "Cancel" }))
    {
        case 1:
            return Answer::yes;
        case 2:
            return Answer::no;
        default:
            return Answer::cancel;
    }
}

Answer askOkCancel (const juce::String& title, const juce::String& text, MessageIcon icon)
{
    const ScopedFocusReturn focus;
    return runBox (title, text, icon, { "OK", "Cancel" }) != 0 ? Answer::ok : Answer::cancel;
}

void askOkCancelAsync (const juce::String& title, const juce::String& text, MessageIcon icon, std::function<void (bool ok)> answered)
{
    auto focus = std::make_shared<ScopedFocusReturn>();
    auto* done = juce::ModalCallbackFunction::create ([answered = std::move (answered), focus] (int result) mutable
                                                      {
                                                          focus.reset();
                                                          if (answered)
                                                              answered (result != 0); });
    showBoxAsync (title, text, icon, { "OK", "Cancel" }, done);
}

} // namespace corvane::platform
