/*
 * Shows a set of pictures as clickable thumbnails and reports the chosen index through callback.
 * The pictures come from a content pack, a database or memory, and buildImageList lays them out
 * inline, in a panel that slides in from the right, or in a call-out. For the last two a main
 * button shows the current choice and opens the list. buttonClicked tells the main button, the
 * cancel button and the thumbnails apart by name, and one-shot timers finish each slide. After a
 * change of source or columns, removeImageList must run before rebuild, because a list that exists
 * is not built again.
 */
#include "GenericImageList.h"

#include "framework_changes/NamedImageCache.h"
#include "framework_changes/RelativeLayout.h"
#include "framework_changes/SettingsFile.h"
#include "image/SxContentPack.h"
#include "image/SxImageStore.h"
#include "widgets/ImageListParts.h"
#include "widgets/InterfaceImages.h"
#include "widgets/SxCallOutBox.h"
#include "widgets/SxCheckbox.h"
#include "widgets/SxImageComponents.h"
#include "widgets/SxPanelComponent.h"
#include "widgets/SxScroller.h"
#include "widgets/ToolkitHost.h"

using corvane::setBoundsFromExpression;

namespace
{
// Patterns may use fewer than five numbers, as the one for timer 100 does; the values left over
// are ignored.
juce::String format (const char* pattern, int a, int b, int c, int d, int e)
{
    return juce::String::formatted (pattern, a, b, c, d, e);
}

// The interface images of the list, with stand-ins of their size while the
// catalogue lacks them.
juce::Image listImage (const char* name)
{
    using corvane::StandIn;
    const juce::String n (name);

    if (n == "drag-image-here_smaller")
        return corvane::getInterfaceImageOrStandIn (n, 300, 300, juce::Colour (0xff3c3c3c), StandIn::rounded);
    if (n == "shadow-image-list")
        return corvane::getInterfaceImageOrStandIn (n, 110, 110, juce::Colour (0x40000000));
    if (n == "shadow-preset")
        return corvane::getInterfaceImageOrStandIn (n, 88, 88, juce::Colour (0x50000000));
    if (n == "ImageListBorder")
        return corvane::getInterfaceImageOrStandIn (n, 108, 108, juce::Colour (0xff4ebfd0), StandIn::frame);
    if (n == "Thumbnail_Number-Circle")
        return corvane::getInterfaceImageOrStandIn (n, 52, 52, juce::Colour (0xb0202020), StandIn::rounded);
    if (n == "bar_top-shadow")
        return corvane::getInterfaceImageOrStandIn (n, 8, 12, juce::Colour (0x30000000));
    if (n.startsWith ("butn_iphone-dialog"))
        return corvane::getInterfaceImageOrStandIn (n, 184, 62, n.endsWith ("down") ? juce::Colour (0xff2a2a2a) : juce::Colour (0xff464646), StandIn::rounded);

    return corvane::getInterfaceImage (n);
}

} // namespace

GenericImageList::GenericImageList (bool inFullWindow, bool showInCallOut, const juce::String& layout, bool cancelNotifies)
    : SxComponent ("ImageListMainComponent"),
      fullWindow (inFullWindow),
      inCallOut (showInCallOut),
      notifyCancel (cancelNotifies),
      panelLayout (layout)
{
    // Without a layout of its own, the call-out panel fills its parent.
    if (inCallOut && panelLayout.isEmpty())
        panelLayout = "0, 0, left + parent.width, top + parent.height";
}

GenericImageList::~GenericImageList()
{
    // Timers and the pending update go first, so that none of them can call back into a list that
    // is half taken down.
    for (int id : { 100, 101, 102, 103 })
        stopTimer (id);

    cancelPendingUpdate();
    // Cancelling animations sends a change message, which changeListenerCallback would pass on as
    // a choice, so the listener is removed before that.
    animator.removeChangeListener (this);
    animator.cancelAllAnimations (false);

    if (callOutBox != nullptr)
    {
        // The box must not report its dismissal to this object any more. It is also destroyed
        // before callOutPanel, which it was built around.
        callOutBox->dismissListener = nullptr;
        corvane::exitModal (callOutBox.get());
        callOutBox.reset();
    }

    if (slideComponent != nullptr && slideComponent->isCurrentlyModal (false))
        corvane::exitModal (slideComponent.get());

    slideComponent.reset();
    callOutPanel.reset();
    deleteAllChildren();
}

//==============================================================================
void GenericImageList::clickMainButton()
{
    if (mainButton != nullptr)
        buttonClicked (mainButton);
}

void GenericImageList::rebuild() { buildImageList (false); }

