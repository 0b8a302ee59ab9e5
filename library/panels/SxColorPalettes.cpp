/*
 * Stores colour palettes as pairs of files and shows them as tiles in a modal list that slides in.
 * Saving leads from the typed name through getColorPaletteFile and a snapshot of the colours, with
 * a question if the file exists, to writeColorPaletteFiles. The list keeps palettes, names and
 * paths in step under one index, and a tile and its cross both carry that index as their button
 * name, so loadPalettes has to run before buildTiles. Timers start the slide-in, the rebuild after
 * a deletion and the list's own deletion.
 */
#include "SxColorPalettes.h"

#include "SxSlideInComponent.h"
#include "effects/ColourListsAndRegions.h"
#include "framework_changes/ImageFormats.h"
#include "framework_changes/RelativeLayout.h"
#include "image/SafeXml.h"
#include "image/SxImageRgbaBytes.h"
#include "image/SxPropertySet.h"
#include "image/SxSmartPtr.h"
#include "platform/FileMoves.h"
#include "platform/PlatformFolders.h"
#include "platform/ReplacingFile.h"
#include "presets/Confirm.h"
#include "widgets/ColorHistoryAddon.h"
#include "widgets/ColourBytes.h"
#include "widgets/InterfaceImages.h"
#include "widgets/SxImageComponents.h"
#include "widgets/SxPanelComponent.h"
#include "widgets/SxScroller.h"
#include "widgets/ToolkitHost.h"

using corvane::setBoundsFromExpression;

namespace corvane
{
namespace
{
    constexpr int thumbnailSide = 200;
    constexpr float thumbnailQuality = 0.8f;

    juce::File thumbnailFor (const juce::File& paletteFile) { return paletteFile.withFileExtension ("jpg"); }

    // Compares the direct parent, so a file in a subfolder does not count as a palette.
    bool isInPaletteFolder (const juce::File& file) { return file.getParentDirectory() == getColorPaletteFolder(); }

