#include "platform/LargeBuffers.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <cstdint>
#include <cstdlib>

using namespace corvane::platform;

TEST (LargeBuffers, MappedBuffersAreZeroAlignedAndGivenBackOnce)
{
    for (const std::size_t bytes : { std::size_t (1), std::size_t (4) << 20, (std::size_t (5) << 20) + 3 })
    {
        for (const bool hugePages : { false, true })
        {
            SCOPED_TRACE (juce::String ((juce::int64) bytes) + (hugePages ? " huge" : ""));
            auto* buffer = static_cast<std::uint8_t*> (mapZeroedBuffer (bytes, hugePages));
            ASSERT_NE (buffer, nullptr);
            EXPECT_EQ (reinterpret_cast<std::uintptr_t> (buffer) % (std::uintptr_t (2) << 20), 0u);

            bool zero = true;
            for (std::size_t i = 0; i < bytes; i += 4093)
                zero = zero && buffer[i] == 0;
            EXPECT_TRUE (zero && buffer[bytes - 1] == 0);

            buffer[0] = 1;
            buffer[bytes - 1] = 2;
            EXPECT_TRUE (unmapBuffer (buffer));
            EXPECT_FALSE (unmapBuffer (buffer));
        }
    }
}

TEST (LargeBuffers, RefusesWhatItCannotMapAndLeavesOtherMemoryAlone)
{
    EXPECT_EQ (mapZeroedBuffer (0, true), nullptr);
    EXPECT_EQ (mapZeroedBuffer (SIZE_MAX, true), nullptr);
    EXPECT_FALSE (unmapBuffer (nullptr));

    void* other = std::malloc (64);
    EXPECT_FALSE (unmapBuffer (other));
    std::free (other);
}