// Reads the item names and the count but leaves the components alone; callers rebuild afterwards.
// An empty database name means that the items come from the pack itself.
void GenericImageList::setSource (const juce::String& pack, const juce::String& database)
{
    packName = pack;
    databaseName = database;
    names.clear();

    if (databaseName.isEmpty())
    {
        for (auto& name : SxContentPack::getItemNames (packName, false))
            names.push_back (name);

        itemCount = SxContentPack::getItemCount (packName);
    }
    else
    {
        for (auto& key : SxImageStore::getKeys (packName, databaseName))
            names.push_back (key);

        itemCount = (juce::int32) names.size();
    }
}

void GenericImageList::setPackSource (const juce::String& pack)
{
    // buildImageList takes a non-null size table as the sign of a memory source, so it is cleared
    // here.
    memoryImageSizes = nullptr;
    itemCount = 0;
    setSource (pack, {});
}

// Keeps the data and sizes pointers without copying the arrays, so both must outlive their use by
// this list. The names may be null. The pictures are read from memory as long as packName is
// empty.
void GenericImageList::setMemorySource (int count, const void* const* data, const char* const* itemNames, const int* sizes)
{
    names.clear();

    for (int i = 0; i < count && itemNames != nullptr; ++i)
        names.push_back (juce::String (juce::CharPointer_UTF8 (itemNames[i])));

    itemCount = count;
    memoryImages = data;
    memoryImageSizes = sizes;
}

void GenericImageList::reloadSource()
{
    // Runs before setSource replaces the names, because the cache keys of the old thumbnails are
    // made from them.
    if (packName.isNotEmpty())
        for (auto& name : names)
            corvane::NamedImageCache::getInstance().removeFromCacheByName (packName + name);

    removeImageList();
    setSource (packName, databaseName);
    rebuild();
}

void GenericImageList::setColumnsAndRebuild (int newColumns)
{
    columns = newColumns;
    // Without this, buildImageList would find the old scroller and return at once, leaving the old
    // column layout.
    removeImageList();
    rebuild();
}

//==============================================================================
juce::Image GenericImageList::loadPanelImage (int index)
{
    if (packName.isEmpty())
    {
        // The index is not checked in this branch, so callers must keep it within the count given
        // to setMemorySource.
        if (memoryImages != nullptr && memoryImageSizes != nullptr)
            return corvane::NamedImageCache::getInstance().getFromMemory (memoryImages[index], memoryImageSizes[index]);

        return {};
    }

    if (index < 0 || index >= (int) names.size())
        return {};

    auto& cache = corvane::NamedImageCache::getInstance();
    // The pack name is part of the key, so items of the same name in two packs have separate
    // thumbnails in the cache.
    const auto key = packName + names[(size_t) index];
    auto image = cache.getFromName (key);

    if (image.isNull())
    {
        image = databaseName.isEmpty() ? SxContentPack::loadImage (packName, names[(size_t) index])
                                       : SxImageStore::loadImage (names[(size_t) index], packName, databaseName);
        cache.addImageToCache (image, key);
    }

    return image;
}

// Works like loadPanelImage but caches under the bare item name, so the main button's picture has
// its own cache entry. With a memory source the two share one path.
juce::Image GenericImageList::loadMainButtonImage (int index)
{
    if (packName.isEmpty())
        return loadPanelImage (index);

    if (index < 0 || index >= (int) names.size())
        return {};

    auto& cache = corvane::NamedImageCache::getInstance();
    const auto& name = names[(size_t) index];
    auto image = cache.getFromName (name);

    if (image.isNull())
    {
        image = databaseName.isEmpty() ? SxContentPack::loadImage (packName, name)
                                       : SxImageStore::loadImage (name, packName, databaseName);
        cache.addImageToCache (image, name);
    }

    return image;
}

void GenericImageList::setMainButtonImage (const juce::Image& image)
{
    // One picture serves all three states and differs in opacity: 1.0 at rest, 0.9 under the mouse
    // and 0.8 when pressed. It is stretched to the button without keeping its proportions.
    if (mainButton != nullptr)
        mainButton->setImages (false, true, false, image, 1.0f, {}, image, 0.9f, {}, image, 0.8f, {});
}

// Puts the item's number, counted from 1, on a circle 30% as wide as the tile: a tile of 100 gets
// a circle of 30 and a label 34 wide. Neither takes mouse clicks, so the tile below still receives
// them.
void GenericImageList::addNumberBadge (juce::Component& tile, int index)
{
    const int circleSize = (int) ((float) tileSize * 0.3f);
    auto* circle = new juce::ImageComponent();
    circle->setImage (listImage ("Thumbnail_Number-Circle"), juce::RectanglePlacement::stretchToFit);
    circle->setSize (circleSize, circleSize);
    circle->setInterceptsMouseClicks (false, false);
    tile.addAndMakeVisible (circle);
    // Centres within the parent, so the circle has to be added to the tile first.
    circle->setCentreRelative (0.5f, 0.5f);

    auto* number = new juce::Label ("numberLabel", juce::String (index + 1));
    number->setFont (juce::Font (9.0f));
    number->setColour (juce::Label::textColourId, juce::Colour (250, 250, 250));
    number->setSize ((int) ((float) tileSize * 0.3f + 4.0f), circleSize);
    number->setMinimumHorizontalScale (0.65f);
    number->setJustificationType (juce::Justification::centred);
    number->setInterceptsMouseClicks (false, false);
    tile.addAndMakeVisible (number);
    number->setCentreRelative (0.5f, 0.5f);
}

