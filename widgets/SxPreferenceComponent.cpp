/*
 * Builds the preferences panel from the stored settings and writes each change back as it is made.
 * The checkboxes and the colour row report to controlChanged, which stores the value, informs the
 * toolkit host where it is concerned, saves the file and repaints the main component. The two
 * buttons go to buttonClicked instead, which tells them apart by name and passes the work to the
 * host. The settings file, host and main component may each be absent, and every use is guarded
 * for that.
 */
#include "SxPreferenceComponent.h"

#include "framework_changes/RelativeLayout.h"
#include "framework_changes/SettingsFile.h"
#include "widgets/ColourBytes.h"
#include "widgets/InterfaceImages.h"
#include "widgets/SxCheckbox.h"
#include "widgets/SxColorComponent.h"
#include "widgets/SxColorPicker.h"
#include "widgets/SxImageComponents.h"
#include "widgets/ToolkitHost.h"

using corvane::setBoundsFromExpression;
namespace settings = corvane::settings;

namespace
{
// Without a settings file the key's own default is returned, so the panel can still be built.
template <typename T>
T readSetting (const corvane::SettingKey<T>& key)
{
    if (auto* file = corvane::getUserSettings())
        return key.read (*file);

    return key.defaultValue;
}

// Without a settings file the value is dropped silently. The key and the value must agree on one
// type T, which is why the colour bytes are cast to int by the caller.
template <typename T>
void writeSetting (const corvane::SettingKey<T>& key, const T& value)
{
    if (auto* file = corvane::getUserSettings())
        key.write (*file, value);
}
} // namespace

SxPreferenceComponent::SxPreferenceComponent() : SxComponent ({})
{
    const auto addFill = [this] (juce::uint8 level, const char* bounds)
    {
        auto* fill = new SxColorComponent();
        fill->setColour (corvane::argbBytes (255, level, level, level));
        addAndMakeVisible (fill);
        setBoundsFromExpression (*fill, bounds);
    };

    // The darker fill covers the whole panel and the lighter one lies over it, leaving a 4 pixel
    // edge at the left, right and bottom but none at the top. In a panel 300 wide the lighter fill
    // runs from 4 to 296.
    addFill (45, "0, 0, left + parent.width, top + parent.height");
    addFill (65, "4, 0, left + parent.width - 8, top + parent.height - 4");

    auto* heading = new juce::Label ("SxPreferenceComponentLabel", "Save Info:");
    heading->setFont (juce::Font (12.0f));
    heading->setColour (juce::Label::textColourId, juce::Colour (250, 250, 250));
    addAndMakeVisible (heading);
    heading->setSize (190, 23);
    setBoundsFromExpression (*heading, "5, 30, left + 190, top + 23");
    heading->setJustificationType (juce::Justification::centredLeft);

    // One stored flag drives both boxes: true ticks the first, false the second, so exactly one of
    // them is chosen at the start.
    const bool useImageLocation = readSetting (settings::useImageLocation);

    useImageLocationBox = new SxCheckbox ("useImageLocationCheckbox", "Use Image Location", this);
    addAndMakeVisible (useImageLocationBox);
    useImageLocationBox->setBounds (25, 55, 180, 15);

    lastSavedLocationBox = new SxCheckbox ("useSaveLocationCheckbox", "Last Saved Location", this);
    addAndMakeVisible (lastSavedLocationBox);
    lastSavedLocationBox->setBounds (25, 73, 180, 15);

    (useImageLocation ? useImageLocationBox : lastSavedLocationBox)->setChecked (true);

    showTooltipsBox = new SxCheckbox ("showTooltips", "Show Tooltips", this);
    addAndMakeVisible (showTooltipsBox);
    showTooltipsBox->setBounds (25, 100, 180, 15);
    showTooltipsBox->setChecked (readSetting (settings::showToolTips));

    // The bytes are held in the order alpha, red, green, blue, and controlChanged relies on the
    // same order. The cast keeps the low eight bits, so a stored 300 would become 44.
    backgroundColour[0] = (juce::uint8) readSetting (settings::backgroundColorAlpha);
    backgroundColour[1] = (juce::uint8) readSetting (settings::backgroundColorRed);
    backgroundColour[2] = (juce::uint8) readSetting (settings::backgroundColorGreen);
    backgroundColour[3] = (juce::uint8) readSetting (settings::backgroundColorBlue);

    // The row is handed the member array itself, and controlChanged later saves from that array,
    // so the array has to live as long as the row.
    colourRow = new SxLabelColorPicker ("backgroundColorChip", "Background Color", backgroundColour, false, false);
    colourRow->picker->setShowAlpha (true);
    // Any positioner is removed first, so that the fixed bounds set next are not worked out again
    // from an expression. The right edge is then 170 + 120 = 290; a caption needing 150 pixels
    // moves the left edge to 140 and leaves the right one at 290.
    colourRow->setPositioner (nullptr);
    colourRow->setBounds (170, 52, 120, 35);
    // "Background Color" needs more than the row's 120 pixels: the row grows to the
    // left, so the chip stays where it is and the caption shows whole.
    if (const int width = colourRow->getWidthForCaption(); width > colourRow->getWidth())
        colourRow->setBounds (colourRow->getRight() - width, 52, width, 35);
    addAndMakeVisible (colourRow);
    colourRow->listener = this;
    colourRow->update();

    const auto rebuildImage = corvane::getInterfaceImageOrStandIn ("butn_blk-dialog-long", 386, 62, juce::Colour (0xff1e1e1e), corvane::StandIn::rounded);
    const auto rebuildDown = corvane::getInterfaceImageOrStandIn ("butn_blk-dialog-long-down", 386, 62, juce::Colour (0xff2a7f9e), corvane::StandIn::rounded);
    auto* rebuild = new SxCaptionedImageButton (juce::String());
    // buttonClicked compares this name, so both places must change together.
    rebuild->setName ("rebuildButton");
    addAndMakeVisible (rebuild);
    rebuild->setSize (rebuildImage.getWidth() / 2, rebuildImage.getHeight() / 2);
    corvane::setDialogButtonImages (*rebuild, rebuildImage, rebuildDown);
    setBoundsFromExpression (*rebuild, "(parent.width / 2) - (width / 2), parent.height - 72, left + " + juce::String (rebuildImage.getWidth() / 2) + ", top + " + juce::String (rebuildImage.getHeight() / 2));
    rebuild->setTooltip ("Click to rebuild the default presets, will not overwrite custom ones.");
    rebuild->addListener (this);
    corvane::addCentredButtonCaption (*rebuild, "rebuildLabel", "Rebuild Default Presets", 0.45f);

    auto* done = new SxThreeImageButton ("savePreferenceDoneButton", "Done", false);
    addAndMakeVisible (done);
    done->setSize (92, 23);
    setBoundsFromExpression (*done, "(parent.width / 2) - (width / 2), parent.height - 33, left + 92, top + 23");
    done->addListener (this);
}

