#pragma once

#include "VondrelMac/Environment/AppStateEnvironment.h"

namespace vondrel {

// The environment the program runs on: every member `given` leaves empty
// gets the program's own: the user's settings file, the Secret Service, the
// process environment, the account's full name, the real clock, the
// desktop's dialogs and the services of this build.
AppStateEnvironment programEnvironment(AppStateEnvironment given = {});

} // namespace vondrel
