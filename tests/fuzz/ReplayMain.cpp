// Runs fuzz targets over their seed corpora without libFuzzer, so the ordinary
// (sanitized) test build compiles every target and checks every seed.
//   corvane_fuzz_replay <target> <corpus folder>
#include "support/TempHome.h"

#include <juce_core/juce_core.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

// The build renames each target's entry points and lists them here.
#include "FuzzTargets.h"

int main (int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf (stderr, "usage: %s <target> <corpus folder>\n", argv[0]);
        return 2;
    }

    const FuzzTarget* target = nullptr;
    for (const auto& t : fuzzTargets)
        if (std::strcmp (t.name, argv[1]) == 0)
            target = &t;

    if (target == nullptr)
    {
        std::fprintf (stderr, "no fuzz target %s\n", argv[1]);
        return 2;
    }

    corvane::test::TempHome home;
    // Shut down in order at the end, whatever framework services a target started.
    const juce::ScopedJuceInitialiser_GUI framework;

    if (target->initialize != nullptr)
        target->initialize (&argc, &argv);

    auto seeds = juce::File (juce::CharPointer_UTF8 (argv[2])).findChildFiles (juce::File::findFiles, false);
    seeds.sort();

    for (const auto& seed : seeds)
    {
        juce::MemoryBlock bytes;
        if (! seed.loadFileAsData (bytes))
        {
            std::fprintf (stderr, "cannot read %s\n", seed.getFullPathName().toRawUTF8());
            return 1;
        }

        std::printf ("%s\n", seed.getFileName().toRawUTF8());
        // As libFuzzer does, an empty input still comes with a valid pointer.
        static const uint8_t none = 0;
        const auto* data = bytes.isEmpty() ? &none : static_cast<const uint8_t*> (bytes.getData());
        target->run (data, bytes.getSize());
    }

    std::printf ("%d seeds\n", seeds.size());
    return 0;
}
