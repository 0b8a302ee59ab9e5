/*
 * Adapts GenericImageList in three ways: a horizontally scrolling strip that opens as a band at
 * the bottom of the main component, a list with a colour chip above its items, and a list whose
 * tiles toggle. The strip builds its own scroller and tiles, while the other two let the base
 * class build and then add or remove a control. All three share the base's scroller, tiles and
 * pop-up, and pass button clicks they do not handle themselves to the base class. buildImageList
 * has to run before a pop-up can open, and repeated calls must not build the parts twice.
 */
#include "SxImageListVariants.h"

#include "framework_changes/NamedImageCache.h"
#include "framework_changes/RelativeLayout.h"
#include "widgets/ImageListParts.h"
#include "widgets/InterfaceImages.h"
#include "widgets/SxCheckbox.h"
#include "widgets/SxColorPicker.h"
#include "widgets/SxImageComponents.h"
#include "widgets/SxPanelComponent.h"
#include "widgets/SxScroller.h"
#include "widgets/ToolkitHost.h"

#include <memory>

using corvane::setBoundsFromExpression;

namespace
{
juce::Image catalogueImage (const char* name, int width, int height)
{
    return corvane::getInterfaceImageOrStandIn (name, width, height, juce::Colour (0x40000000));
}
} // namespace

// The name is ignored, the two integers count as flags with any non-zero value meaning true, and
// the list layout is fixed to the whole parent.
SxHorizontalMobileImageList::SxHorizontalMobileImageList (const juce::String&, juce::uint32 inFullWindow, juce::uint32 inPanel)
    : GenericImageList (inFullWindow != 0, inPanel != 0, "0, 0, left + parent.width, top + parent.height", false)
{
}

// Gives a null image for an index outside the table, so asking for item 0 of an empty list is
// harmless.
juce::Image SxHorizontalMobileImageList::itemImage (int index) const
{
    // Only pictures in memory; an empty table shows nothing.
    if (index < 0 || index >= itemCount || memoryImages == nullptr || memoryImageSizes == nullptr)
        return {};

    return corvane::NamedImageCache::getInstance().getFromMemory (memoryImages[index], memoryImageSizes[index]);
}

void SxHorizontalMobileImageList::showOnMainButton (int index)
{
    if (mainButton == nullptr)
        return;

    const auto image = itemImage (index);
    // One picture serves the normal, hover and pressed states and differs in opacity alone. The
    // flags keep the button at its laid-out size and stretch the picture to it without keeping its
    // proportions.
    mainButton->setImages (false, true, false, image, 0.8f, {}, image, 0.9f, {}, image, 1.0f, {});
}

