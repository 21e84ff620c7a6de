/*
 * Maps each model tag to its badge colour, with related tags sharing one.
 */
#include "VondrelMac/LocalModels/ModelTag.h"

#include "VondrelCore/Theme/VondrelColors.h"

namespace vondrel {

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
    case ModelTag::isNew:
        break;
    }
    // isNew leaves the switch to end here, as would a value outside the enum, so every path
    // returns a colour.
    return VondrelColors::tomato();
}

} // namespace vondrel
