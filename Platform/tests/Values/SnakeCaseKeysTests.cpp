/*
 * Checks the renaming of snake_case keys to camelCase, first on single strings, then on a whole
 * JSON object.
 */
#include "Platform/Values/Json.h"
#include "Platform/Values/SnakeCaseKeys.h"

#include <gtest/gtest.h>

using namespace platform;

TEST(SnakeCaseKeys, ConvertsLikeTheDecodersKeyRule)
{
    // Underscores at either end are set aside and put back around the converted middle:
    // "_private_key_" keeps both, while private_key becomes privateKey. "___" has no middle and
    // stays as it is.
    const std::pair<const char*, const char*> cases[] = {
        {"chunk_size", "chunkSize"},
        {"enc_n_layers", "encNLayers"},
        {"max_nspks", "maxNspks"},
        {"frame_duration_seconds", "frameDurationSeconds"},
        {"chunkSize", "chunkSize"},        // no underscore: unchanged
        {"n_MELS", "nMels"},               // later words lower-cased after their first letter
        {"a__b", "aB"},                    // empty words vanish
        {"_private_key_", "_privateKey_"}, // outer underscores stay
        {"_leading", "_leading"},
        {"___", "___"},
        {"", ""},
    };
    for (const auto& [snake, camel] : cases)
        EXPECT_EQ(keyFromSnakeCase(snake), camel) << snake;
}

TEST(SnakeCaseKeys, ConvertsAnObjectsOwnKeysOnly)
{
    // Only n_mels is renamed; inner_key sits one level down and must survive.
    const Json object = parseJson(R"({"n_mels": 8, "nested": {"inner_key": 1}})");
    const Json converted = keysFromSnakeCase(object);
    EXPECT_EQ(converted.at("nMels"), 8);
    EXPECT_TRUE(converted.at("nested").contains("inner_key"));
    // A value that is not an object comes back unchanged.
    EXPECT_EQ(keysFromSnakeCase(Json::array({1, 2})), Json::array({1, 2}));
}
