// Raw values of the local model catalogue's enumerations.
#include "VondrelCore/Records/RawValueTable.h"
#include "VondrelCore/Theme/VondrelColors.h"
#include "VondrelMac/LocalModels/ModelSortOption.h"
#include "VondrelMac/LocalModels/ModelTag.h"

namespace vondrel {

namespace {

// The template's count must match the rows, so a new tag needs its row here and the 8 raised. The
// table is read in both directions, from tag to text and back, so no two rows may share a text.
constexpr RawValueTable<ModelTag, 8> kModelTags{"ModelTag", {{
    {ModelTag::recommended, "Recommended"},
    {ModelTag::fast, "Fast"},
    {ModelTag::balanced, "Balanced"},
    {ModelTag::powerful, "Powerful"},
    {ModelTag::small, "Small"},
    {ModelTag::multilingual, "Multilingual"},
    {ModelTag::isNew, "New"},
    {ModelTag::cloud, "Cloud"},
}}};

// The texts describe the order a list ends up in and can differ from the enumerator's name: `size`
// reads "Smallest First" and `speed` reads "Fastest". Code that stores or passes a sort order as
// text has to use these exact strings.
constexpr RawValueTable<ModelSortOption, 5> kSortOptions{"ModelSortOption", {{
    {ModelSortOption::recommended, "Recommended"},
    {ModelSortOption::size, "Smallest First"},
    {ModelSortOption::quality, "Highest Quality"},
    {ModelSortOption::speed, "Fastest"},
    {ModelSortOption::newest, "Newest"},
}}};

} // namespace

std::string_view rawValue(ModelTag tag) { return kModelTags.rawValue(tag); }
std::optional<ModelTag> modelTagFromRawValue(std::string_view raw) { return kModelTags.fromRawValue(raw); }

// Several tags share a colour, so a colour alone doesn't identify a tag. The switch has no
// default, which lets the compiler warn when a new tag is not handled.
QColor color(ModelTag tag)
{
    switch (tag) {
    case ModelTag::recommended:
        return VondrelColors::mint();
    case ModelTag::fast:
    case ModelTag::small:
        return VondrelColors::sky();
    case ModelTag::balanced:
    case ModelTag::multilingual:
        return VondrelColors::mustard();
    case ModelTag::powerful:
    case ModelTag::cloud:
        return VondrelColors::lavender();
    // Leaves the switch for the final return, which also gives a colour to a value outside the
    // enumeration.
    case ModelTag::isNew:
        break;
    }
    return VondrelColors::tomato();
}

std::string_view rawValue(ModelSortOption option) { return kSortOptions.rawValue(option); }
std::optional<ModelSortOption> modelSortOptionFromRawValue(std::string_view raw) { return kSortOptions.fromRawValue(raw); }

} // namespace vondrel
