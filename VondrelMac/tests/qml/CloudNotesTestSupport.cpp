#include "VondrelMac/tests/qml/CloudNotesTestSupport.h"

#include "Platform/Net/Testing/LoopbackServer.h"
#include "Platform/Values/Json.h"
#include "VondrelMac/AI/AIArea.h"
#include "VondrelMac/Library/LibraryArea.h"
#include "VondrelMac/Records/LibraryContents.h"
#include "VondrelMac/Library/LibraryFile.h"
#include "VondrelMac/Settings/SettingsArea.h"
#include "VondrelMac/State/AppState.h"

namespace vondrel {

CloudNotesTestSupport::CloudNotesTestSupport(AppState& state, QObject* parent)
    : QObject(parent)
    , state_(state)
{
}

CloudNotesTestSupport::~CloudNotesTestSupport() = default;

namespace {

std::string anthropicTextReply(const QString& text)
{
    return platform::writeJson({{"content", platform::Json::array({{{"type", "text"}, {"text", text.toStdString()}}})},
        {"usage", {{"input_tokens", 11}, {"output_tokens", 7}}}, {"stop_reason", "end_turn"}});
}

} // namespace

void CloudNotesTestSupport::start(const QString& notes, const QString& title)
{
    server_ = std::make_unique<platform::LoopbackServer>(
        platform::LoopbackServer::Options{platform::LoopbackServer::Security::tls, {"api.anthropic.com"}});
    server_->post("/v1/messages",
        [this, notesReply = anthropicTextReply(notes), titleReply = anthropicTextReply(title)](
            const httplib::Request& request, httplib::Response& response) {
            answers_.waitWhileHeld();
            const bool asksForTitle = request.body.find("Suggest a title.") != std::string::npos;
            response.set_content(asksForTitle ? titleReply : notesReply, "application/json");
        });
    state_.ai().setAPIKeyInputText(QStringLiteral("sk-ant-api03-loopback"));
    state_.ai().saveAPIKey();
    previousModel_ = state_.settings().aiSummaryModelRaw();
    state_.settings().setAISummaryModelRaw(QStringLiteral("sonnet"));
}

int CloudNotesTestSupport::requestCount() const
{
    return server_ ? static_cast<int>(server_->requestCount()) : 0;
}

QVariantMap CloudNotesTestSupport::notesInLibraryFile(const QString& id) const
{
    auto& library = state_.library();
    library.finishSavingLibrary();
    const auto contents = LibraryFile::read(library.recordingsDirectory());
    const auto uuid = platform::Uuid::fromString(id.toStdString());
    if (!contents || !uuid)
        return {};
    const auto found = contents->notes.find(*uuid);
    if (found == contents->notes.end())
        return {};
    return {{QStringLiteral("typed"), QString::fromStdString(found->second.typed)},
        {QStringLiteral("enhanced"), QString::fromStdString(found->second.enhanced.value_or(""))}};
}

void CloudNotesTestSupport::reset()
{
    transcription_.release();
    answers_.release();
    server_.reset();
    if (!previousModel_.isEmpty())
        state_.settings().setAISummaryModelRaw(previousModel_);
    previousModel_.clear();
}

QStringList CloudNotesTestSupport::requestBodies() const
{
    QStringList bodies;
    if (server_)
        for (const auto& request : server_->requests())
            bodies << QString::fromStdString(request.body);
    return bodies;
}

} // namespace vondrel
