#include "bench/VondrelMac/NotesStandIn.h"

#include "Platform/Values/Json.h"

namespace vondrel::bench {

std::unique_ptr<platform::LoopbackServer> anthropicStandIn()
{
    auto server = std::make_unique<platform::LoopbackServer>(
        platform::LoopbackServer::Options{.security = platform::LoopbackServer::Security::tls, .hostNames = {"api.anthropic.com"}});
    server->post("/v1/messages", [](const httplib::Request& request, httplib::Response& response) {
        const bool title = platform::parseJson(request.body).value("max_tokens", 0) == 30;
        const std::string text = title ? "Quarterly Planning Review"
                                       : "## Decisions\n- Ship on Friday\n## Action items\n- Ana sends the notes";
        response.set_content(platform::writeJson({{"content", platform::Json::array({{{"type", "text"}, {"text", text}}})},
                                 {"usage", {{"input_tokens", 11}, {"output_tokens", 7}}}, {"stop_reason", "end_turn"}}),
            "application/json");
    });
    return server;
}

} // namespace vondrel::bench
