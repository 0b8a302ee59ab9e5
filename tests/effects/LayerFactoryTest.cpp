/*
 * Checks how layers are created by class name: a lookup must match a registered name exactly, each
 * hit yields a separate object not yet attached to a manager or callback, and sub-layers are
 * looked up in a list of their own.
 */
#include "LayerTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using namespace corvane::test;

TEST (LayerFactoryTest, MatchesRegisteredClassNamesExactly)
{
    registerTestLayerClasses();

    auto step = corvane::createLayerByClassName ("StepLayer");
    ASSERT_NE (step, nullptr);
    EXPECT_EQ (step->getClassName(), "StepLayer");
    EXPECT_EQ (step->getManager(), nullptr);
    EXPECT_EQ (step->getLayerCallback(), nullptr);

    EXPECT_EQ (corvane::createLayerByClassName ("OtherStepLayer")->getClassName(), "OtherStepLayer");

    // Near misses return null: other case, a prefix, a trailing space, a class the helper did not
    // register, and no name.
    for (const auto* name : { "steplayer", "Step", "StepLayer ", "Layer", "StaticImageLayer", "" })
        EXPECT_EQ (corvane::createLayerByClassName (name), nullptr) << name;
}

TEST (LayerFactoryTest, EveryCallMakesANewObject)
{
    registerTestLayerClasses();
    // Static, so the address given to the registry stays valid after the test returns.
    static StepLayer again;
    corvane::registerLayerPrototype (&again);

    auto first = corvane::createLayerByClassName ("StepLayer");
    auto second = corvane::createLayerByClassName ("StepLayer");
    // Both results are still held here, so the addresses cannot match through reuse of freed
    // memory.
    EXPECT_NE (first.get(), second.get());
    EXPECT_NE (first.get(), &again);
}

TEST (LayerFactoryTest, SubLayerListStartsEmpty)
{
    registerTestLayerClasses();
    // Registering a layer class does not make it available as a sub-layer.
    EXPECT_TRUE (corvane::getSubLayerPrototypes().empty());
    EXPECT_EQ (corvane::createSubLayerByClassName ("StepLayer"), nullptr);
}

} // namespace
