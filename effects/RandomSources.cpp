/*
 * Supplies random floats in two ways: from a generator private to each thread, which needs no
 * lock, and from one shared generator that callers can seed for a repeatable sequence. Code that
 * touches the shared generator holds its lock across both seeding and drawing, because another
 * thread's reseed between the two would change the numbers.
 */
#include "effects/RandomSources.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <mutex>

namespace corvane
{
namespace
{
    struct SharedRandom
    {
        std::mutex lock;
        juce::Random generator { 0 };
        bool seeded = false;
    };

    SharedRandom& getShared()
    {
        // A function-local static is built on first use, and once even when several threads arrive
        // together.
        static SharedRandom shared;
        return shared;
    }

} // namespace

float randomFloat()
{
    // juce::Random's own seeding is safe to run on several threads at once, while the
    // framework's single system generator is not safe to draw from concurrently.
    thread_local juce::Random generator;
    return generator.nextFloat();
}

void seedSharedRandom (int seed)
{
    auto& shared = getShared();
    const std::scoped_lock guard (shared.lock);
    shared.generator.setSeed ((juce::int64) seed);
    shared.seeded = true;
}

float sharedRandomFloat()
{
    auto& shared = getShared();
    const std::scoped_lock guard (shared.lock);

    if (! shared.seeded)
    {
        shared.generator.setSeed (juce::Time::currentTimeMillis() ^ juce::Time::getHighResolutionTicks());
        shared.seeded = true;
    }

    return shared.generator.nextFloat();
}

unsigned int positionRandomSeed (int x, int y) noexcept
{
    // Unsigned arithmetic wraps where large or negative coordinates would overflow an int.
    const auto ux = (std::uint32_t) x, uy = (std::uint32_t) y;
    return ((ux + 18862u) * (ux + 4660u)) ^ ((uy + 60138u) * (uy + 43981u));
}

float positionRandom (int x, int y)
{
    const std::uint32_t seed = positionRandomSeed (x, y);

    auto& shared = getShared();
    const std::scoped_lock guard (shared.lock);
    // This replaces the shared sequence: if the seeded mark is set, later sharedRandomFloat()
    // draws carry on from the position's seed.
    shared.generator.setSeed ((juce::int64) seed);
    return shared.generator.nextFloat();
}

void drawSeededSharedRandom (int seed, float* out, int count)
{
    auto& shared = getShared();
    const std::scoped_lock guard (shared.lock);
    shared.generator.setSeed ((juce::int64) seed);
    shared.seeded = true;

    for (int i = 0; i < count; ++i)
        out[i] = shared.generator.nextFloat();
}

} // namespace corvane