void GenericImageList::addSelectionBorder (juce::Component& area, int x, int y)
{
    // Created even when it is not to be shown, so placeSelectionAt can move it in either case. It
    // reaches 3 pixels beyond the tile on each side.
    selectionBorder = new juce::ImageComponent();
    selectionBorder->setImage (listImage ("ImageListBorder"), juce::RectanglePlacement::stretchToFit);
    selectionBorder->setBounds (x - 3, y - 3, tileSize + 6, tileSize + 6);
    selectionBorder->setInterceptsMouseClicks (false, false);

    if (showSelectionBorder)
        area.addAndMakeVisible (selectionBorder);
    else
        area.addChildComponent (selectionBorder);
}

void GenericImageList::showOnMainButton (int index)
{
    // An inline list has no main button, and an index outside the items leaves the present picture
    // in place.
    if (mainButton != nullptr && index >= 0 && index < itemCount)
        setMainButtonImage (loadMainButtonImage (index));
}

//==============================================================================
void GenericImageList::buildImageList (bool withoutThumbnails)
{
    // Builds the components once; a second call does nothing until removeImageList has cleared the
    // scroller and the tiles.
    if (scroller != nullptr || ! tiles.empty())
        return;

    // The sliding panel is 50 pixels wider than what is seen of it when open. The extra strip lies
    // beyond the right edge, and the opening curve uncovers part of it when it swings past its
    // target.
    const int offset = fullWindow ? 0 : 50;

    // The list itself lets clicks through, while its children still receive them.
    setInterceptsMouseClicks (false, true);
    scroller = new SxScroller ("ImageListScroller");
    scroller->setComponentID ("scrollerComponent");
    scroller->addMouseListener (this, true);
    scroller->setInterceptsMouseClicks (true, true);

    // The component that carries the cancel button and the auto-close box. If it stays null, both
    // are created as hidden children of this list.
    juce::Component* cancelHolder = nullptr;

    if (popUp)
    {
        // A memory source starts with its first picture, other sources with a placeholder. The
        // selectIndex call at the end replaces it when the selected index is valid.
        juce::Image mainImage = memoryImageSizes != nullptr ? loadMainButtonImage (0) : listImage ("drag-image-here_smaller");

        // removeImageList keeps the main button, so a rebuild finds it here and renews just the
        // list behind it.
        if (mainButton == nullptr)
        {
            mainButton = new juce::ImageButton ("ImageButtonClosed");
            setMainButtonImage (mainImage);
            mainButton->addListener (this);

            auto* shadow = new juce::ImageComponent();
            shadow->setImage (listImage ("shadow-image-list"), juce::RectanglePlacement::stretchToFit);
            shadow->setInterceptsMouseClicks (false, false);
            addAndMakeVisible (shadow);
            setBoundsFromExpression (*shadow, "2, 2, left + parent.width - 2, top + parent.height - 2");

            auto* border = new WhiteTurquoiseBorderComponent ("TempImageComp");
            border->setInterceptsMouseClicks (false, false);
            addAndMakeVisible (border);
            setBoundsFromExpression (*border, "0, 0, left + parent.width, top + parent.height");

            addAndMakeVisible (mainButton);
            setBoundsFromExpression (*mainButton, "2, 2, left + parent.width - 4, top + parent.height - 4");
        }

        if (slideComponent != nullptr)
            slideComponent->deleteAllChildren();

        if (inCallOut)
        {
            // In a call-out the cancel button closes the list instead of telling cancelListener.
            notifyCancel = false;
            callOutPanel = std::make_unique<SxPanelComponent> (false, false);
            setBoundsFromExpression (*callOutPanel, panelLayout);
            callOutPanel->setTitle (title);
            callOutPanel->buildPanel();
            callOutPanel->addAndMakeVisible (scroller);
            setBoundsFromExpression (*scroller, "0, 27, left + parent.width, top + parent.height - 41");
        }
        else
        {
            if (fullWindow)
            {
                slideComponent = std::make_unique<SxDeleteChildrenComponent> ("slideComponent");
            }
            else
            {
                auto container = std::make_unique<ImageListModalContainer> ("slideComponent");
                container->imageList = this;
                slideComponent = std::move (container);
            }

            // The panel needs a parent while it is laid out, because its expressions refer to the
            // parent's size. It is taken out again at the end of this method and stays out until
            // the main button is clicked.
            if (auto* parent = fullWindow ? corvane::getMainComponent() : corvane::getPanelParentOrMainComponent())
                parent->addAndMakeVisible (*slideComponent);

            slideComponent->toFront (false);
            setBoundsFromExpression (*slideComponent, juce::String::formatted ("parent.width + 1, 0, left + parent.width + %d, top+parent.height", offset));

            const auto addBar = [&] (juce::uint32 argb, const char* bounds)
            {
                auto* bar = new SxColorComponent();
                bar->setName ("titleBar");
                bar->setColour (argb);
                slideComponent->addAndMakeVisible (bar);
                setBoundsFromExpression (*bar, juce::String::formatted (bounds, offset));
            };

            // The colours are bytes alpha, red, green, blue.
            const auto argbBytes = [] (juce::uint8 r, juce::uint8 g, juce::uint8 b)
            {
                const juce::uint8 bytes[4] = { 255, r, g, b };
                juce::uint32 value;
                std::memcpy (&value, bytes, 4);
                return value;
            };

            // Later bars lie above earlier ones: the first covers the body, then the 70-pixel
            // footer and the header are laid over it.
            addBar (argbBytes (34, 34, 34), "0, 29, left+parent.width + %d, top+parent.height");
            addBar (argbBytes (65, 65, 65), "0, parent.height - 70, left+parent.width + %d, top+parent.height");
            addBar (argbBytes (65, 65, 65), "0, 0, left+parent.width + %d, top+30");

            auto* shadow = new juce::ImageComponent();
            shadow->setImage (listImage ("bar_top-shadow"), juce::RectanglePlacement::stretchToFit);
            slideComponent->addAndMakeVisible (shadow);
            setBoundsFromExpression (*shadow, "0, 0, left + parent.width, top+8");

            slideComponent->addAndMakeVisible (scroller);

            auto* titleLabel = new juce::Label ("presetEffectTitleLabel", title);
            titleLabel->setColour (juce::Label::textColourId, juce::Colour (250, 250, 250));
            titleLabel->setFont (juce::Font (14.0f));
            titleLabel->setJustificationType (juce::Justification::centred);
            slideComponent->addAndMakeVisible (titleLabel);
            // The title is centred over the visible part, so the hidden 50 pixels are taken off
            // the width. The scroller below leaves them out too and ends just above the footer.
            setBoundsFromExpression (*titleLabel, juce::String::formatted ("0, 3, left + parent.width-%d-5, top + 23", offset));

            setBoundsFromExpression (*scroller, juce::String::formatted ("2, 35, left + parent.width - %d - 2, parent.height - 71", offset));
            cancelHolder = slideComponent.get();
        }
    }
    else
    {
        // An inline list gets a frame, a title and a visible cancel button if the owner wants to
        // hear about cancelling; otherwise the scroller fills the whole component.
        if (notifyCancel)
        {
            corvane::PopupFrameStyle frame;
            frame.overhang = offset;
            frame.centreFill = "4, 27, left+parent.width - 7, parent.height - 27 - 71";
            frame.opaqueInsets = true;
            corvane::buildPopupFrame (*this, frame, title);

            addAndMakeVisible (scroller);
            setBoundsFromExpression (*scroller, "0, 30, left + parent.width-2, parent.height - 73");
            cancelHolder = this;
        }
        else
        {
            addAndMakeVisible (scroller);
            setBoundsFromExpression (*scroller, "0, 0, left + parent.width, top +parent.height");
        }
    }

    // Thumbnail geometry.
    if (columns == 0)
        columns = 1;

    // One column with a row count set means a strip that scrolls sideways; all other settings give
    // a grid that scrolls down.
    singleRow = columns == 1 && rows != 0;
    // The sliding panel is laid out against its parent here, but it is seen at its
    // open width: thumbnails sized for the parent would be cut at the panel's edge.
    const bool slidingPanel = popUp && ! inCallOut && ! fullWindow;
    const int layoutWidth = slidingPanel ? panelWidth - 2 : scroller->getWidth();
    // In a grid the tile size follows from the width, and what is left over is shared out as gaps.
    // A width of 300 with 3 columns gives (300 - 16) / 3 - 12 = 82 for the tile and (300 - 246) /
    // 4 = 13 for the gap, so tiles start at 13, 108 and 203.
    tileSize = singleRow ? scroller->getHeight() - 12 : (layoutWidth - 16) / columns - 12;
    const int gap = singleRow ? 15 : (layoutWidth - tileSize * columns) / (columns + 1);
    const int startX = insetTiles ? gap - 4 : gap;
    int x = startX, y = 5;

    // A partly filled last column still gets its room.
    const int usedColumns = rows != 0 ? (itemCount + rows - 1) / rows : 0;

    auto* area = new SxDeleteChildrenComponent ("insideComponent");
    // The height is provisional and set again after the loop. The width already matters, because
    // the loop starts a new row when the next tile would not fit in it.
    area->setSize (layoutWidth, 2 * itemCount * tileSize);

    // The strip is as wide as its columns need: 7 items in 2 rows make 4 columns, and tiles of 88
    // with gaps of 15 give 4 * 103 + 15 = 427.
    if (singleRow)
        area->setSize (usedColumns * (gap + tileSize) + gap, area->getHeight());

    area->setVisible (true);

    const auto shadowImage = listImage ("shadow-preset");
    // With no tiles this stays below y, so no row is added to the height of an empty area.
    int lastTileY = -1;

    for (int i = 0; i < itemCount && ! withoutThumbnails; ++i)
    {
        const auto image = loadPanelImage (i);

        if (showShadows)
        {
            auto* shadow = new juce::ImageComponent();
            shadow->setImage (shadowImage, juce::RectanglePlacement::fillDestination);
            // The shadow is 8 pixels larger than the tile. With insetTiles the tile moves 4 pixels
            // in and the shadow shows evenly on all sides; startX is 4 less, so the tile still
            // lands on the gap.
            shadow->setBounds (x, y, tileSize + 8, tileSize + 8);
            shadow->setInterceptsMouseClicks (false, false);
            area->addAndMakeVisible (shadow);
        }

        // The index travels as the button's text name, and buttonClicked turns it back into a
        // number.
        juce::ImageButton* tile = hoverPreviews ? static_cast<juce::ImageButton*> (new ImageListButton (juce::String (i)))
                                                : new SxCaptionedImageButton (juce::String (i));
        tile->setImages (false, true, true, image, 1.0f, {}, image, 1.0f, {}, image, 0.7f, {});
        tile->setBufferedToImage (true);
        tile->setBounds (insetTiles ? x + 4 : x, insetTiles ? y + 4 : y, tileSize, tileSize);
        tile->addListener (this);

        if (showNumbers)
            addNumberBadge (*tile, i);

        // These are plain pointers into the area's children, so they must be cleared whenever the
        // scroller goes.
        tiles.push_back (tile);
        area->addAndMakeVisible (tile);
        lastTileY = tile->getY();

        // One border serves the whole list; placeSelectionAt moves it from tile to tile.
        if (i == 0)
            addSelectionBorder (*area, x, y);

        x += tileSize + gap;

        // With the width of 300 above, the fourth x would be 298, and 298 + 82 is too wide, so the
        // next row starts at y 5 + 95 = 100.
        if (x + tileSize > area->getWidth())
        {
            y += gap + tileSize;
            x = startX;
        }
    }

    // The cancel button and the auto-close box, shown in the sliding panel or in
    // the framed inline list; elsewhere they exist but stay hidden.
    const auto cancelNormal = listImage ("butn_iphone-dialog");
    const auto cancelDown = listImage ("butn_iphone-dialog-down");
    cancelButton = corvane::makePopupCloseButton (this, cancelNormal, cancelDown, false, 0.0f);
    cancelButton->setSize (fullWindow ? cancelNormal.getWidth() / 2 : 92, fullWindow ? cancelNormal.getHeight() / 2 : 31);

    if (cancelHolder != nullptr)
        cancelHolder->addAndMakeVisible (cancelButton);
    else
        addChildComponent (cancelButton);

    if (fullWindow)
    {
        cancelButton->setSize (cancelNormal.getWidth() / 2, cancelNormal.getHeight() / 2);
        setBoundsFromExpression (*cancelButton, juce::String::formatted ("(parent.width / 2) - (width / 2), parent.height - 31 - 17, left + %d, top + %d", cancelNormal.getWidth() / 2, cancelNormal.getHeight() / 2));
    }
    else
    {
        cancelButton->setSize (92, 31);
        // The 25 is half of the hidden 50 pixels and centres the button on the visible part. With
        // a panel width of 300 the container is 350 wide, so the left edge is 175 - 46 - 25 = 104
        // and the button ends at 196.
        setBoundsFromExpression (*cancelButton, "(parent.width / 2) - (width / 2) - 25, parent.height - 31 - 30 + 1, left + 92, top + 31");
    }

    autoCloseCheckbox = corvane::makeAutoCloseCheckbox (this);

    if (cancelHolder != nullptr && ! fullWindow)
        cancelHolder->addAndMakeVisible (autoCloseCheckbox);
    else
        addChildComponent (autoCloseCheckbox);

    setBoundsFromExpression (*autoCloseCheckbox, "(parent.width / 2) - (width / 2) + 4, parent.height - 31 + 7, left + 160, top + 14");

    // The area ends below the last row.
    int areaHeight = y;

    // After a full last row y has already moved on and is the right height. A partly filled row
    // has not moved it, so one more row is added: with tiles of 82, three items give 100 and four
    // give 195.
    if (lastTileY >= areaHeight)
        areaHeight = y + gap + tileSize;

    area->setSize (area->getWidth(), areaHeight);

    if (singleRow)
        area->setSize (usedColumns * (tileSize + gap) + gap, y);

    if (singleRow)
    {
        scroller->setScrollBarsShown (false, true);
        scroller->horizontal = true;
        scroller->setSize (scroller->getWidth(), rows * tileSize + (rows + 2) * gap);
        scroller->setScrollBarThickness (5);
    }
    else
    {
        scroller->setScrollBarsShown (true, false);
        scroller->horizontal = false;
        scroller->setScrollBarThickness (10);
    }

    scroller->setViewedComponent (area, true);
    savedViewX = scroller->getViewPositionX();
    savedViewY = scroller->getViewPositionY();
    // Lets the scroller hear mouse events that land on the thumbnails.
    area->addMouseListener (scroller, true);

    // The layout is done, so the panel leaves its parent and stays away until it is opened.
    if (slideComponent != nullptr)
        if (auto* parent = slideComponent->getParentComponent())
            parent->removeChildComponent (slideComponent.get());

    // Restores the border, the main button's picture and the scroll position for the index
    // selected before the build.
    selectIndex (selectedIndex);
}

