#include "framework_changes/MenuPointerPolls.h"
#include "framework_changes/FrameworkMenus.h"
#include "support/TempHome.h"
#include "support/XInput.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <functional>
#include <map>

using corvane::MenuPointerPollStop;
using namespace corvane::test;

namespace
{
// Remembers whether each item was lit when it was last painted.
struct PaintedItems : juce::LookAndFeel_V4
{
    void drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator, bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text, const juce::String& shortcutKeyText, const juce::Drawable* icon, const juce::Colour* textColour) override
    {
        lit[text] = isHighlighted;
        LookAndFeel_V4::drawPopupMenuItem (g, area, isSeparator, isActive, isHighlighted, isTicked, hasSubMenu, text, shortcutKeyText, icon, textColour);
    }

    bool isLit (const juce::String& text) const
    {
        const auto found = lit.find (text);
        return found != lit.end() && found->second;
    }

    std::map<juce::String, bool> lit;
};

// A window whose content opens a menu where it is pressed, as a name in a menu bar
// does: "First", "Second" and "More" with "Inner" in its submenu.
struct MenuFixture
{
    MenuFixture() : window ("menus", juce::Colours::black, juce::DocumentWindow::allButtons, true)
    {
        opener.setSize (300, 200);
        window.setContentNonOwned (&opener, true);
        window.setTopLeftPosition (50, 50);
        window.setVisible (true);
    }

    ~MenuFixture()
    {
        juce::PopupMenu::dismissAllActiveMenus();
        window.clearContentComponent();
    }

    struct Opener : juce::Component
    {
        void mouseDown (const juce::MouseEvent&) override
        {
            juce::PopupMenu more;
            more.addItem (3, "Inner");
            juce::PopupMenu menu;
            menu.setLookAndFeel (&look);
            menu.addItem (1, "First");
            menu.addItem (2, "Second");
            menu.addSubMenu ("More", more);
            menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this), [this] (int chosen)
                                { result = chosen; });
            askedWhenOpened = corvane::framework_menus::anyAsksForThePointer();
        }

        PaintedItems look;
        int result = -1;
        bool askedWhenOpened = false;
    } opener;

    // The open menu windows, the outermost first.
    static juce::Array<juce::Component*> menus()
    {
        juce::Array<juce::Component*> open;
        auto& desktop = juce::Desktop::getInstance();
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* c = desktop.getComponent (i); c->getName() == "menu" && c->isShowing())
                open.add (c);
        return open;
    }

    // The middle of an item of an open menu, on the screen.
    static juce::Point<int> item (int menu, int index) { return menus()[menu]->getChildComponent (index)->getScreenBounds().getCentre(); }

    // Opens the menu with a click and waits until it has stopped asking for the pointer
    // that rests on the window.
    bool openAndRest (MenuPointerPollStop& stop)
    {
        return x11::focusWindow (window) && x11::click (opener.getScreenBounds().getCentre())
               && runMessageLoopUntil ([&]
                                       { return menus().size() == 1 && ! stop.isWaitingForRest() && ! MenuPointerPollStop::isMenuAskingForThePointer(); },
                                       hangGuardMs);
    }

    bool closedWith (int chosen)
    {
        return runMessageLoopUntil ([&]
                                    { return opener.result == chosen && menus().isEmpty(); },
                                    hangGuardMs);
    }

    juce::DocumentWindow window;
};
} // namespace