void SxHorizontalMobileImageList::buildImageList (bool)
{
    // The parts are built once. A later call skips to the end, where the band is taken off the
    // screen again.
    if (scroller == nullptr && tiles.empty())
    {
        // The list's own area lets clicks through while its children still receive them.
        setInterceptsMouseClicks (false, true);
        scroller = new SxScroller ("ImageListScroller");
        scroller->addMouseListener (this, true);
        scroller->setComponentID ("scrollerComponent");
        scroller->setInterceptsMouseClicks (true, true);

        if (! popUp)
        {
            addAndMakeVisible (scroller);
            setBoundsFromExpression (*scroller, "0,0, parent.width, parent.height");
            rows = 1;
        }
        else
        {
            // The shadow and border are added after the button and so lie over it. They refuse
            // mouse clicks, otherwise they would keep them from the button beneath.
            if (mainButton == nullptr)
            {
                mainButton = new juce::ImageButton ("ImageButtonClosed");
                showOnMainButton (0);
                mainButton->addListener (this);
                addAndMakeVisible (mainButton);
                setBoundsFromExpression (*mainButton, "2, 2, left + parent.width - 4, top + parent.height - 4");

                auto* shadow = new juce::ImageComponent();
                shadow->setImage (catalogueImage ("shadow-image-list", 110, 110), juce::RectanglePlacement::stretchToFit);
                shadow->setInterceptsMouseClicks (false, false);
                addAndMakeVisible (shadow);
                setBoundsFromExpression (*shadow, "2, 2, left + parent.width - 4, top + parent.height - 4");

                auto* border = new juce::ImageComponent ("TempImageComp");
                border->setImage (catalogueImage ("ImageListBorder", 108, 108), juce::RectanglePlacement::stretchToFit);
                border->setInterceptsMouseClicks (false, false);
                addAndMakeVisible (border);
                setBoundsFromExpression (*border, "0, 0, left + parent.width, top + parent.height");
            }

            // Children of an earlier pop-up are deleted first, because replacing the component
            // that holds them would not delete them.
            if (slideComponent != nullptr)
                slideComponent->deleteAllChildren();

            juce::Component* frameHolder = nullptr;

            if (! inCallOut)
            {
                auto container = std::make_unique<ImageListModalContainer> ("slideComponent");
                container->imageList = this;
                slideComponent = std::move (container);

                if (auto* parent = fullWindow ? corvane::getMainComponent() : corvane::getPanelParentOrMainComponent())
                    parent->addAndMakeVisible (*slideComponent);

                slideComponent->toFront (false);
                // Parks the band 1 px beyond the right edge of its parent. Its height of 120 also
                // decides the size of the tiles further down.
                setBoundsFromExpression (*slideComponent, "parent.width + 1, 0, left + parent.width, top+120");
                frameHolder = slideComponent.get();
            }
            else
            {
                callOutPanel = std::make_unique<SxPanelComponent> (false, false);
                setBoundsFromExpression (*callOutPanel, panelLayout);
                callOutPanel->setTitle ({});
                callOutPanel->buildPanel();
                callOutPanel->addAndMakeVisible (scroller);
                setBoundsFromExpression (*scroller, "0, 27, left + parent.width, top + parent.height");

                // The call-out gets the frame when notifyCancel is set; otherwise the scroller
                // keeps the bounds it was just given.
                if (notifyCancel)
                    frameHolder = callOutPanel.get();
            }

            if (frameHolder != nullptr)
            {
                corvane::PopupFrameStyle frame;
                frame.centreInset = false;
                frame.centreFill = "3, 27, left+parent.width - 6, top + parent.height - 5";
                frame.opaqueInsets = true;
                frame.opaqueBottomInset = true;
                frame.titleBounds = "0, 3, left + parent.width-5, top + 23";
                corvane::buildPopupFrame (*frameHolder, frame, title);
                // In the band this gives the scroller its parent, after the frame and therefore
                // above it. In the call-out the scroller already has its parent, and what changes
                // is its bounds.
                frameHolder->addAndMakeVisible (scroller);
                setBoundsFromExpression (*scroller, "3, 27, left+parent.width - 6, top + parent.height - 27 - 5");
            }
        }

        // The tiles: rows of equal squares from left to right, as many columns as
        // it takes for every item to fit the rows.
        if (rows == 0)
            rows = 1;

        // Tile size follows from the scroller's height, so the scroller must have its bounds by
        // now. A band of 120 leaves the scroller 120 - 27 - 5 = 88, which makes tiles of 68.
        tileSize = scroller->getHeight() - 20;
        // Division rounded up: 7 items in 2 rows need (7 + 1) / 2 = 4 columns. With tiles of 68
        // and a spacing of 6 the content is then 4 * 74 + 6 = 302 wide.
        const int columnsUsed = (itemCount + rows - 1) / rows;
        const int innerWidth = columnsUsed * (tileSize + spacing) + spacing;

        auto* inner = new SxDeleteChildrenComponent ("insideComponent");
        // A provisional, generous height, replaced after the loop once the number of rows used is
        // known.
        inner->setSize (innerWidth, juce::jmax (1, itemCount * tileSize * 2));
        inner->setVisible (true);

        const auto shadowImage = catalogueImage ("shadow-preset", 88, 88);
        // The extra 8 px leave 4 on each side of an inset picture for the shadow. Tiles still
        // advance by tileSize plus spacing, so with a spacing below 8 neighbouring frames overlap.
        const int frameSide = tileSize + 8;
        int x = spacing, y = 5;

        for (int i = 0; i < itemCount; ++i)
        {
            const auto image = itemImage (i);

            // Shadow, picture and badge are flattened into one picture of the tile.
            juce::Component thumb ("ThumbContainer");
            thumb.setBounds (x, y, frameSide, frameSide);
            thumb.setBufferedToImage (true);

            juce::ImageComponent shadow;
            shadow.setImage (shadowImage, juce::RectanglePlacement::fillDestination);
            shadow.setBounds (thumb.getLocalBounds());
            shadow.setInterceptsMouseClicks (false, false);
            thumb.addAndMakeVisible (shadow);

            SxCaptionedImageButton picture { juce::String (i) };
            picture.setImages (true, true, true, image, 1.0f, {}, image, 0.7f, {}, image, 0.7f, {});
            // Bounds come after setImages, whose first flag resizes the button to its picture and
            // would undo them. The same order is kept for the tile below.
            picture.setBounds (insetTiles ? 4 : 0, insetTiles ? 4 : 0, tileSize, tileSize);
            thumb.addAndMakeVisible (picture);

            if (showNumbers)
                addNumberBadge (picture, i);

            // Taken at twice the size, so a frame of 76 gives a picture of 152 px that stays sharp
            // on high-density screens. The components it is made from live on the stack and end
            // with this pass of the loop.
            const auto flattened = thumb.createComponentSnapshot (thumb.getLocalBounds(), true, 2.0f);

            auto* tile = new juce::ImageButton (juce::String (i));
            tile->setImages (true, true, true, flattened, 1.0f, {}, flattened, 0.7f, {}, flattened, 0.7f, {});
            tile->setBounds (x, y, frameSide, frameSide);
            tile->addListener (this);
            // Tiles are stored in item order, so a tile's position in the vector is its item's
            // index.
            tiles.push_back (tile);
            inner->addAndMakeVisible (tile);

            if (i == 0)
                addSelectionBorder (*inner, x, y);

            x += spacing + tileSize;

            // Wraps when another tile would not fit. With a width of 302 and tiles of 68, x takes
            // the values 6, 80, 154 and 228; at 302 the next tile would pass the edge and a new
            // row starts.
            if (x + tileSize > innerWidth)
            {
                x = spacing;
                y += spacing + tileSize;
            }
        }

        // A last row that is not full still counts.
        const int innerHeight = x == spacing ? y : y + spacing + tileSize;
        // With the numbers above, 7 items end inside the second row at y = 79, giving a height of
        // 79 + 74 = 153. Eight items have already wrapped to y = 153 and give the same.
        inner->setSize (innerWidth, juce::jmax (1, innerHeight));

        scroller->setScrollBarsShown (false, true);
        // The height is fixed from now on; the sides keep following the parent.
        const int scrollerHeight = (tileSize + spacing) * rows + 30;
        // Keeps the first three parts of the layout and replaces the bottom edge. With tiles of
        // 68, a spacing of 6 and one row it becomes "top + 104". A layout that does not split into
        // four parts gets a plain size instead.
        const auto sides = juce::StringArray::fromTokens (corvane::getBoundsExpression (*scroller), ",", {});

        if (sides.size() == 4)
            setBoundsFromExpression (*scroller, sides[0] + "," + sides[1] + "," + sides[2] + ", top + " + juce::String (scrollerHeight));
        else
            scroller->setSize (scroller->getWidth(), scrollerHeight);
        scroller->horizontal = true;
        scroller->setScrollBarThickness (10);
        // The scroller takes ownership of the content and deletes it.
        scroller->setViewedComponent (inner, true);
        // Lets the scroller hear mouse events that start on a tile, so a drag there can reach it
        // too.
        inner->addMouseListener (scroller, true);
        // Remembers the starting position, which buttonClicked restores before it shows the band.
        savedViewX = scroller->getViewPositionX();
        savedViewY = scroller->getViewPositionY();
    }

    if (slideComponent != nullptr)
    {
        // Without its positioner the band keeps its present size and no longer follows the parent;
        // buttonClicked reads that height when it places the band.
        slideComponent->setPositioner (nullptr);
        slideComponent->toFront (false);

        if (auto* main = corvane::getMainComponent())
            main->removeChildComponent (slideComponent.get());
    }
}

