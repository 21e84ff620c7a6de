#pragma once

#include "VondrelCore/Notifications/NotificationService.h"

namespace vondrel {

// Notifications through the freedesktop notification server
// (org.freedesktop.Notifications) on the session bus.
class FreedesktopNotificationService final : public NotificationService {
public:
    bool isAuthorized() override;
    void notify(const std::string& title, const std::string& body) override;
};

} // namespace vondrel