void GenericImageList::removeImageList()
{
    // Built again from scratch next time. They go first: in the pop-up they are
    // the container's children, which go with it.
    delete cancelButton;
    delete autoCloseCheckbox;
    cancelButton = nullptr;
    autoCloseCheckbox = nullptr;

    if (popUp)
    {
        if (slideComponent != nullptr)
        {
            // The modal state ends before the component it belongs to is deleted.
            if (slideComponent->isCurrentlyModal (false))
                corvane::exitModal (slideComponent.get());

            slideComponent->removeFromDesktop();
            slideComponent->deleteAllChildren();
            slideComponent.reset();
        }

        // The box goes before the panel that it was built around.
        callOutBox.reset();
        callOutPanel.reset();
    }
    else
    {
        delete scroller;
    }

    // The border and the tiles lived inside the list just deleted, so their pointers are dropped
    // with it.
    selectionBorder = nullptr;
    scroller = nullptr;
    tiles.clear();
}

//==============================================================================
void GenericImageList::placeSelectionAt (int index)
{
    if (selectionBorder == nullptr)
        return;

    if (index >= 0 && index < (int) tiles.size())
    {
        // Matches the 3-pixel margin that addSelectionBorder uses. Bringing the border to the
        // front puts it above tiles that were added after it.
        selectionBorder->setTopLeftPosition (tiles[(size_t) index]->getX() - 3, tiles[(size_t) index]->getY() - 3);
        selectionBorder->toFront (false);
    }
    else
    {
        // No such tile: the border is parked outside the visible area rather than hidden, so its
        // visibility setting is kept.
        selectionBorder->setTopLeftPosition (-200, -200);
    }
}

