#include "Platform/Audio/AudioBuffer.h"

#include <gtest/gtest.h>

using namespace platform;

TEST(AudioBuffer, Placeholder)
{
    EXPECT_EQ(AudioBuffer::mono(16000, {1, 2}).frameCount(), 2);
}
