/*
 * Keeps two process-wide lists of prototype layers, one for effects and one for sub-layers, and
 * builds new layers from them by class name. Registering stores the bare pointer, so a prototype
 * has to be unregistered before it is destroyed. One mutex guards both lists: the getters copy a
 * list out under it, and a lookup then searches its copy with the mutex free.
 */
#include "effects/LayerFactory.h"

#include "effects/Layer.h"

#include <mutex>

namespace corvane
{
namespace
{
    struct PrototypeLists
    {
        std::mutex lock;
        std::vector<Layer*> effects, subLayers;
    };

    PrototypeLists& getLists()
    {
        // Built at the first call, so a registration made from another static object's constructor
        // finds the lists ready.
        static PrototypeLists lists;
        return lists;
    }

    void assertStartupThread()
    {
        // Registration belongs to start-up on the message thread (or a test without one).
        [[maybe_unused]] auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
        jassert (messageManager == nullptr || messageManager->isThisTheMessageThread());
    }

    // createInstance runs after the getter has released the mutex, so a layer whose construction
    // looks up further layers here does not lock it twice.
    std::unique_ptr<Layer> createFrom (const std::vector<Layer*>& prototypes, const juce::String& className)
    {
        for (auto* prototype : prototypes)
            if (prototype->getClassName() == className)
                return prototype->createInstance();

        return nullptr;
    }

} // namespace

void registerLayerPrototype (Layer* layer)
{
    assertStartupThread();
    jassert (layer != nullptr);

    auto& lists = getLists();
    const std::scoped_lock lock (lists.lock);
    lists.effects.push_back (layer);
}

void registerSubLayerPrototype (Layer* layer)
{
    assertStartupThread();
    jassert (layer != nullptr);

    auto& lists = getLists();
    const std::scoped_lock lock (lists.lock);
    lists.subLayers.push_back (layer);
}

void unregisterLayerPrototype (Layer* layer)
{
    assertStartupThread();

    auto& lists = getLists();
    const std::scoped_lock lock (lists.lock);
    // Erases every entry equal to the pointer, so one call undoes repeated registrations.
    std::erase (lists.effects, layer);
    std::erase (lists.subLayers, layer);
}

std::vector<Layer*> getLayerPrototypes()
{
    auto& lists = getLists();
    const std::scoped_lock lock (lists.lock);
    return lists.effects;
}

std::vector<Layer*> getSubLayerPrototypes()
{
    auto& lists = getLists();
    const std::scoped_lock lock (lists.lock);
    return lists.subLayers;
}

std::unique_ptr<Layer> createLayerByClassName (const juce::String& className)
{
    if (auto layer = createFrom (getLayerPrototypes(), className))
        return layer;

    return createFrom (getSubLayerPrototypes(), className);
}

std::unique_ptr<Layer> createSubLayerByClassName (const juce::String& className)
{
    return createFrom (getSubLayerPrototypes(), className);
}

} // namespace corvane