    bool writeThumbnail (juce::OutputStream& out, const std::vector<juce::uint32>& colours)
    {
        Retained<SxImageRgbaBytes> picture (new SxImageRgbaBytes (thumbnailSide, thumbnailSide));
        std::vector<SxRgbaPixel> cells;
        cells.reserve (colours.size());

        for (const auto colour : colours)
            cells.push_back (SxRgbaPixel::fromWord (colour));

        drawColourSwatchGrid (picture.get(), cells);
        juce::Image image;
        picture->toJuceImage (image);

        JPEGImageFormat jpeg;
        jpeg.setQuality (thumbnailQuality);
        return jpeg.writeImageToStream (image, out);
    }
} // namespace

juce::File getColorPaletteFolder()
{
    return platform::getProductFolder (getProductName()).getChildFile ("ColorPalettes");
}

juce::File getColorPaletteFile (const juce::String& name)
{
    auto base = name.trim();

    // Tested before the extension is cut, which would turn ".." into "." and let it through.
    if (base == "." || base == ".." || base.containsAnyOf ("/\\"))
        return {};

    // The same base name then serves the palette and its thumbnail.
    if (const int dot = base.lastIndexOfChar ('.'); dot >= 0)
        base = base.substring (0, dot).trim();

    // "Sea.v2" arrives here as "Sea", while ".zpl" has its dot at 0 and leaves nothing, as does a
    // name of blanks.
    if (base.isEmpty())
        return {};

    const auto file = getColorPaletteFolder().getChildFile (base + ".zpl");
    // getChildFile returns an absolute path as it stands instead of joining it to the folder, so
    // the finished file is checked once more.
    return isInPaletteFolder (file) ? file : juce::File();
}

std::vector<juce::uint32> readColorPalette (const juce::File& file)
{
    // The size is tested before the whole file is loaded into memory.
    if (! file.existsAsFile() || file.getSize() > maximumColorPaletteFileBytes)
        return {};

    const auto xml = parseUntrustedXml (file.loadFileAsString());

    if (xml == nullptr)
        return {};

    SxPropertySet set;
    set.fromXml (xml.get());

    const int count = ColorHistoryAddon::readColourCount (set, 27);
    std::vector<juce::uint32> colours;
    colours.reserve ((size_t) count);

    for (int i = 0; i < count; ++i)
    {
        const auto index = juce::String (i);
        // Missing keys do not shorten the result: a count of 3 with no channel keys gives three
        // opaque white colours. The cast keeps the low eight bits, so a stored 256 becomes 0.
        const auto channel = [&set, &index] (const char* key)
        { return (juce::uint8) set.getIntValue (key + index, 255); };

        colours.push_back (argbBytes (channel ("ColorAlpha"), channel ("ColorRed"), channel ("ColorGreen"), channel ("ColorBlue")));
    }

    return colours;
}

bool writeColorPaletteFiles (const juce::File& paletteFile, const ColorHistoryAddon& history)
{
    // createDirectory also succeeds when the folder is already there, so this fails only for a
    // wrong path or a folder that cannot be made.
    if (paletteFile == juce::File() || ! isInPaletteFolder (paletteFile) || ! paletteFile.getParentDirectory().createDirectory())
        return false;

    SxPropertySet set;
    history.writeToPropertySet (set);
    const auto xml = set.toXml();

    if (xml == nullptr)
        return false;

    platform::ReplacingFile thumbnail (thumbnailFor (paletteFile)), palette (paletteFile);

    juce::XmlElement::TextFormat format;
    format.customEncoding = "UTF-8";
    format.lineWrapLength = 60;
    xml->writeTo (palette, format);
    const bool drawn = writeThumbnail (thumbnail, history.getColors());

    // Every byte of both is written (a full disk shows here) before either old file goes.
    thumbnail.flush();
    palette.flush();
    // Evaluated from left to right: nothing is committed unless the picture was drawn and both
    // streams are good, and the palette is committed only after its thumbnail.
    return drawn && thumbnail.isOk() && palette.isOk() && thumbnail.commit() && palette.commit();
}

void saveColorPalette (const juce::String& name, const ColorHistoryAddon& history, std::function<void (PaletteSaveResult)> done)
{
    // Holds its own copy of done, because the answer to the question may come after
    // saveColorPalette has returned.
    const auto report = [done] (PaletteSaveResult result)
    {
        if (done)
            done (result);
    };

    const auto file = getColorPaletteFile (name);

    if (file == juce::File())
    {
        report (PaletteSaveResult::refused);
        return;
    }

    // The colours of now, whatever happens to the history while the question is open.
    auto snapshot = std::make_shared<ColorHistoryAddon>();
    snapshot->colours = history.getColors();

    // Captures by value only, since the question keeps a copy of this lambda and may run it when
    // the caller's history is gone. Sharing the snapshot through a pointer means such a copy does
    // not copy the colours.
    const auto write = [file, snapshot, report]
    {
        if (writeColorPaletteFiles (file, *snapshot))
        {
            report (PaletteSaveResult::written);
            return;
        }

        // Without a host no message appears, but the failure is still reported to done.
        if (auto* host = getToolkitHost())
            host->showFailure ("Save Color Palette", "The palette \"" + file.getFileNameWithoutExtension() + "\" could not be saved.");
        report (PaletteSaveResult::failed);
    };

    // A new name needs no question, so here done hears the result before saveColorPalette returns.
    if (! file.existsAsFile())
    {
        write();
        return;
    }

    confirmAsync ("Overwrite Color Palette?", "This palette already exists. Do you want to replace it?", [write, report] (bool ok)
                  {
                      if (ok)
                          write();
                      else
                          report (PaletteSaveResult::cancelled); });
}

} // namespace corvane

//==============================================================================
SxColorPaletteList::SxColorPaletteList() : SxComponent ({}) {}

SxColorPaletteList::~SxColorPaletteList()
{
    stopTimer (slideInTimerId);
    stopTimer (deleteTimerId);
    stopTimer (rebuildTimerId);
    animator.cancelAllAnimations (false);

    // closeList has already left the modal state when closing is set; this covers a list that is
    // deleted while still open.
    if (! closing && isCurrentlyModal (false))
        corvane::exitModal (this);

    // The positioners' expressions refer to the parent's size, so they are released while the
    // parent and its other children are still whole.
    for (auto* child : getChildren())
        child->setPositioner (nullptr);

    deleteAllChildren();
}

SxColorPaletteListCallback* SxColorPaletteList::getCallback() const
{
    // Once a receiving component is deleted its SafePointer is null and callback points at nothing
    // usable. A receiver that is no component cannot be watched this way and has to outlive the
    // list.
    if (callbackIsComponent && callbackComponent == nullptr)
        return nullptr;

    return callback;
}

juce::Array<juce::File> SxColorPaletteList::listPalettes()
{
    const auto folder = corvane::getColorPaletteFolder();

    if (! corvane::platform::isFolder (folder))
        return {};

    // The search stays in this one folder and nothing is sorted here, so an index has a meaning
    // only until the next loadPalettes.
    return folder.findChildFiles (juce::File::findFiles, false, "*.zpl");
}

std::vector<juce::uint32> SxColorPaletteList::readPalette (const juce::File& file) { return corvane::readColorPalette (file); }

