/*
 * Fills in whichever services and factories the caller left unset, so that a caller can supply
 * replacements for some and get the standard ones for the rest.
 */
#include "VondrelMac/State/AppStateEnvironment.h"

#include "Platform/Files/Folders.h"
#include "Platform/Secrets/SecretServiceKeyStore.h"

#include <pwd.h>
#include <unistd.h>

namespace vondrel {

void AppStateEnvironment::completeWithDefaults()
{
    if (!settings)
        settings = std::make_shared<SettingsStore>();
    if (!keyStore)
        keyStore = std::make_shared<platform::SecretServiceKeyStore>();
    if (!accountFullName)
        accountFullName = &AppStateEnvironment::systemAccountFullName;
    if (!clock)
        clock = platform::Clock::system();
    // Only the factory is set here; no manager is created until someone calls it.
    if (!makeLocalModelManager)
        makeLocalModelManager = [] { return std::make_shared<LocalModelManager>(); };
    if (!makeLocalInferenceServer)
        makeLocalInferenceServer = [] { return std::make_shared<LocalInferenceServer>(); };
    if (!makeWhisper)
        makeWhisper = [] { return std::make_shared<QuarlekEngine>(); };
    if (!retrievalFolder)
        retrievalFolder = platform::applicationSupportDirectory() / "Vondrel";
}

std::string AppStateEnvironment::systemAccountFullName()
{
    // The user may have no entry, or one without this field; both give an empty name.
    const passwd* entry = ::getpwuid(::getuid());
    if (!entry || !entry->pw_gecos)
        return {};
    // The full name is the first comma-separated field of the GECOS entry.
    const std::string gecos = entry->pw_gecos;
    // "Full Name,Room 4" gives "Full Name". Without a comma, find() returns npos and the whole
    // text is kept.
    return gecos.substr(0, gecos.find(','));
}

} // namespace vondrel
