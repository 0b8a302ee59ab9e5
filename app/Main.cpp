#include <juce_gui_basics/juce_gui_basics.h>

class PlaceholderApp : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return "Corvane Black & White"; }
    const juce::String getApplicationVersion() override { return "2.6.5"; }
    void initialise (const juce::String&) override { quit(); }
    void shutdown() override {}
};

START_JUCE_APPLICATION (PlaceholderApp)
