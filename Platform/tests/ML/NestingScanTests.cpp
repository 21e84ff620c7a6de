/*
 * Checks two measures of nesting depth: bracketDepth reads source text and skips strings and
 * comments, and pickleDepth follows the opcodes of a pickle without needing the objects built. The
 * pickle scan also reports input it cannot read through an optional message.
 */
#include "Platform/ML/NestingScan.h"

#include <gtest/gtest.h>

#include <string>

using platform::NestingScan;
using namespace std::string_literals;

TEST(NestingScan, CountsBracketsOutsideStringsAndComments)
{
    const struct {
        const char* label;
        std::string code;
        size_t depth;
    } rows[] = {
        {"nested calls", "return f(g([x, {1: h(y)}]))", 5},
        {"brackets in a string", "x = \"((((\" + '[[[['\ny = (1)", 1},
        {"an escaped quote", "s = \"a\\\")))(((\"\nt = ((2))", 2},
        {"a triple-quoted string", "\"\"\"doc ((( \" still doc\"\"\"\nf(x)", 1},
        {"a comment", "# ((((((\ng(h(x))", 2},
        {"more closing than opening", ")))(a)", 1},
    };
    // Surplus closing brackets do not take the depth below zero, so ")))(a)" gives 1.
    for (const auto& row : rows)
        EXPECT_EQ(NestingScan::bracketDepth(row.code), row.depth) << row.label;
}

TEST(NestingScan, FollowsValuesThroughContainersCallsAndTheMemo)
{
    const std::string proto = "\x80\x02";
    // Literals with zero bytes need the s suffix, or the string would end at the first zero. They
    // are split before "a" because it would otherwise be read as part of the hex escape.
    const struct {
        const char* label;
        std::string pickle;
        size_t depth;
    } rows[] = {
        {"an atom", proto + "N.", 0},
        {"a tuple of a tuple", proto + "N\x85\x85.", 2},
        {"a list of dicts", proto + "](}}e.", 2},
        // A list put in the memo, then filled after it was placed in another:
        // the depth counts what it holds in the end.
        {"a chain through the memo", proto + "]q\x00]q\x01h\x00h\x01" "a0]q\x02h\x01h\x02" "a0h\x02N\x85" "a0."s, 4},
        {"a call's arguments", proto + "c" + "m\nf\n" + "(N\x85t" + "R.", 3},
        {"a list holding itself", proto + "]q\x00h\x00" "a."s, 1},
    };
    for (const auto& row : rows) {
        const auto scanned = NestingScan::pickleDepth(row.pickle);
        EXPECT_FALSE(scanned.unreadable) << row.label << ": " << scanned.unreadable.value_or("");
        EXPECT_EQ(scanned.depth, row.depth) << row.label;
    }
    // The length field announces 255 bytes, but only three follow.
    EXPECT_TRUE(NestingScan::pickleDepth(proto + "X\xff\x00\x00\x00" "ab."s).unreadable) << "a string past the end";
    EXPECT_TRUE(NestingScan::pickleDepth(proto + "\xfe.").unreadable) << "an unknown opcode";
    EXPECT_TRUE(NestingScan::pickleDepth(proto + "N").unreadable) << "no stop";
}
