#pragma once

#include "VondrelCore/Support/RawValues.h"

namespace vondrel {

// Which recordings the recordings list shows. A folder filter carries the
// folder's id and a person filter the person's name beside the kind.
enum class SidebarFilter {
    folder,
    person,
    all,
    calls,
    memos
};

constexpr platform::RawValueTable<SidebarFilter, 5> rawValueTable(SidebarFilter)
{
    return {"SidebarFilter", {{
        {SidebarFilter::folder, "folder"},
        {SidebarFilter::person, "person"},
        {SidebarFilter::all, "all"},
        {SidebarFilter::calls, "calls"},
        {SidebarFilter::memos, "memos"},
    }}};
}

} // namespace vondrel
