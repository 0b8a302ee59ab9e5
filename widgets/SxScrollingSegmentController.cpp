/*
 * Builds a row of segment buttons from the collected titles and keeps the highlight, the scroll
 * position and the two arrows in step. buildSegments makes a container holding the scroller, the
 * background strips and the arrows; the buttons sit in the content that the scroller moves.
 * Titles, segmentWidth and the component's height must be set before it runs. Clicks arrive in
 * buttonClicked, arrow clicks go on to the scroller, and its moves come back through
 * scrollerMoved, which shows or hides the arrows.
 */
#include "SxScrollingSegmentController.h"

#include "framework_changes/RelativeLayout.h"
#include "widgets/InterfaceImages.h"
#include "widgets/SxComponent.h"

using corvane::setBoundsFromExpression;

namespace
{
juce::Image imageOrPlain (const juce::String& name, juce::Colour fallback)
{
    auto image = corvane::getInterfaceImage (name);

    if (image.isNull())
    {
        // The tile is made without clearing, so the clear below must fill all of it. Its size
        // doesn't matter, as the strips are stretched to fit.
        image = juce::Image (juce::Image::ARGB, 4, 4, false);
        image.clear (image.getBounds(), fallback);
    }

    return image;
}

// An image button that draws a plain arrow while its artwork is missing.
class ArrowButton : public juce::ImageButton
{
public:
    ArrowButton (const juce::String& name, bool pointsLeft) : juce::ImageButton (name), left (pointsLeft) {}

    void paintButton (juce::Graphics& g, bool over, bool down) override
    {
        if (getNormalImage().isValid())
        {
            juce::ImageButton::paintButton (g, over, down);
            return;
        }

        auto area = getLocalBounds().toFloat().withSizeKeepingCentre (8.0f, 12.0f);
        juce::Path arrow;
        if (left)
            arrow.addTriangle (area.getRight(), area.getY(), area.getRight(), area.getBottom(), area.getX(), area.getCentreY());
        else
            arrow.addTriangle (area.getX(), area.getY(), area.getX(), area.getBottom(), area.getRight(), area.getCentreY());
        g.setColour (juce::Colours::white.withAlpha (down ? 1.0f : (over ? 0.9f : 0.7f)));
        g.fillPath (arrow);
    }

private:
    bool left;
};
} // namespace

SxScrollingSegmentController::SxScrollingSegmentController (bool isCentred) : centred (isCentred) {}

SxScrollingSegmentController::~SxScrollingSegmentController()
{
    deleteAllChildren();
}

void SxScrollingSegmentController::addSegment (const juce::String& title) { titles.add (title); }

void SxScrollingSegmentController::clearSegments()
{
    // The old buttons stay on screen until the next buildSegments; until then setSelectedSegment
    // accepts no index.
    buttons.clear();
    titles.clear();
}

void SxScrollingSegmentController::buildSegments()
{
    const int height = getHeight();
    // The height goes into the expressions and bounds below as a number, so a later change of
    // height needs another buildSegments.
    const juce::String h (height);

    if (container != nullptr)
    {
        removeChildComponent (container);
        delete container;
        container = nullptr;
        // The remaining pointers lead into the container's tree, so they are cleared with it.
        scroller = nullptr;
        content = nullptr;
        leftArrow = rightArrow = nullptr;
        buttons.clear();
        selectedButton = nullptr;
    }

    container = new SxComponent ({});
    addAndMakeVisible (container);
    setBoundsFromExpression (*container, "0, 0, left + parent.width, top + parent.height");

    scroller = new SxScroller ("SxScrollingSegementControllerScroller");
    container->addAndMakeVisible (scroller);
    scroller->addMouseListener (this, true);
    scroller->setComponentID ("PresetScrollerComponent");
    scroller->setInterceptsMouseClicks (true, true);
    // These margins are provisional: resized, called at the end, sets new ones and takes over just
    // the height.
    setBoundsFromExpression (*scroller, "40, 0, left + parent.width-80, top + parent.height");
    scroller->setScrollBarsShown (false, true);
    scroller->horizontal = true;
    scroller->callback = this;
    // The strips are added after the scroller and would otherwise cover it.
    scroller->setAlwaysOnTop (true);
    // JUCE reads 0 as the look's default thickness, which is 0 as well, so the bar takes no room.
    scroller->setScrollBarThickness (0);

    // The viewport moves its content when it scrolls; a layout expression would
    // pin the row in place (and, centred, fight the viewport's own clamping), so
    // the row is sized once. A narrow row is centred by placing the scroller
    // itself (see resized).
    content = new juce::Component();
    scroller->setViewedComponent (content, true);
    content->setBounds (0, 0, segmentWidth * titles.size(), height);
    content->addMouseListener (scroller, true);
    content->setVisible (true);

    struct Strip
    {
        const char* image;
        juce::String expression;
        juce::uint32 fallback;
    };

    const Strip strips[] = { { "ui_butn-bar_shadowtop", "1, 0, left + parent.width - 2, top + 2", 0x30000000 },
                             { "ui_butn-bar_shadowbottom", "1, 0 + " + h + ", left + parent.width - 2, top + 2", 0x30000000 },
                             { "ui_butn-bar_preset", "1, 0, left + parent.width - 2, top + " + h, 0xff2b2d2e } };

    for (auto& strip : strips)
    {
        auto* image = new juce::ImageComponent();
        image->setImage (imageOrPlain (strip.image, juce::Colour (strip.fallback)), juce::RectanglePlacement::stretchToFit);
        container->addAndMakeVisible (image);
        setBoundsFromExpression (*image, strip.expression);
    }

    const auto makeArrow = [&] (const juce::String& name, const juce::String& art, bool pointsLeft, const juce::String& expression)
    {
        auto* arrow = new ArrowButton (name, pointsLeft);
        arrow->setImages (false, true, true, corvane::getInterfaceImage (art), 1.0f, {}, corvane::getInterfaceImage (art + "-hover"), 1.0f, {}, corvane::getInterfaceImage (art + "-down"), 1.0f, {});
        container->addAndMakeVisible (arrow);
        setBoundsFromExpression (*arrow, expression);
        arrow->setVisible (false);
        arrow->addListener (this);
        return arrow;
    };

    leftArrow = makeArrow ("leftArrowButton", "tool_arrowL", true, "0, 0, left + 30, top + " + h);
    rightArrow = makeArrow ("rightArrowButton", "tool_arrowR", false, "parent.width-30, 0, left + 30, top + " + h);

    for (int i = 0; i < titles.size(); ++i)
    {
        SxSegmentButton* button;
        // The name carries the index, which buttonClicked reads back.
        const juce::String name (i);

        // A single title makes a left segment, as the first test wins; three titles give left,
        // centre, right.
        if (i == 0)
            button = new SxSegmentLeftButton (name);
        else if (i == titles.size() - 1)
            button = new SxSegmentRightButton (name);
        else
            button = new SxSegmentCenterButton (name);

        button->owner = this;
        content->addAndMakeVisible (button);
        button->setBounds (i * segmentWidth, 0, segmentWidth, height);
        button->addListener (this);
        button->toFront (false);
        buttons.add (button);

        auto* label = new juce::Label ("SxSegmentButtonsLabel", titles[i]);
        label->setFont (juce::Font (12.0f));
        label->setColour (juce::Label::textColourId, juce::Colour (250, 250, 250));
        label->setJustificationType (juce::Justification::centred);
        label->setInterceptsMouseClicks (false, false);
        button->addAndMakeVisible (label);
        label->setBounds (juce::Rectangle<int> (segmentWidth - 5, 23).withCentre (button->getLocalBounds().getCentre()));
    }

    // A controller sized before it is built gets no later resize to centre its row.
    resized();
    // With no titles this does nothing. The callback is not told of the initial selection.
    setSelectedSegment (0);
}

