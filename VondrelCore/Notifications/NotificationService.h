#pragma once

#include <string>

namespace vondrel {

// Shows notifications of the desktop. Both calls may come from any thread.
class NotificationService {
public:
    virtual ~NotificationService() = default;
    // Whether notifications can be shown at all (on the desktop: whether a
    // notification server is on the session bus).
    virtual bool isAuthorized() = 0;
    // Shows one notification without sound. Throws std::runtime_error when it
    // cannot be handed over.
    virtual void notify(const std::string& title, const std::string& body) = 0;
};

} // namespace vondrel
