#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace vondrel {

class AppState;
class EmbeddingService;
class URLOpening;

namespace test {
class CapturedURLOpener;
class ReadingAnthropic;
} // namespace test

// The meeting chat's world for the window's tests: the bag-of-words embedder
// as the retrieval index's model, a loopback stand-in for the Anthropic API
// that answers questions (citing the listed source that holds a word) and
// drafts the follow-up e-mail, the mail client that takes the drafts, and
// readers for the files the share menu exports.
class ChatTestSupport : public QObject {
    Q_OBJECT
public:
    // Models, exports and nothing else are written under `folder`.
    explicit ChatTestSupport(std::filesystem::path folder, QObject* parent = nullptr);
    ~ChatTestSupport() override;

    // Handed to the program's environment before it is made. Every model
    // source the program asks for gets the bag-of-words model, so the index
    // never reaches for the Hub.
    std::shared_ptr<URLOpening> urlOpener() const;
    std::function<std::shared_ptr<EmbeddingService>(const std::string&)> embeddingServiceFactory() const;
    void attach(AppState& state) { state_ = &state; }

    // Starts the stand-in; its all-meetings answers cite the source that
    // mentions `word`.
    Q_INVOKABLE void start(const QString& word);
    Q_INVOKABLE int requestCount() const;
    // While held, the stand-in answers nothing; released, it answers what it was asked.
    Q_INVOKABLE void holdAnswers(bool held);
    // The system prompt of the stand-in's request `index`; "" when there is none.
    Q_INVOKABLE QString systemPrompt(int index) const;
    // Starts indexing the recordings' transcripts for retrieval.
    Q_INVOKABLE void index(const QStringList& ids);
    // No background work is under way (an index run has ended).
    Q_INVOKABLE bool isIdle() const;
    // The links the program opened, in order.
    Q_INVOKABLE QStringList openedURLs() const;

    // A folder the exports can be saved in.
    Q_INVOKABLE QString exportFolder() const;
    // {pages: [{mediaBox, text}], problems} of a PDF file.
    Q_INVOKABLE QVariantMap readPdf(const QString& file) const;
    // {html, problem} from unrtf.
    Q_INVOKABLE QVariantMap readRtf(const QString& file) const;
    // {width, height, corners: the four corner pixels' colour names}; an
    // empty map for a file that is no PNG.
    Q_INVOKABLE QVariantMap readPng(const QString& file) const;
    // The file's bytes as UTF-8.
    Q_INVOKABLE QString readText(const QString& file) const;

    // Stops the stand-in, forgets the opened links and deletes the exports.
    Q_INVOKABLE void reset();

private:
    std::filesystem::path folder_;
    AppState* state_ = nullptr;
    std::shared_ptr<test::CapturedURLOpener> mailClient_;
    std::unique_ptr<test::ReadingAnthropic> anthropic_;
};

} // namespace vondrel