void SxScrollingSegmentController::setSelectedSegment (int index)
{
    if (! juce::isPositiveAndBelow (index, buttons.size()))
        return;

    auto* button = buttons.getUnchecked (index);

    if (button->selected)
        return;

    if (selectedButton != nullptr)
    {
        selectedButton->selected = false;
        selectedButton->repaint();
    }

    button->selected = true;
    button->repaint();
    selectedButton = button;
}

void SxScrollingSegmentController::scrollByOneSegment (int direction)
{
    const auto view = scroller->getViewPosition();
    // Counts from where the view is now: with 50-pixel segments, a click at 120 during an ease to
    // 150 aims for 170. At the end of the row the clamped target equals the view and nothing
    // moves.
    scroller->scrollToAnimated (view.x + direction * segmentWidth, view.y, false, true);
}

void SxScrollingSegmentController::buttonClicked (juce::Button* button)
{
    // This holds back the arrows as well as the segments.
    if (! acceptsClicks)
        return;

    // Arrows must be handled before the name is read as a number, since their names would give 0
    // and select the first segment.
    if (button == leftArrow || button == rightArrow)
    {
        scrollByOneSegment (button == leftArrow ? -1 : 1);
        return;
    }

    const int index = button->getName().getIntValue();
    setSelectedSegment (index);

    // Told after the selection has changed, and also when the clicked segment was selected
    // already.
    if (callback != nullptr)
        callback->segmentChanged (index, this);
}

void SxScrollingSegmentController::scrollerMoved (SxScroller*, const juce::Rectangle<int>& visibleArea)
{
    // The scroller gets its callback and content before the arrows are made, so moves can arrive
    // while these are still null.
    if (leftArrow == nullptr || rightArrow == nullptr || content == nullptr)
        return;

    rightArrow->setVisible (visibleArea.getX() + visibleArea.getWidth() < content->getWidth());
    leftArrow->setVisible (visibleArea.getX() != 0);
}

void SxScrollingSegmentController::resized()
{
    if (container == nullptr)
        return;

    const int contentWidth = content->getWidth();
    const juce::String scrollerHeight (scroller->getHeight());

    // The 60 pixels are the two 30-pixel arrow margins. In a control 300 wide, a row of 200 is
    // centred at x 50 without arrows, while one of 250 scrolls in a 240-pixel view.
    if (contentWidth < getWidth() - 60)
    {
        leftArrow->setVisible (false);
        rightArrow->setVisible (false);
        setBoundsFromExpression (*scroller, "(parent.width / 2) - (width / 2), 0, left + " + juce::String (contentWidth) + ", top + " + scrollerHeight);
    }
    else
    {
        // The view is read before the new bounds apply; if they change it, scrollerMoved sets the
        // arrows again.
        const auto view = scroller->getViewArea();
        rightArrow->setVisible (view.getX() + view.getWidth() < contentWidth);
        leftArrow->setVisible (view.getX() != 0);
        setBoundsFromExpression (*scroller, "30, 0, left + parent.width-60, top + " + scrollerHeight);
    }
}
