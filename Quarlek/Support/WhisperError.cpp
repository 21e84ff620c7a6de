/*
 * Hands out an error's message for display and logs it on the way.
 */
#include "Quarlek/Support/WhisperError.h"

#include "Quarlek/Support/Logging.h"

namespace quarlek {

std::string WhisperError::errorDescription() const
{
    Logging::write(Logging::Level::error, message());
    return message();
}

} // namespace quarlek
