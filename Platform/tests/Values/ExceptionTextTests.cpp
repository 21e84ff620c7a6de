/*
 * Turns an exception pointer into text: a std::runtime_error gives its what(), a thrown int the
 * fallback, which callers can replace, and null an empty string.
 */
#include "Platform/Values/ExceptionText.h"

#include <gtest/gtest.h>

#include <stdexcept>

TEST(ExceptionText, ReadsWhatIsStored)
{
    EXPECT_EQ(platform::exceptionText(std::make_exception_ptr(std::runtime_error("disk full"))), "disk full");
    EXPECT_EQ(platform::exceptionText(std::make_exception_ptr(42)), "unknown error");
    EXPECT_EQ(platform::exceptionText(std::make_exception_ptr(42), "Unknown capture failure"), "Unknown capture failure");
    EXPECT_EQ(platform::exceptionText(nullptr), "");
}
