#include "Quarlek/Writers/WriteJSON.h"

#include "Platform/Values/Json.h"
#include "Quarlek/Records/TranscriptionResult.h"

namespace quarlek {

WriteOutcome WriteJSON::write(const TranscriptionResult& result, const std::string& file,
    const std::optional<ResultWriterOptions>&) const
{
    // A non-finite number fails the encoding, before the file is touched.
    return writeFile(file, ".json", [&] { return platform::writeJson(result.toJson(), {.prettyPrinted = true}); });
}

} // namespace quarlek
