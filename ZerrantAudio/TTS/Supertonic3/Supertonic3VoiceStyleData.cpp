/*
 * Converts a voice style between JSON text and its struct form. Decoding and encoding each send
 * both tensors through one shared helper, so the key names in the two helpers must stay in step
 * for a written style to be readable again.
 */
#include "ZerrantAudio/TTS/Supertonic3/Supertonic3VoiceStyleData.h"

#include "Platform/Values/Json.h"

namespace zerrant {

namespace {

Supertonic3VoiceStyleData::Component supertonicDecodeStyleComponent(const platform::Json& document, const char* key)
{
    const auto object = platform::requiredValue<platform::Json>(document, key);
    Supertonic3VoiceStyleData::Component component;
    component.data = platform::requiredValue<std::vector<std::vector<std::vector<float>>>>(object, "data");
    component.dims = platform::requiredValue<std::vector<int64_t>>(object, "dims");
    component.type = platform::requiredValue<std::string>(object, "type");
    return component;
}

platform::Json supertonicEncodeStyleComponent(const Supertonic3VoiceStyleData::Component& component)
{
    platform::Json object = platform::Json::object();
    object["data"] = component.data;
    object["dims"] = component.dims;
    object["type"] = component.type;
    return object;
}

} // namespace

Supertonic3VoiceStyleData Supertonic3VoiceStyleData::decode(std::string_view json)
{
    const auto document = platform::parseJson(json);
    // Valid JSON may also be an array or a bare number, so this is settled before any key is
    // looked up.
    if (!document.is_object())
        throw platform::JsonError("Expected an object.");
    // Braced initialisers run left to right, so a fault in style_ttl is reported before one in
    // style_dp.
    return {supertonicDecodeStyleComponent(document, "style_ttl"), supertonicDecodeStyleComponent(document, "style_dp")};
}

std::string Supertonic3VoiceStyleData::encode() const
{
    platform::Json document = platform::Json::object();
    document["style_ttl"] = supertonicEncodeStyleComponent(styleTtl);
    document["style_dp"] = supertonicEncodeStyleComponent(styleDp);
    return platform::writeJson(document);
}

} // namespace zerrant