// Works out the scroll position for the next opening, with about one and a half tiles of room
// above the chosen one. For tiles of 82 the lead is 41 + 82 = 123: a tile at y 195 gives 72, and
// one at y 5 gives 0.
void GenericImageList::rememberViewFor (int index)
{
    if (index < 0 || index >= (int) tiles.size())
        return;

    savedViewX = 0;
    int y = tiles[(size_t) index]->getY();
    const int lead = tileSize / 2 + tileSize;

    if (y > lead)
        y -= lead;

    savedViewY = y < 10 ? 0 : y;
}

// Selects without telling callback. An index outside the tiles is stored all the same, but the
// border stays where it was.
void GenericImageList::selectIndex (int index)
{
    selectedIndex = index;

    if (index >= 0 && index < (int) tiles.size())
        placeSelectionAt (index);

    showOnMainButton (index);
    rememberViewFor (index);
}

void GenericImageList::selectByName (const juce::String& name)
{
    // An unknown name selects nothing in a database, but the first item in a pack. If several
    // items match, the last one wins, because the loop does not stop at a match.
    int candidate = databaseName.isNotEmpty() ? -1 : 0;
    const auto shortName = corvane::ContentPack::getShortName (name);

    for (int i = 0; i < (int) names.size(); ++i)
    {
        const auto& itemName = names[(size_t) i];

        if (itemName.equalsIgnoreCase (name) || (databaseName.isEmpty() && itemName.equalsIgnoreCase (shortName)))
            candidate = i;
    }

    selectedIndex = candidate;
    placeSelectionAt (candidate);

    showOnMainButton (candidate);
    rememberViewFor (candidate);
}

