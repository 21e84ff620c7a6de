/*
 * Runs the chat about one meeting or across all indexed ones. A question is first stored in its
 * recording's conversation, then the chosen scope decides whether the model gets that meeting's
 * transcript or passages found in the retrieval index. The model works in a background task, and
 * the reply returns to the main thread. A per-recording clear counter, noted when the question is
 * asked and compared when the reply arrives, keeps late answers out of conversations emptied in
 * between.
 */
#include "VondrelMac/Knowledge/KnowledgeArea.h"

#include "VondrelMac/AI/AIArea.h"
#include "VondrelMac/Library/LibraryArea.h"
#include "VondrelMac/Settings/SettingsArea.h"

#include "Platform/Concurrency/CancellationError.h"
#include "Platform/Text/TextCase.h"
#include "VondrelCore/AI/PromptTemplates.h"
#include "VondrelCore/AI/TextGenerationProvider.h"
#include "VondrelCore/Retrieval/ChunkStore.h"
#include "VondrelCore/Retrieval/EmbeddingService.h"
#include "VondrelCore/Retrieval/RAGAssembler.h"
#include "VondrelCore/Retrieval/VectorStore.h"
#include "VondrelCore/Threading/BackgroundTasks.h"
#include "VondrelCore/Threading/MainThreadCall.h"
#include "VondrelMac/Environment/AppStateEnvironment.h"

#include <algorithm>
#include <limits>

