// Feeds arbitrary bytes as the settings set of a project (the binary property-set form
// of its container, or XML when the first byte says so) and applies it as opening the
// project does: the stored picture and resolution, the whole stack in the multi-layer
// configuration (class names through the layer factory, the "EffectDictionaryN" XML
// texts, sub-layers) and the stored effect alone in the single-layer one. Whatever was
// applied saves to a set that applies again to the same.
#include "FuzzChecks.h"
#include "app/GenericAppComponent.h"
#include "effects/LayerFactory.h"
#include "effects/LayerStoredSets.h"
#include "image/SafeXml.h"
#include "image/Utf8Text.h"

using corvane::fuzz::check;

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    corvane::fuzz::effectPrototypes();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;

    const bool xml = (data[0] & 1) != 0;
    ++data;
    --size;

    SxPropertySet set;
    if (xml)
    {
        if (auto root = corvane::parseUntrustedXml (corvane::stringFromUntrustedUtf8 (data, size)))
            set.fromXml (root.get());
    }
    else
    {
        juce::MemoryInputStream in (data, size, false);
        set.readFromStream (in);
    }

    GenericAppComponent::ProjectDocument document;
    if (GenericAppComponent::readDocumentInfo (set, document))
        check (document.picture->getWidth() > 0 && document.picture->getHeight() > 0);

    corvane::fuzz::checkStackRoundTrip (set);

    if (auto effect = corvane::createLayerByClassName (set.getValue ("ClassName1", {})))
    {
        effect->loadSettings (corvane::readNestedSetFromXmlText (set, "EffectDictionary1"), {});
        if (auto* blackWhite = dynamic_cast<BlackWhite*> (effect.get()))
            corvane::fuzz::checkEffectSettings (*blackWhite);
    }

    return 0;
}