bool GenericImageList::shouldCloseOnChoice() const { return corvane::readShouldCloseImageList(); }

// The place just beyond the right edge of the main component. With a main width of 1000, top 40,
// panel width 300 and height 600 it reads "1000 + 1, 40, left + 300 + 50, top + 600".
juce::String GenericImageList::closedPanelExpression() const
{
    auto* main = corvane::getMainComponent();
    const int mainWidth = main != nullptr ? main->getWidth() : 0;
    return format ("%d + 1, %d, left + %d + %d, top + %d", mainWidth, openTop, openWidth, fullWindow ? 0 : 50, openHeight);
}

//==============================================================================
void GenericImageList::buttonClicked (juce::Button* button)
{
    // Adding the same listener again has no effect, so this may run at each click. From the first
    // click on, the animator's change messages reach changeListenerCallback.
    animator.addChangeListener (this);
    const auto name = button->getName();

    if (name == "ImageButtonClosed")
    {
        if (inCallOut)
        {
            // A box left from an earlier opening goes before a new one is built around the same
            // panel.
            callOutBox.reset();

            if (callOutPanel == nullptr)
                return;

            auto* main = corvane::getMainComponent();
            // The box needs the button's area in the main component's coordinates; without a main
            // component, screen coordinates are used.
            const auto area = main != nullptr ? main->getLocalArea (this, mainButton->getBounds()) : mainButton->getScreenBounds();
            callOutBox.reset (new SxCallOutBox (*callOutPanel, area, main, false));
            callOutBox->dismissListener = this;
            // A choice goes into the settings of the picture it was made over.
            corvane::enterModal (callOutBox.get(), 0);
            corvane::holdOpensWhileModal (*callOutBox.get());
            return;
        }

        auto* main = corvane::getMainComponent();

        // A click during a slide is ignored, so a panel still in motion is not started again from
        // a wrong position.
        if (slideComponent == nullptr || main == nullptr || animator.isAnimating (slideComponent.get()))
            return;

        const int offset = fullWindow ? 0 : 50;
        int duration = 300;
        openWidth = panelWidth;
        openTop = panelTop;
        openHeight = 256;

        if (fullWindow)
        {
            openWidth = main->getWidth();
            openHeight = main->getHeight();
            openTop = 0;
            duration = 0;
        }
        else if (auto* host = corvane::getToolkitHost(); host != nullptr && host->getPanelParent() != nullptr)
        {
            openHeight = host->getPanelParent()->getHeight();
        }

        main->addAndMakeVisible (*slideComponent);
        // Starts just outside the right edge, which is where the slide begins.
        setBoundsFromExpression (*slideComponent, format ("%d + 1, %d, left + %d + %d, top + %d", main->getWidth(), openTop, openWidth, offset, openHeight));
        slideComponent->addKeyListener (this);
        slideComponent->setWantsKeyboardFocus (true);

        // Keyboard focus can be taken only by a component that is on screen; it is needed for
        // Escape to reach keyPressed.
        if (slideComponent->isShowing())
            slideComponent->grabKeyboardFocus();

        slideComponent->setPositioner (nullptr);
        const auto from = slideComponent->getBounds();
        // Moves left by the visible width and the 1-pixel margin. With a main width of 1000 and a
        // panel width of 300 the panel starts at 1001 and is 350 wide, so it ends at 1001 + 50 -
        // 350 - 1 = 700.
        animator.animateComponent (slideComponent.get(), from.withX (from.getX() + offset - from.getWidth() - 1), 1.0f, duration, false, 0.5, 0.5, 10);

        scroller->setViewPosition (savedViewX, savedViewY);
        // The timer takes over when the slide ends and puts the panel back under a layout
        // expression. Timer durations are kept at 1 or more, as the full-window list uses 0.
        startTimer (100, juce::jmax (1, duration));
        // A timer left from closing would take the panel out of its parent again.
        stopTimer (101);
        mainButton->setName ("ImageButtonOpened");

        if (! fullWindow)
        {
            corvane::enterModal (slideComponent.get(), 0);
            corvane::holdOpensWhileModal (*slideComponent);
        }

        if (autoCloseCheckbox != nullptr)
            autoCloseCheckbox->setChecked (corvane::readShouldCloseImageList());

        isOpen = true;
        return;
    }

    if (name == "ImageButtonOpened")
    {
        closeList();
        return;
    }

    if (name == "ImageListCancel")
    {
        // With notifyCancel the owner is told and the list stays as it is; closing is then up to
        // the owner.
        if (notifyCancel)
        {
            if (cancelListener != nullptr)
                cancelListener->controlChanged (cancelButton);
        }
        else
        {
            closeList();
        }

        return;
    }

    // A thumbnail.
    if (scroller != nullptr)
    {
        // Keeps the present scroll position, so the list opens again where the user left it.
        savedViewX = scroller->getViewPositionX();
        savedViewY = scroller->getViewPositionY();
    }

    selectedIndex = name.getIntValue();
    placeSelectionAt (selectedIndex);

    if (mainButton == nullptr)
    {
        // Reported asynchronously, so the owner's code runs after this click has been handled and
        // not in the middle of it.
        triggerAsyncUpdate();
        return;
    }

    showOnMainButton (selectedIndex);

    if (inCallOut)
    {
        triggerAsyncUpdate();
        isOpen = false;

        if (callOutBox != nullptr)
            callOutBox->mouseUpAttemptWhenModal();

        return;
    }

    if (shouldCloseOnChoice())
    {
        closeList();
        // The choice is reported after 350 ms, which is 50 ms longer than slideOut takes, so the
        // owner's work does not disturb the motion.
        startTimer (102, 350);
        isOpen = false;
    }
    else
    {
        triggerAsyncUpdate();
    }
}