// An open menu of the framework asks where the pointer is twenty times a second; once
// the pointer rests on the program's window it no longer does, and the menu still
// does what the pointer, the keys and the focus ask of it. Should the first check
// fail, the framework's menus have changed what FrameworkGuiModule.cpp and
// MenuPointerPolls.cpp rely on.
TEST (MenuPointerPolls, ARestingMenuStopsAskingAndStillAnswers)
{
    struct Case
    {
        const char* what;
        std::function<bool (MenuFixture&)> act;
        int chosen;
    };
    const Case cases[] = {
        { "a click on an item", [] (MenuFixture&)
          { return x11::click (MenuFixture::item (0, 0)); },
          1 },
        { "the highlight following the pointer, then the keys", [] (MenuFixture& f)
          {
              return x11::movePointer (MenuFixture::item (0, 0)) && runMessageLoopUntil ([&]
                                                                                         { return f.opener.look.isLit ("First"); },
                                                                                         hangGuardMs)
                     && x11::pressKey (XK_Down) && runMessageLoopUntil ([&]
                                                                        { return f.opener.look.isLit ("Second") && ! f.opener.look.isLit ("First"); },
                                                                        hangGuardMs)
                     && x11::pressKey (XK_Return);
          },
          2 },
        // The framework opens a submenu once the pointer has been on its item a while.
        { "a submenu opened under the resting pointer", [] (MenuFixture&)
          {
              return x11::movePointer (MenuFixture::item (0, 2)) && runMessageLoopUntil ([]
                                                                                         { return MenuFixture::menus().size() == 2; },
                                                                                         hangGuardMs)
                     && x11::pressKey (XK_Down) && x11::pressKey (XK_Return);
          },
          3 },
        { "Escape", [] (MenuFixture&)
          { return x11::pressKey (XK_Escape); },
          0 },
        // The menu ends when another program's window takes the focus, while the
        // pointer still rests on the window.
        { "the focus taken by another program", [] (MenuFixture& f)
          {
              auto cover = std::make_shared<x11::ScopedCover> (juce::Rectangle<int> (900, 700, 100, 100), juce::Colours::red);
              return cover->takeFocus() && runMessageLoopUntil ([&]
                                                                { return f.opener.result == 0; },
                                                                hangGuardMs);
          },
          0 },
    };

    MenuPointerPollStop stop;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        MenuFixture fixture;
        ASSERT_TRUE (fixture.openAndRest (stop));
        ASSERT_TRUE (fixture.opener.askedWhenOpened) << "an open menu no longer asks for the pointer";

        ASSERT_TRUE (c.act (fixture));
        EXPECT_TRUE (fixture.closedWith (c.chosen)) << "result " << fixture.opener.result;
    }
}

// Outside the program's windows the window system reports no moves, so the menu asks
// for the pointer there as the framework has it; back over a window, it rests again.
TEST (MenuPointerPolls, AMenuAsksWhileThePointerIsOutsideTheProgram)
{
    MenuPointerPollStop stop;
    MenuFixture fixture;
    ASSERT_TRUE (fixture.openAndRest (stop));

    ASSERT_TRUE (x11::movePointer (MenuFixture::item (0, 0)));
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return fixture.opener.look.isLit ("First") && ! stop.isWaitingForRest() && ! MenuPointerPollStop::isMenuAskingForThePointer(); },
                                      hangGuardMs));

    // Straight from the menu to a point no window of the program covers.
    ASSERT_TRUE (x11::movePointer ({ 1900, 1060 }));
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse() == nullptr && ! stop.isWaitingForRest(); },
                                      hangGuardMs));
    EXPECT_TRUE (MenuPointerPollStop::isMenuAskingForThePointer());

    ASSERT_TRUE (x11::movePointer (MenuFixture::item (0, 1)));
    EXPECT_TRUE (runMessageLoopUntil ([&]
                                      { return fixture.opener.look.isLit ("Second") && ! stop.isWaitingForRest() && ! MenuPointerPollStop::isMenuAskingForThePointer(); },
                                      hangGuardMs));
    EXPECT_EQ (fixture.opener.result, -1);
}

// Where nothing holds the keyboard focus, the program's loss of the front reaches no
// focus listener: the menu goes on asking, and so still ends when another program's
// window takes the focus.
TEST (MenuPointerPolls, WithNoComponentHoldingTheKeysAMenuAsksAndEndsOnFocusLoss)
{
    MenuPointerPollStop stop;
    MenuFixture fixture;
    ASSERT_TRUE (x11::focusWindow (fixture.window));
    ASSERT_TRUE (x11::click (fixture.opener.getScreenBounds().getCentre()));
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return MenuFixture::menus().size() == 1; },
                                      hangGuardMs));
    // The click gave the window the keys.
    juce::Component::unfocusAllComponents();
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return ! stop.isWaitingForRest(); },
                                      hangGuardMs));
    ASSERT_EQ (juce::Component::getCurrentlyFocusedComponent(), nullptr);
    EXPECT_TRUE (MenuPointerPollStop::isMenuAskingForThePointer());

    x11::ScopedCover cover (juce::Rectangle<int> (900, 700, 100, 100), juce::Colours::red);
    ASSERT_TRUE (cover.takeFocus());
    EXPECT_TRUE (fixture.closedWith (0));
}