// All the controls were created with new and added as children, so this frees them; the member
// pointers only refer to them.
SxPreferenceComponent::~SxPreferenceComponent() { deleteAllChildren(); }

void SxPreferenceComponent::buttonClicked (juce::Button* button)
{
    auto* host = corvane::getToolkitHost();

    if (host == nullptr)
        return;

    // The panel does not close itself: the host receives the button as the source and decides what
    // follows. No saving is needed here, since each change was saved when it was made.
    if (button->getName() == "savePreferenceDoneButton")
        host->controlChanged (button);
    else if (button->getName() == "rebuildButton")
        host->rebuildFactoryPresets();
}

void SxPreferenceComponent::controlChanged (juce::Component* source)
{
    auto* host = corvane::getToolkitHost();

    if (source == showTooltipsBox)
    {
        writeSetting (settings::showToolTips, showTooltipsBox->isChecked());

        if (host != nullptr)
        {
            // The host follows the stored value, read back after the write, and not the checkbox
            // directly.
            if (readSetting (settings::showToolTips))
                host->showToolTips();
            else
                host->hideToolTips();
        }
    }
    else if (source == useImageLocationBox || source == lastSavedLocationBox)
    {
        // The two boxes act as a pair of radio buttons: the clicked one stays ticked.
        const bool imageLocation = source == useImageLocationBox;
        // Both boxes are set on each click, so clicking the one already ticked leaves it ticked
        // instead of leaving neither chosen.
        useImageLocationBox->setChecked (imageLocation);
        lastSavedLocationBox->setChecked (! imageLocation);

        if (host != nullptr)
            host->setUseImageLocation (imageLocation);

        writeSetting (settings::useImageLocation, imageLocation);
    }
    else if (source == colourRow)
    {
        // Index 0 is alpha, so red, green and blue are at 1, 2 and 3, matching the order in which
        // the constructor filled the array.
        writeSetting (settings::backgroundColorRed, (int) backgroundColour[1]);
        writeSetting (settings::backgroundColorBlue, (int) backgroundColour[3]);
        writeSetting (settings::backgroundColorGreen, (int) backgroundColour[2]);
        writeSetting (settings::backgroundColorAlpha, (int) backgroundColour[0]);
    }

    // Reached for every source, so one save covers whichever settings were written above.
    if (auto* file = corvane::getUserSettings())
        file->save();

    if (auto* main = corvane::getMainComponent())
        main->repaint();
}