void GenericImageList::slideOut()
{
    // A panel without a parent is already closed, and one in motion is left to finish.
    if (slideComponent == nullptr || slideComponent->getParentComponent() == nullptr || animator.isAnimating (slideComponent.get()))
        return;

    auto* main = corvane::getMainComponent();
    slideComponent->setPositioner (nullptr);
    const int distance = fullWindow && main != nullptr ? main->getWidth() : panelWidth;
    const int duration = fullWindow ? 0 : 300;
    const auto from = slideComponent->getBounds();
    // The reverse of the opening move: from x 700 with a panel width of 300 it goes to 1001. Curve
    // 9 draws back a little before it leaves.
    animator.animateComponent (slideComponent.get(), from.withX (from.getX() + distance + 1), 1.0f, duration, false, 0.5, 0.5, 9);
    startTimer (101, juce::jmax (1, duration));
    startTimer (103, juce::jmax (1, duration));
    // Timer 100 would otherwise put a closing panel back at its open position.
    stopTimer (100);

    if (mainButton != nullptr)
        mainButton->setName ("ImageButtonClosed");

    isOpen = false;
}

void GenericImageList::timerCallback (int timerID)
{
    // Timers repeat until they are stopped, so this makes each one fire once per start.
    stopTimer (timerID);

    switch (timerID)
    {
        case 100:
            // The open panel now follows its parent's size again, which it could not do while the
            // animator moved it without a positioner.
            if (slideComponent != nullptr && slideComponent->getParentComponent() != nullptr)
                setBoundsFromExpression (*slideComponent, fullWindow ? juce::String ("0, 0, left + parent.width, top + parent.height") : format ("parent.width - %d, %d, left + %d + %d, top + effectControlComponent.height", panelWidth, panelTop, panelWidth, 50, 0));
            break;

        case 101:
            if (slideComponent != nullptr)
            {
                // Leaves the panel laid out at its closed place and undoes what opening added: the
                // key listener and the parent.
                setBoundsFromExpression (*slideComponent, closedPanelExpression());
                slideComponent->removeKeyListener (this);

                if (auto* parent = slideComponent->getParentComponent())
                    parent->removeChildComponent (slideComponent.get());
            }
            break;

        case 102:
            triggerAsyncUpdate();
            break;

        case 103:
            if (slideComponent != nullptr)
                corvane::exitModal (slideComponent.get());

            if (inCallOut)
                removeImageList();
            break;

        default:
            break;
    }
}

