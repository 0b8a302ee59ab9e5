#include "framework_changes/SettingsFile.h"

#include <benchmark/benchmark.h>

namespace
{
// The text of a settings file of n values: its time per value stays flat as n grows.
void BM_SettingsFileText (benchmark::State& state)
{
    const auto count = (int) state.range (0);
    juce::StringArray names, values;
    for (int i = 0; i < count; ++i)
    {
        names.add ("presetFavourite" + juce::String (i));
        values.add (i % 50 == 0 ? "<plist><dict><key>a</key><string>" + juce::String (i) + "</string></dict></plist>"
                                : "value number " + juce::String (i));
    }

    juce::StringPairArray pairs;
    const_cast<juce::StringArray&> (pairs.getAllKeys()) = names;
    const_cast<juce::StringArray&> (pairs.getAllValues()) = values;

    for (auto _ : state)
        benchmark::DoNotOptimize (corvane::SettingsFile::createText (pairs).length());

    state.SetItemsProcessed (state.iterations() * count);
}
BENCHMARK (BM_SettingsFileText)->RangeMultiplier (4)->Range (10000, 160000)->Unit (benchmark::kMillisecond);
} // namespace
