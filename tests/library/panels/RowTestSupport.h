#pragma once

// Fixtures shared by the row and chooser tests: small pictures encoded here, a
// layer that records what its sliders tell it, and a user's drag of a slider.

#include "effects/Layer.h"
#include "library/host/PanelTestHost.h"
#include "widgets/GenericImageList.h"
#include "widgets/WidgetTestSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstring>
#include <memory>
#include <vector>

namespace corvane::test
{
// A PNG of one colour.
inline juce::MemoryBlock encodedPicture (juce::Colour colour, int width = 8, int height = 8)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    image.clear (image.getBounds(), colour);
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream (image, out);
    return out.getMemoryBlock();
}

// The three tables of a built-in picture list, filled with plain PNGs.
struct PictureTable
{
    explicit PictureTable (int count, const juce::String& prefix = "Item")
    {
        const juce::Colour colours[] = { juce::Colours::red, juce::Colours::green, juce::Colours::blue, juce::Colours::yellow, juce::Colours::cyan, juce::Colours::magenta };

        for (int i = 0; i < count; ++i)
        {
            pictures.push_back (encodedPicture (colours[i % 6]));
            nameTexts.push_back ((prefix + "-" + juce::String (i + 1)).toStdString());
        }

        for (int i = 0; i < count; ++i)
        {
            data.push_back (pictures[(size_t) i].getData());
            names.push_back (nameTexts[(size_t) i].c_str());
            sizes.push_back ((int) pictures[(size_t) i].getSize());
        }
    }

    int count() const { return (int) pictures.size(); }

    std::vector<juce::MemoryBlock> pictures;
    std::vector<std::string> nameTexts;
    std::vector<const void*> data;
    std::vector<const char*> names;
    std::vector<int> sizes;
};

// A layer that notes, for each slider it hears, the slider's ID and name.
struct CountingLayer : Layer
{
    void sliderValueChanged (juce::Slider* slider) override
    {
        ids.add (slider->getComponentID());
        names.add (slider->getName());
    }

    juce::StringArray ids, names;
};

// A list's choices as they are reported.
struct ChoiceRecorder : GenericImageListCallback
{
    void imageChosen (GenericImageList*, int index) override { choices.push_back (index); }
    std::vector<int> choices;
};

// Press on a slider at one value and drag to another; the release is separate,
// so a test can look at the model while the button is still held.
inline void pressAndDragSlider (TestWindow& window, juce::Slider& slider, double from, double to, juce::int64 time)
{
    const int y = slider.getHeight() / 2;
    window.press (slider, { juce::roundToInt (slider.getPositionOfValue (from)), y }, time);
    window.drag (slider, { juce::roundToInt (slider.getPositionOfValue ((from + to) / 2)), y }, time + 40);
    window.drag (slider, { juce::roundToInt (slider.getPositionOfValue (to)), y }, time + 80);
}

inline void releaseSlider (TestWindow& window, juce::Slider& slider, double at, juce::int64 time)
{
    window.release (slider, { juce::roundToInt (slider.getPositionOfValue (at)), slider.getHeight() / 2 }, time);
}

// Every component below root of that type.
template <typename Type>
std::vector<Type*> findAll (juce::Component& root)
{
    std::vector<Type*> found;

    for (auto* child : root.getChildren())
    {
        if (auto* typed = dynamic_cast<Type*> (child))
            found.push_back (typed);

        for (auto* inner : findAll<Type> (*child))
            found.push_back (inner);
    }

    return found;
}

// Where a component draws on its own: the smallest rectangle around the pixels it
// leaves not wholly transparent, in its parent's coordinates.
inline juce::Rectangle<int> inkBounds (juce::Component& component)
{
    const auto image = component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
    juce::Rectangle<int> ink;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > 0)
                ink = ink.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : ink.getUnion ({ x, y, 1, 1 });

    return ink + component.getPosition();
}

// Rows in the 300 px panel area, as a panel's column holds them: each in a
// holder of its own, since a row places itself at its parent's corner.
struct RowFixture : PanelHostFixture
{
    template <typename Row>
    Row* place (Row* row, int y = 0, int height = 70)
    {
        auto& holder = holders.emplace_back (std::make_unique<juce::Component>());
        panelArea.addAndMakeVisible (*holder);
        holder->setBounds (0, y, 300, height);
        rows.emplace_back (row);
        holder->addAndMakeVisible (row);
        return row;
    }

    // The rows go before their holders and the panel area.
    ~RowFixture() override
    {
        rows.clear();
        holders.clear();
    }

    std::vector<std::unique_ptr<juce::Component>> holders;
    std::vector<std::unique_ptr<juce::Component>> rows;
};

} // namespace corvane::test