void GenericImageList::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // Runs when the animator adds, ends or cancels a task, and passes on the current selection
    // even if it has not changed.
    if (callback != nullptr)
        callback->imageChosen (this, selectedIndex);
}

void GenericImageList::handleAsyncUpdate()
{
    // Several triggers before this runs are merged into one call, which reports the latest
    // selection.
    if (callback != nullptr)
        callback->imageChosen (this, selectedIndex);
}

void GenericImageList::controlChanged (juce::Component* source)
{
    // Other controls that report here are ignored; the box writes the setting that
    // shouldCloseOnChoice reads at the next choice.
    if (source == nullptr || source != autoCloseCheckbox)
        return;

    corvane::writeShouldCloseImageList (autoCloseCheckbox->isChecked());
}

bool GenericImageList::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    if (key.isKeyCode (juce::KeyPress::escapeKey) && cancelButton != nullptr)
    {
        // Escape takes the same path as a click on the cancel button, so notifyCancel decides here
        // too. Returning true stops the key from going further.
        buttonClicked (cancelButton);
        return true;
    }

    return false;
}

//==============================================================================
namespace corvane
{
juce::Array<juce::File> findListJpegFiles (const juce::String& subfolder)
{
    // The folder is looked up beside the running executable and searched with its subfolders.
    // Where file names are case-sensitive, the pattern matches the upper-case ending alone.
    const auto folder = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory().getChildFile (subfolder);
    return folder.findChildFiles (juce::File::findFiles, true, "*.JPG");
}

} // namespace corvane
