#pragma once

#include <string>

namespace vondrel {

// Opens a URL with the application the desktop chooses for it.
class URLOpening {
public:
    virtual ~URLOpening() = default;
    // Returns whether an application took the URL; throws when it could not
    // even be offered (the reason is the exception's text).
    virtual bool open(const std::string& url) = 0;
};

} // namespace vondrel
