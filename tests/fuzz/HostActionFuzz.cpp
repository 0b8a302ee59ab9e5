// Feeds arbitrary bytes as the files a host leaves for a replay. With the first byte
// even, the rest is the action file, read as the replay reads it: the XML property
// set whose "EffectName" picks the effect, applied as the replay applies it (to the
// effect alone, or as a whole stack when it names layers); whatever was applied saves
// settings that apply again to the same. With it odd, the rest is the image exchange
// file: a picture is built only from a record its blocks can hold, at the record's
// size, and packs back into a block of the host's layout of the same size.
#include "FuzzChecks.h"
#include "FuzzScratch.h"
#include "app/HostExchange.h"

using corvane::fuzz::check;

namespace
{
juce::File exchangeFile, actionFile;

void applyActions (const uint8_t* data, size_t size)
{
    check (corvane::fuzz::writeInputFile (actionFile, data, size));
    const auto action = corvane::host::readActionFile (actionFile);

    const auto& effects = corvane::fuzz::effectPrototypes();
    auto* effect = effects.front().get();
    for (const auto& candidate : effects)
        if (candidate->getTypeName() == action.getValue ("EffectName"))
            effect = candidate.get();

    effect->loadSettings (action, {});
    corvane::fuzz::checkEffectSettings (*effect);

    if (action.getIntValue ("LayerCount", 0) > 0)
        corvane::fuzz::checkStackRoundTrip (action);
}

void readImage (const uint8_t* data, size_t size)
{
    check (corvane::fuzz::writeInputFile (exchangeFile, data, size));

    corvane::host::HostImage image;
    juce::String error;
    if (! corvane::host::readExchangeImage (exchangeFile, image, error))
        return;

    corvane::host::HostPicture converted;
    if (! corvane::host::convertHostImage (image, converted, error))
        return;

    check (corvane::host::checkHostImage (image, error));
    const auto& record = image.record;
    check (converted.picture->getWidth() == record.getWidth() && converted.picture->getHeight() == record.getHeight());
    check (converted.mask->getWidth() == record.getWidth() && converted.mask->getHeight() == record.getHeight());
    check (corvane::host::packHostPixels (*converted.picture, image).getSize() == image.pixels.getSize());
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    corvane::fuzz::effectPrototypes();
    const auto folder = corvane::fuzz::makeScratchFolder ("host");
    exchangeFile = folder.getChildFile (".ZendriImg.dat");
    actionFile = folder.getChildFile (".ZendriActionData.dat");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    return corvane::fuzz::byFirstByte (data, size, applyActions, readImage);
}