// Closes the band at once, without animation: it leaves the modal state first and then the main
// component. The band itself is kept for the next opening.
void SxHorizontalMobileImageList::slideOut()
{
    if (slideComponent == nullptr)
        return;

    corvane::exitModal (slideComponent.get());

    if (auto* main = corvane::getMainComponent())
        main->removeChildComponent (slideComponent.get());

    isOpen = false;
}

void SxHorizontalMobileImageList::buttonClicked (juce::Button* button)
{
    // In a panel of its own the strip opens in the chooser's call-out.
    if (button->getName() == "ImageButtonClosed" && ! inCallOut)
    {
        auto* main = corvane::getMainComponent();

        // A click is ignored when there is no band to show, no main component to hold it, or the
        // band is still moving.
        if (slideComponent == nullptr || main == nullptr || animator.isAnimating (slideComponent.get()))
            return;

        if (scroller != nullptr)
            scroller->setViewPosition (savedViewX, savedViewY);

        main->addAndMakeVisible (*slideComponent);
        const int height = slideComponent->getHeight();
        // Places the band across the full width, 10 px above the bottom: in a main component 600
        // high, a band of 120 starts at 470. The numbers are written into the layout, so it is
        // worked out afresh at each opening.
        setBoundsFromExpression (*slideComponent, juce::String::formatted ("0, %d, left + %d, top + %d", main->getHeight() - height - 10, main->getWidth(), height));
        corvane::enterModal (slideComponent.get(), 0);
        isOpen = true;
        return;
    }

    // Cancel and the tiles as in every chooser; its slideOut closes the band.
    GenericImageList::buttonClicked (button);
}

//==============================================================================
SxColorPickerImageList::SxColorPickerImageList (const juce::String&, const juce::String& caption, juce::uint32* binding, bool inFullWindow, bool inPanel, const juce::String& bounds)
    : GenericImageList (inFullWindow, inPanel, bounds, false), colourBinding (binding), colorCaption (caption)
{
}