void SxColorPaletteList::loadPalettes()
{
    palettes.clear();
    names.clear();
    paths.clear();

    // A file that cannot be read adds an empty palette instead of being skipped, which keeps the
    // three lists aligned.
    for (const auto& file : listPalettes())
    {
        palettes.push_back (readPalette (file));
        names.add (file.getFileNameWithoutExtension());
        paths.add (file.getFullPathName());
    }
}

void SxColorPaletteList::deletePalette (int index)
{
    // The palette the tile shows, not whatever the folder lists at that place now.
    if (! juce::isPositiveAndBelow (index, paths.size()))
        return;

    const juce::File palette (paths[index]);

    // paths is a public member, so its entry is checked again before anything is deleted.
    if (palette.getParentDirectory() != corvane::getColorPaletteFolder())
        return;

    const auto thumbnail = palette.withFileExtension ("jpg");

    // The thumbnail is touched only once the palette file is gone; deleteFile also succeeds when
    // there is no such file. The rebuild is left to a timer because this runs inside the click of
    // the cross, a button that the rebuild deletes.
    if (palette.deleteFile() && thumbnail.deleteFile())
        startTimer (rebuildTimerId, 300);
}

void SxColorPaletteList::showList (SxColorPaletteListCallback* receiver)
{
    callback = receiver;
    callbackComponent = dynamic_cast<juce::Component*> (receiver);
    // Remembered separately, because a null callbackComponent alone would not tell a deleted
    // component from a receiver that never was one.
    callbackIsComponent = callbackComponent != nullptr;
    loadPalettes();

    corvane::addToMainComponent (*this);
    setVisible (true);
    // Starts one parent width to the right, out of view: in a parent 320 wide it spans 320 to 640.
    // The expression needs the parent, so the list is added to the main component first.
    setBoundsFromExpression (*this, "parent.width, 0, left + parent.width, top+parent.height");

    panel = corvane::addSlideInFrame (*this, "Color Palette Presets");

    inside = new SxComponent ("PanelInsideComponent");
    addAndMakeVisible (inside);
    setBoundsFromExpression (*inside, "0, 0, left + parent.width, top + parent.height - 33");

    // Comes after inside has its bounds, since the tile size is worked out from the width of the
    // scroller within it.
    buildTiles();

    corvane::addSlideInCloseButton (*this, "Close", this);

    startTimer (slideInTimerId, 100);
    corvane::enterModal (this, 0);
}

void SxColorPaletteList::buildTiles()
{
    // The list's own surface lets clicks through, while its children still receive theirs.
    setInterceptsMouseClicks (false, true);

    scroller = new SxScroller ("ImageListScroller");
    inside->addAndMakeVisible (scroller);
    setBoundsFromExpression (*scroller, "3, 27, left+parent.width - 6, top + parent.height - 27 - 5");
    scroller->setComponentID ("scrollerComponent");
    scroller->setInterceptsMouseClicks (true, true);

    const int width = scroller->getWidth();
    // Two columns with three gaps, one at each side and one between. A scroller 316 wide gives t =
    // 150 - 12 = 138 and g = (316 - 276) / 3 = 13.
    const int t = (width - 16) / 2 - 12;
    const int g = (width - 2 * t) / 3;
    tileSize = t;

    auto* content = new SxComponent ("insideComponent");
    // A provisional height of two tile sides for each palette; it is replaced below once the place
    // of the last tile is known.
    content->setBounds (0, 0, width, t * (int) palettes.size() * 2);

    const auto shadow = corvane::getInterfaceImage ("shadow-preset");
    const auto cross = corvane::getInterfaceImage ("butn_close");
    int x = g, y = 10;
    juce::Component* lastTile = nullptr;

    for (int i = 0; i < (int) palettes.size(); ++i)
    {
        // Without its picture a palette has no tile; the others keep their indices.
        const auto thumbnailFile = juce::File (paths[i]).withFileExtension ("jpg");

        if (! thumbnailFile.existsAsFile())
            continue;

        const auto thumbnail = corvane::loadImage (thumbnailFile);

        // Added before the tile and 8 pixels larger, so it lies behind and shows at the right and
        // bottom edges.
        auto* frame = new juce::ImageComponent();
        frame->setImage (shadow, juce::RectanglePlacement::stretchToFit);
        frame->setBounds (x, y, t + 8, t + 8);
        frame->setInterceptsMouseClicks (false, false);
        content->addAndMakeVisible (frame);

        auto* tile = new SxCaptionedImageButton (juce::String (i));
        tile->setImages (true, true, true, thumbnail, 1.0f, {}, thumbnail, 0.7f, {}, thumbnail, 0.7f, {});
        tile->setBufferedToImage (true);
        tile->setBounds (x, y, t, t);
        tile->addListener (this);
        content->addAndMakeVisible (tile);

        // Has the same name as its tile, so buttonClicked can tell the two apart only by looking
        // in deleteButtons.
        auto* remove = new juce::ImageButton (juce::String (i));
        remove->setImages (false, true, true, cross, 0.8f, {}, cross, 0.9f, {}, cross, 1.0f, {});
        tile->addAndMakeVisible (remove);
        remove->setBounds (0, 0, 23, 23);
        remove->addListener (this);
        remove->setInterceptsMouseClicks (true, true);
        deleteButtons.add (remove);

        auto* caption = new juce::Label ("textLabel", names[i]);
        caption->setFont (juce::Font (12.0f, juce::Font::plain));
        caption->setColour (juce::Label::textColourId, juce::Colour (250, 250, 250));
        caption->setBounds (x, y + t + 5, t, 12);
        caption->setMinimumHorizontalScale (0.65f);
        caption->setInterceptsMouseClicks (false, false);
        caption->setJustificationType (juce::Justification::centred);
        content->addAndMakeVisible (caption);

        tileButtons.add (tile);
        lastTile = tile;

        x += t + g;

        // With width 316, t 138 and g 13, x goes from 13 to 164, where a tile still fits (302),
        // and then to 315, where it does not (453). The next row starts at x 13, y 10 + 138 + 13 +
        // 15 = 176.
        if (content->getWidth() < x + t)
        {
            x = g;
            y += t + g + 15;
        }
    }

    if (lastTile != nullptr)
    {
        int height = y;

        // After a full row y is already the top of the next row and serves as the height. After a
        // half-filled row y is still the last tile's own top, so a row is added: a single tile at
        // y 10 gives 10 + 13 + 138 + 15 = 176.
        if (lastTile->getY() >= height)
            height = y + g + t + 15;

        content->setSize (content->getWidth(), height);
    }

    scroller->setScrollBarsShown (true, false);
    scroller->horizontal = false;
    scroller->setScrollBarThickness (10);
    scroller->setViewedComponent (content, true);
    // The true includes nested components, so the scroller also hears mouse events that begin on a
    // tile.
    content->addMouseListener (scroller, true);
    // Set last, when the content has its final height and is in the scroller. The value is 0 on
    // the first build and the earlier position after a rebuild.
    scroller->setViewPosition (0, savedScrollY);
}