namespace vondrel {

using platform::Uuid;

namespace {

// Caps the length of an answer about one meeting; an answer across meetings may take twice as many
// tokens.
constexpr int kMeetingAnswerTokens = 1024;
constexpr int kAllMeetingsAnswerTokens = 2048;
constexpr int64_t kRetrievalHits = 10;

constexpr const char* kChatOffline = "Offline mode is active. Switch to a local model or disable offline mode to chat.";
constexpr const char* kNoTranscriptYet = "No transcript available yet.";
constexpr const char* kNoCrossMeetingSearch = "Cross-meeting search requires macOS 15 or later.";
constexpr const char* kNothingIndexed = "No indexed meetings found.";
// The exception's text is appended directly, hence the trailing space.
constexpr const char* kChatFailed = "Sorry, I couldn't answer: ";

// The number in a "[src-N]" tag; unknown shapes sort last.
size_t tagNumber(const std::string& tag)
{
    constexpr std::string_view prefix = "[src-";
    // Searching backwards from position 0 can only match at the start, so this is a plain prefix
    // test.
    if (tag.rfind(prefix, 0) != 0)
        return std::numeric_limits<size_t>::max();
    try {
        // stoul stops at the first character that is no digit: "[src-10]" leaves "10]" and gives
        // 10. Without digits, as in "[src-]", or with a number too large, it throws and the tag
        // sorts last.
        return std::stoul(tag.substr(prefix.size()));
    } catch (const std::exception&) {
        return std::numeric_limits<size_t>::max();
    }
}

// One citation per source, in tag order ("[src-10]" after "[src-9]").
std::vector<ChatMessage::Citation> chatCitations(const std::unordered_map<Uuid, RAGSource>& sources)
{
    std::vector<ChatMessage::Citation> citations;
    for (const auto& [id, source] : sources)
        citations.push_back({source.recordingID, source.title, source.date, source.tag});
    // The map has no defined order, so sorting makes the list stable. Comparing numbers puts 9
    // before 10, which text order would not; tags without a readable number share the same maximum
    // and are ordered by their text.
    std::sort(citations.begin(), citations.end(), [](const auto& a, const auto& b) {
        return std::pair(tagNumber(a.tag), a.tag) < std::pair(tagNumber(b.tag), b.tag);
    });
    return citations;
}

} // namespace

// ---- Meeting chat --------------------------------------------------------------------------

void KnowledgeArea::sendChatMessage()
{
    // Line feeds belong to the question.
    const std::string question = platform::trimmingHorizontalWhitespace(state_.chatInput);
    // Nothing has been changed yet at this point, so the typed text stays in the input.
    if (question.empty() || !library_.activeRecordingID())
        return;
    // Copied, because the user may open another recording before the answer arrives.
    const Uuid recordingID = *library_.activeRecordingID();
    auto chats = state_.chatByRecording;
    chats[recordingID].push_back({Uuid::random(), ChatMessage::Role::user, question, std::nullopt});
    setChatByRecording(std::move(chats));
    setChatInput({});
    // The question stays in the conversation and gets its reply at once. No pending answer has
    // been counted yet, so there is none to take back.
    if (settings_.offlineBlocksSummaryModel()) {
        appendAssistantMessage(recordingID, kChatOffline);
        return;
    }
    countPendingAnswer(recordingID, +1);

    // Each answer goes to the conversation it was asked in, unless that was
    // cleared meanwhile, and ends that conversation's wait for it.
    const auto finish = [this, recordingID, clears = state_.chatClears[recordingID]](
                            std::string text, std::optional<std::vector<ChatMessage::Citation>> citations) {
        // Conversations and counts are changed on the main thread, while finish is also called
        // from background tasks.
        runOnMainThread(this, [this, recordingID, clears, text = std::move(text), citations = std::move(citations)]() mutable {
            // If the counter was 0 when the question was asked and clearChat has since made it 1,
            // the answer is dropped.
            if (state_.chatClears[recordingID] == clears)
                appendAssistantMessage(recordingID, std::move(text), std::move(citations));
            // Outside the condition, so a dropped answer also ends the wait it was counted for.
            countPendingAnswer(recordingID, -1);
        });
    };
    // Failures of the model, the embedding or the provider choice become the reply.
    const auto answerIn = [this, finish](std::string name, std::function<void()> work) {
        services_.background.start(std::move(name), [finish, work = std::move(work)] {
            try {
                work();
            } catch (const platform::CancellationError&) {
                // Rethrown so that a cancelled task is not shown as a failed answer.
                throw;
            } catch (const std::exception& error) {
                finish(kChatFailed + std::string(error.what()), std::nullopt);
            }
        });
    };

    // The scope is read once, when the question is sent; changing it later does not redirect an
    // answer already under way.
    if (state_.chatScope == ChatScope::thisMeeting) {
        // Read before the task starts, so the answer rests on the transcript as it stood when the
        // question was asked.
        const std::string transcript = library_.transcriptForPrompt(recordingID);
        if (transcript.empty()) {
            finish(kNoTranscriptYet, std::nullopt);
            return;
        }
        answerIn("Answering about " + recordingID.toString(), [this, finish, transcript, question] {
            // The AI area is asked on the main thread, and the task waits for its reply. The
            // client is therefore the one active when the task runs, not when the question was
            // sent.
            const auto provider = callOnMainThread(this, [this] { return ai_.activeLLMClient(); });
            const auto system = PromptTemplates::fill(
                PromptTemplates::meetingQA, {{"TRANSCRIPT", transcript}, {"QUERY", question}});
            finish(provider->generate(system, question, kMeetingAnswerTokens), std::nullopt);
        });
        return;
    }

    // Checked before the stores are requested, since asking for them creates them on first use.
    if (!services_.environment.retrievalIndexing) {
        finish(kNoCrossMeetingSearch, std::nullopt);
        return;
    }
    answerIn("Answering across meetings",
        [this, finish, question, embedder = embeddingService(), vectors = vectorStore(), chunks = chunkStore()] {
            // Loading happens inside the task, so the window need not wait for it and a failure
            // becomes the reply.
            embedder->loadModel();
            const auto context = RAGAssembler::retrieve(
                question, *embedder, *vectors, *chunks, kRetrievalHits, std::numeric_limits<size_t>::max());
            // Without any passage the model is not asked at all.
            if (context.chunks.empty()) {
                finish(kNothingIndexed, std::nullopt);
                return;
            }
            const auto provider = callOnMainThread(this, [this] { return ai_.activeLLMClient(); });
            const auto system = PromptTemplates::fill(
                PromptTemplates::ragQA, {{"CONTEXT", context.formattedPrompt}, {"QUERY", question}});
            // Only this path attaches citations, built from the sources that retrieval returned.
            finish(provider->generate(system, question, kAllMeetingsAnswerTokens), chatCitations(context.sourceMap));
        });
}

void KnowledgeArea::clearChat(const Uuid& recordingID)
{
    // Raised even when there is no conversation to empty, so it has to come before the early
    // return.
    ++state_.chatClears[recordingID];
    if (!state_.chatByRecording.contains(recordingID))
        return;
    auto chats = state_.chatByRecording;
    // The entry stays in the map with no messages.
    chats[recordingID].clear();
    setChatByRecording(std::move(chats));
}

void KnowledgeArea::clearChat(const QString& recordingID)
{
    if (const auto id = Uuid::fromString(recordingID.toStdString()))
        clearChat(*id);
}

void KnowledgeArea::chooseChatScope(const QString& scope, const QString& recordingID)
{
    const ChatScope before = state_.chatScope;
    setChatScopeRaw(scope);
    // Compares the scope itself and not the text, so the conversation is emptied only if the
    // stored scope really changed.
    if (state_.chatScope != before)
        clearChat(recordingID);
}

QString KnowledgeArea::chatRecordingIDText() const
{
    return state_.chatPageRecordingID ? QString::fromStdString(state_.chatPageRecordingID->toString()) : QString();
}

void KnowledgeArea::setChatRecordingIDText(const QString& recordingID)
{
    // Empty or unreadable text gives no id, which hands the chat list back to the active
    // recording.
    const auto id = Uuid::fromString(recordingID.toStdString());
    if (id == state_.chatPageRecordingID)
        return;
    state_.chatPageRecordingID = id;
    emit chatRecordingIDChanged();
    // The constructor does not connect chatRecordingIDChanged to the list, so it is refilled here,
    // after the new id is stored.
    showOpenConversation();
}

void KnowledgeArea::appendAssistantMessage(
    const Uuid& recordingID, std::string text, std::optional<std::vector<ChatMessage::Citation>> citations)
{
    auto chats = state_.chatByRecording;
    // Creates the conversation if it does not exist, which is why finish checks the clear counter
    // before calling this.
    chats[recordingID].push_back({Uuid::random(), ChatMessage::Role::assistant, std::move(text), std::move(citations)});
    setChatByRecording(std::move(chats));
}

} // namespace vondrel
