/*
 * Checks a table that gives the 256 byte values one character apiece, and the way back from
 * character to byte. The first two tests pin the table itself, the last one the function that
 * turns a whole string back into bytes.
 */
#include "Platform/Tokenizers/ByteLevelAlphabet.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace platform::tokenizers;

TEST(ByteLevelAlphabet, EveryByteHasItsOwnCharacterAndReadsBack)
{
    std::set<std::string> characters;
    for (int byte = 0; byte < 256; ++byte) {
        const auto& character = byteToCharacter(uint8_t(byte));
        characters.insert(character);
        EXPECT_EQ(characterToByte(character), std::optional<uint8_t>(uint8_t(byte))) << byte;
    }
    EXPECT_EQ(characters.size(), 256U);
}

TEST(ByteLevelAlphabet, PrintableBytesStandForThemselvesAndTheOthersFollow256)
{
    struct Case {
        std::string character;
        std::optional<uint8_t> byte;
    };
    const Case cases[] = {
        {"!", 33},
        {"~", 126},
        {"\u00A1", 161},
        {"\u00AC", 172},
        {"\u00AE", 174},
        {"\u00FF", 255},
        {"\u0100", 0},
        {"\u0120", 32}, // the space
        {"\u0121", 127},
        {"\u0143", 173}, // the last of the 68 shifted bytes
        {" ", std::nullopt},
        {"\u0144", std::nullopt},
        {"ab", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [character, byte] : cases)
        EXPECT_EQ(characterToByte(character), byte) << character;
}

TEST(ByteLevelAlphabet, CharactersToBytesIsAllOrNothing)
{
    std::string bytes = "x";
    EXPECT_TRUE(charactersToBytes("hi\u0120there", bytes));
    EXPECT_EQ(bytes, "xhi there");
    // A plain space is not in the alphabet, since byte 32 is written as U+0120. The call fails
    // although "hi" could be read, and the output keeps what the first call left there: no partial
    // "hi" is appended to it.
    EXPECT_FALSE(charactersToBytes("hi there", bytes));
    EXPECT_EQ(bytes, "xhi there");
}