void SxColorPickerImageList::closeList()
{
    slideOut();
    // Timer 102 first fires 350 ms after the slide-out begins and, like any JUCE MultiTimer,
    // repeats until it is stopped.
    startTimer (102, 350);
}

void SxColorPickerImageList::buildImageList (bool withoutThumbnails)
{
    GenericImageList::buildImageList (withoutThumbnails);

    // A chip that already exists means the list was built before, and adding a second one would
    // put two in the same pop-up. Without a scroller there is nothing to lay out.
    if (colorPicker != nullptr || scroller == nullptr)
        return;

    juce::Component* chipHolder = inCallOut ? static_cast<juce::Component*> (callOutPanel.get()) : slideComponent.get();

    if (chipHolder == nullptr)
        return;

    // Drops the layout set by the base class before the scroller is moved down to make room for
    // the chip.
    scroller->setPositioner (nullptr);
    // The picker gets the 32-bit colour as bytes in memory, so their order is that of the
    // platform.
    colorPicker = new SxLabelColorPicker ("colorPicker", colorCaption, reinterpret_cast<juce::uint8*> (colourBinding), false, false);
    chipHolder->addAndMakeVisible (colorPicker);

    if (! inCallOut)
    {
        // The chip takes 35 to 70 and the list starts right below it. The last term has no "top +"
        // and is the bottom edge itself: in a holder 400 high the list runs from 70 to 329.
        setBoundsFromExpression (*scroller, fullWindow ? "2, 70, left + parent.width - 0, parent.height - 71" : "2, 70, left + parent.width - 52, parent.height - 71");
        setBoundsFromExpression (*colorPicker, fullWindow ? "10, 35, left + parent.width-25, top + 35" : "10, 35, left + parent.width-25 - 50, top + 35");
    }
    else
    {
        setBoundsFromExpression (*scroller, "0, 62, left + parent.width, top + parent.height - 76");
        setBoundsFromExpression (*colorPicker, "10, 35, left + parent.width-25, top + 35");

        // Registers for the call-out's dismissal, which controlChanged answers with an
        // asynchronous update.
        if (callOutBox != nullptr)
            callOutBox->dismissListener = this;
    }

    colorPicker->update();
}

// Clearing the pointer also reopens the guard in buildImageList, so the next list gets a new chip.
void SxColorPickerImageList::removeImageList()
{
    // The pop-up owns the chip and deletes it.
    colorPicker = nullptr;
    GenericImageList::removeImageList();
}

void SxColorPickerImageList::buttonClicked (juce::Button* button)
{
    // A copy, so the test after the base call does not depend on the button still existing.
    const auto name = button->getName();

    // The bound colour may have changed since the chip was built, so the chip is refreshed before
    // the list opens.
    if (name == "ImageButtonClosed" && colorPicker != nullptr)
        colorPicker->update();

    GenericImageList::buttonClicked (button);

    // Cancelling reports the choice as it stands.
    if (name == "ImageListCancel")
        triggerAsyncUpdate();
}

void SxColorPickerImageList::controlChanged (juce::Component* source)
{
    // The null test matters: without a call-out callOutBox is null as well, and a null source
    // would pass for it.
    if (source != nullptr && source == callOutBox.get())
        triggerAsyncUpdate();
    else
        GenericImageList::controlChanged (source);
}

//==============================================================================
MultiSelectionImageList::MultiSelectionImageList (const juce::String&, bool inFullWindow, bool inPanel, const juce::String& bounds)
    : GenericImageList (inFullWindow, inPanel, bounds, false)
{
}

void MultiSelectionImageList::buildImageList (bool)
{
    GenericImageList::buildImageList (false);

    // Clicking a tile here toggles it and closes nothing, so the auto-close box is taken out. The
    // pointer is cleared because it belongs to the base class, which may test it later.
    if (autoCloseCheckbox != nullptr)
    {
        if (auto* parent = autoCloseCheckbox->getParentComponent())
            parent->removeChildComponent (autoCloseCheckbox);

        delete autoCloseCheckbox;
        autoCloseCheckbox = nullptr;
    }
}

// Handles clicks on tiles itself and returns before the base class sees them, so the list stays
// open for further choices. Other buttons go on to the base class.
void MultiSelectionImageList::buttonClicked (juce::Button* button)
{
    for (size_t i = 0; i < tiles.size(); ++i)
    {
        if (tiles[i] != button)
            continue;

        // Items beyond the end of the names go by their index: with 3 names, the tile at index 5
        // is selected as "5".
        const auto& name = i < names.size() ? names[i] : juce::String (int (i));

        // A second click takes the item out again, and new ones are added at the end, so the list
        // keeps the order of clicking: A, C, then A again leaves C.
        if (selectedNames.contains (name))
            selectedNames.removeString (name);
        else
            selectedNames.add (name);

        return;
    }

    GenericImageList::buttonClicked (button);
}