void SxColorPaletteList::rebuildTiles()
{
    if (inside == nullptr)
        return;

    if (scroller != nullptr)
        savedScrollY = scroller->getViewPositionY();

    for (auto* child : inside->getChildren())
        child->setPositioner (nullptr);

    inside->deleteAllChildren();
    // The deletion above took the scroller and the tiles with it, so the pointers kept to them are
    // cleared before buildTiles adds new ones.
    scroller = nullptr;
    tileButtons.clear();
    deleteButtons.clear();
    loadPalettes();
    buildTiles();
}

void SxColorPaletteList::closeList()
{
    if (closing)
        return;

    // Set once and not taken back, so a second close request during the slide does nothing.
    closing = true;
    // A slide-in that has not started yet would work against the slide-out.
    stopTimer (slideInTimerId);
    corvane::slideOutToRight (animator, *this);
    // The list stays alive for 400 ms so that the slide-out can be seen; it gives up its modal
    // state at once, without waiting for that.
    startTimer (deleteTimerId, 400);
    corvane::exitModal (this);
}

void SxColorPaletteList::inputAttemptWhenModalElsewhere() { closeList(); }

void SxColorPaletteList::buttonClicked (juce::Button* button)
{
    if (button == nullptr || closing)
        return;

    if (button->getName() == "closeButton")
    {
        closeList();
        return;
    }

    const int index = button->getName().getIntValue();

    if (deleteButtons.contains (button))
    {
        deletePalette (index);
        return;
    }

    if (! juce::isPositiveAndBelow (index, names.size()))
        return;

    // The receiver may delete the list from within paletteChosen, so no member is touched
    // afterwards until this pointer has been checked.
    const juce::Component::SafePointer<SxColorPaletteList> self (this);

    if (auto* receiver = getCallback())
        receiver->paletteChosen (names[index], palettes[(size_t) index]);

    if (self != nullptr)
        closeList();
}

void SxColorPaletteList::timerCallback (int timerId)
{
    // A timer repeats until it is stopped; stopping it first makes each of the three fire once per
    // start.
    stopTimer (timerId);

    if (timerId == slideInTimerId)
    {
        if (! closing)
            corvane::slideInFromRight (animator, *this);
    }
    else if (timerId == deleteTimerId)
    {
        corvane::deletePanelSoon (*this);
    }
    else if (timerId == rebuildTimerId)
    {
        rebuildTiles();
    }
}
