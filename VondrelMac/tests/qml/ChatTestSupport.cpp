#include "VondrelMac/tests/qml/ChatTestSupport.h"

#include "Platform/Files/AtomicFile.h"
#include "Platform/ML/Testing/TinyBert.h"
#include "VondrelCore/Records/RecordingDisplay.h"
#include "VondrelCore/Retrieval/EmbeddingService.h"
#include "VondrelMac/Knowledge/KnowledgeArea.h"
#include "VondrelMac/Library/LibraryArea.h"
#include "VondrelMac/State/AppState.h"
#include "VondrelMac/tests/Share/RtfReading.h"
#include "VondrelMac/tests/State/CapturedURLOpener.h"
#include "VondrelMac/tests/State/PdfParsing.h"
#include "VondrelMac/tests/State/ReadingAnthropic.h"

#include <QColor>
#include <QImage>

#include <algorithm>
#include <chrono>

namespace vondrel {

namespace fs = std::filesystem;
using platform::Uuid;

ChatTestSupport::ChatTestSupport(fs::path folder, QObject* parent)
    : QObject(parent)
    , folder_(std::move(folder))
    , mailClient_(std::make_shared<test::CapturedURLOpener>())
{
    fs::create_directories(folder_ / "exports");
}

ChatTestSupport::~ChatTestSupport() = default;

std::shared_ptr<URLOpening> ChatTestSupport::urlOpener() const
{
    return mailClient_;
}

std::function<std::shared_ptr<EmbeddingService>(const std::string&)> ChatTestSupport::embeddingServiceFactory() const
{
    // Written when the program first indexes or searches, which most
    // tests never do.
    return [model = folder_ / "bag-of-words"](const std::string&) {
        platform::testsupport::TinyBert bert;
        bert.bagOfWords = true;
        return EmbeddingService::fromModelURL(bert.write(model));
    };
}

void ChatTestSupport::start(const QString& word)
{
    anthropic_ = std::make_unique<test::ReadingAnthropic>(word.toStdString());
}

void ChatTestSupport::holdAnswers(bool held)
{
    if (anthropic_)
        anthropic_->hold(held);
}

int ChatTestSupport::requestCount() const
{
    return anthropic_ ? static_cast<int>(anthropic_->server.requestCount()) : 0;
}

QString ChatTestSupport::systemPrompt(int index) const
{
    if (!anthropic_)
        return {};
    const auto requests = anthropic_->server.requests();
    if (index < 0 || index >= static_cast<int>(requests.size()))
        return {};
    return QString::fromStdString(test::ReadingAnthropic::systemPrompt(requests[static_cast<size_t>(index)].body));
}

void ChatTestSupport::index(const QStringList& ids)
{
    auto& library = state_->library();
    for (const auto& text : ids) {
        const auto id = Uuid::fromString(text.toStdString()).value();
        const auto& recordings = library.allRecordings();
        const auto entry = std::find_if(recordings.begin(), recordings.end(), [&](const auto& r) { return r.id == id; });
        state_->knowledge().indexRecordingForRAG({id, entry->title, entry->date, library.transcriptByRecording().at(id)});
    }
}

bool ChatTestSupport::isIdle() const
{
    // A moment: a wait of none never looks.
    return state_->waitForBackgroundWork(std::chrono::milliseconds(5));
}

QStringList ChatTestSupport::openedURLs() const
{
    QStringList urls;
    for (const auto& url : mailClient_->urlsSoFar())
        urls << QString::fromStdString(url);
    return urls;
}

QString ChatTestSupport::exportFolder() const
{
    return QString::fromStdString((folder_ / "exports").string());
}

QVariantMap ChatTestSupport::readPdf(const QString& file) const
{
    QVariantList pages;
    QStringList problems;
    try {
        const auto document = test::parsePdf(platform::readFile(file.toStdString()));
        for (const auto& page : document.pages) {
            QVariantList box;
            for (const double value : page.mediaBox)
                box << value;
            pages << QVariantMap{{QStringLiteral("mediaBox"), box}, {QStringLiteral("text"), QString::fromStdString(page.text)}};
        }
        for (const auto& problem : document.problems)
            problems << QString::fromStdString(problem);
    } catch (const std::exception& error) {
        problems << QString::fromUtf8(error.what());
    }
    return {{QStringLiteral("pages"), pages}, {QStringLiteral("problems"), problems}};
}

QVariantMap ChatTestSupport::readRtf(const QString& file) const
{
    const auto reading = test::readRtfAsHtml(file.toStdString());
    return {{QStringLiteral("html"), QString::fromStdString(reading.html)},
        {QStringLiteral("problem"), QString::fromStdString(reading.problem)}};
}

QVariantMap ChatTestSupport::readPng(const QString& file) const
{
    const QImage image(file, "PNG");
    if (image.isNull())
        return {};
    const int right = image.width() - 1;
    const int bottom = image.height() - 1;
    QStringList corners;
    for (const auto& [x, y] : {std::pair(0, 0), std::pair(right, 0), std::pair(0, bottom), std::pair(right, bottom)})
        corners << image.pixelColor(x, y).name(QColor::HexArgb);
    return {{QStringLiteral("width"), image.width()}, {QStringLiteral("height"), image.height()},
        {QStringLiteral("corners"), corners}};
}

QString ChatTestSupport::readText(const QString& file) const
{
    try {
        return QString::fromStdString(platform::readFile(file.toStdString()));
    } catch (const std::exception&) {
        return {};
    }
}

void ChatTestSupport::reset()
{
    anthropic_.reset();
    mailClient_->forget();
    std::error_code ignored;
    fs::remove_all(folder_ / "exports", ignored);
    fs::create_directories(folder_ / "exports", ignored);
}

} // namespace vondrel
