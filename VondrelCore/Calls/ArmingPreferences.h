#pragma once

namespace vondrel {

// How a detected call is armed. The banner fields are kept for whoever
// shows the banner; the arming itself reads only autoArm.
struct ArmingPreferences {
    // Arm a new call at once instead of asking through the banner.
    bool autoArm = false;
    bool autoDismissBanner = false;
    double bannerDismissDelay = 0;

    bool operator==(const ArmingPreferences&) const = default;
};

} // namespace vondrel
