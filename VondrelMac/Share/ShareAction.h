#pragma once

#include "VondrelCore/Support/RawValues.h"

namespace vondrel {

// The share menu's items, top to bottom; the raw value is what QML names
// the item by.
enum class ShareAction {
    pdf,
    print,
    rtf,
    image,
    markdown,
    email,
    clipboard
};

constexpr platform::RawValueTable<ShareAction, 7> rawValueTable(ShareAction)
{
    return {"ShareAction", {{
        {ShareAction::pdf, "pdf"},
        {ShareAction::print, "print"},
        {ShareAction::rtf, "rtf"},
        {ShareAction::image, "image"},
        {ShareAction::markdown, "markdown"},
        {ShareAction::email, "email"},
        {ShareAction::clipboard, "clipboard"},
    }}};
}

} // namespace vondrel
