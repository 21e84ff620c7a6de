#pragma once

#include "Platform/Values/Date.h"
#include "Platform/Values/Uuid.h"
#include "VondrelCore/Records/ChatMessage.h"
#include "VondrelMac/Areas/AreaSupport.h"
#include "VondrelMac/Knowledge/KnowledgeState.h"
#include "VondrelMac/Knowledge/RetrievalState.h"
#include "VondrelMac/Records/IndexJob.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vondrel {

class AIArea;
class ChatMessageListModel;
class ChunkStore;
class EmbeddingService;
class LibraryArea;
class RecipeListModel;
class SearchResultListModel;
class SettingsArea;
class VectorStore;
struct CalendarEvent;
struct Recipe;
struct RecordingDisplay;
namespace RAGIndexing {
struct Index;
}

// What the AI makes of the stored meetings: the chat about the open
// recording (or across all of them), the recipes and their runs, the
// follow-up e-mail, the Markdown and PDF exports, and the retrieval index
// that cross-meeting answers and briefs search. Chats live in memory only;
// recipes are stored with the library.
class KnowledgeArea : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Reached as AppState.knowledge")
    Q_MOC_INCLUDE("VondrelMac/Knowledge/ChatMessageListModel.h")
    Q_MOC_INCLUDE("VondrelMac/Knowledge/RecipeListModel.h")
    // The library's recipes, in its order.
    Q_PROPERTY(vondrel::RecipeListModel* recipes READ recipeList CONSTANT)
    // The conversation of the page named by chatRecordingID, else of the
    // active recording; empty when there is neither.
    Q_PROPERTY(vondrel::ChatMessageListModel* chatMessages READ chatMessageList CONSTANT)
    // Each meeting's last recipe result: recording id to text; a meeting
    // without one is missing.
    Q_PROPERTY(QVariantMap recipeOutputs READ recipeOutputsMap NOTIFY recipeOutputChanged)
    Q_PROPERTY(bool isRunningRecipe READ isRunningRecipe NOTIFY isRunningRecipeChanged)
    // The recording the running recipe works on; empty when none runs.
    Q_PROPERTY(QString runningRecipeRecordingID READ runningRecipeRecordingIDText NOTIFY runningRecipeRecordingIDChanged)
    Q_PROPERTY(QString activeRecipeID READ activeRecipeIDText NOTIFY activeRecipeIDChanged)
    Q_PROPERTY(bool isDraftingEmail READ isDraftingEmail NOTIFY isDraftingEmailChanged)
    // The recording whose follow-up e-mail is being drafted; empty when none is.
    Q_PROPERTY(QString draftingEmailRecordingID READ draftingEmailRecordingIDText NOTIFY draftingEmailRecordingIDChanged)
    Q_PROPERTY(QString chatInput READ chatInputText WRITE setChatInputText NOTIFY chatInputChanged)
    // An answer is being produced for some meeting.
    Q_PROPERTY(bool isChatting READ isChatting NOTIFY isChattingChanged)
    // The recordings whose conversations wait for an answer.
    Q_PROPERTY(QStringList chattingRecordingIDs READ chattingRecordingIDs NOTIFY chattingRecordingIDsChanged)
    Q_PROPERTY(QString chatScope READ chatScopeRaw WRITE setChatScopeRaw NOTIFY chatScopeChanged)
    // The search overlay's hits across the library, for the query QML sets on it.
    Q_MOC_INCLUDE("VondrelMac/Knowledge/SearchResultListModel.h")
    Q_PROPERTY(vondrel::SearchResultListModel* searchResults READ searchResultList CONSTANT)

public:
    template <typename Value>
    using ByRecording = std::map<platform::Uuid, Value>;

    // What the area asks of areas that AppState still holds itself.
    struct Neighbours {
        // Some stored turn of the recording says something besides silence.
        std::function<bool(const platform::Uuid&)> hasUsableTranscript;
        // The calendar event a meeting at this time belongs to.
        std::function<std::optional<CalendarEvent>(platform::Date)> calendarEventAt;
    };

    KnowledgeArea(AreaServices services, LibraryArea& library, AIArea& ai, SettingsArea& settings, Neighbours neighbours,
        QObject* parent = nullptr);
    ~KnowledgeArea() override;

    // ---- Chat (KnowledgeAreaChat.cpp) --------------------------------------------------------
    const std::string& chatInput() const { return state_.chatInput; }
    void setChatInput(std::string value);
    const ByRecording<std::vector<ChatMessage>>& chatByRecording() const { return state_.chatByRecording; }
    void setChatByRecording(ByRecording<std::vector<ChatMessage>> value);
    bool isChatting() const { return !state_.pendingAnswersByRecording.empty(); }
    // An answer for this recording's conversation is being produced.
    bool isChattingAbout(const platform::Uuid& recordingID) const;
    // How many answers each conversation waits for; none is listed with 0.
    const ByRecording<int>& pendingAnswersByRecording() const { return state_.pendingAnswersByRecording; }
    void setPendingAnswersByRecording(ByRecording<int> value);
    QStringList chattingRecordingIDs() const;
    ChatScope chatScope() const { return state_.chatScope; }
    void setChatScope(ChatScope value);
    // Sends chatInput about the open recording; the answer arrives later in
    // that recording's conversation, whichever is open by then, and only
    // that conversation shows it thinking meanwhile.
    Q_INVOKABLE void sendChatMessage();
    void appendAssistantMessage(const platform::Uuid& recordingID, std::string text,
        std::optional<std::vector<ChatMessage::Citation>> citations = std::nullopt);

    // A meeting page's own conversation: emptied by a change of scope made on
    // that page, so an answer still pending for it is dropped when it comes
    // (no answer without its question) and only ends the thinking indicator.
    void clearChat(const platform::Uuid& recordingID);
    Q_INVOKABLE void clearChat(const QString& recordingID);
    // A scope picker on the page of `recordingID`: a different scope empties
    // that page's conversation; choosing the current one changes nothing.
    Q_INVOKABLE void chooseChatScope(const QString& scope, const QString& recordingID);
    // The meeting whose conversation chatMessages shows: the page on screen
    // once the window names it (empty gives the active recording back).
    Q_PROPERTY(QString chatRecordingID READ chatRecordingIDText WRITE setChatRecordingIDText NOTIFY chatRecordingIDChanged)
    QString chatRecordingIDText() const;
    void setChatRecordingIDText(const QString& recordingID);
    Q_SIGNAL void chatRecordingIDChanged();

    // ---- Recipes (KnowledgeAreaRecipes.cpp) --------------------------------------------------
    // The recording's last result or failure text.
    std::optional<std::string> recipeOutput(const platform::Uuid& recordingID) const;
    const ByRecording<std::string>& recipeOutputByRecording() const { return state_.recipeOutputByRecording; }
    void setRecipeOutputByRecording(ByRecording<std::string> value);
    void setRecipeOutput(const platform::Uuid& recordingID, std::optional<std::string> value);
    bool isRunningRecipe() const { return state_.runningRecipeRecordingID.has_value(); }
    const std::optional<platform::Uuid>& runningRecipeRecordingID() const { return state_.runningRecipeRecordingID; }
    void setRunningRecipeRecordingID(std::optional<platform::Uuid> value);
    QString runningRecipeRecordingIDText() const;
    const std::optional<platform::Uuid>& activeRecipeID() const { return state_.activeRecipeID; }
    void setActiveRecipeID(std::optional<platform::Uuid> value);
    // Puts a user recipe at the front and saves.
    void addRecipe(Recipe recipe);
    // Replace or remove the stored recipe with the argument's id, then save;
    // an unknown id, or deleting a built-in, changes and saves nothing.
    void updateRecipe(const Recipe& recipe);
    void deleteRecipe(const Recipe& recipe);
    // One recipe runs at a time; its result or failure lands in the
    // recording's output. A run asked for on another recording meanwhile is
    // refused there with a notice in that recording's output; one asked for
    // on the same recording changes nothing. The result of a run whose
    // recording left the library goes nowhere.
    void runRecipe(const Recipe& recipe, const platform::Uuid& recordingID);
    // The recipe sheets' forms. A recipe is the map RecipeListModel hands
    // out (recipeMap); a map that does not decode changes nothing and logs a
    // warning. Removal and runs go by ids, a run taking the stored recipe of
    // that id at the moment of the call; unknown ids do nothing.
    Q_INVOKABLE void addRecipe(const QVariantMap& recipe);
    Q_INVOKABLE void updateRecipe(const QVariantMap& recipe);
    Q_INVOKABLE void deleteRecipe(const QString& id);
    Q_INVOKABLE void runRecipe(const QString& recipeID, const QString& recordingID);
    // The result panel's close: no output for that recording until its next run ends.
    Q_INVOKABLE void clearRecipeOutput(const QString& recordingID);
    // Adds the built-in recipes the library lacks (when it loads and at start-up).
    void mergeBuiltInRecipes();

    // ---- Follow-up e-mail (KnowledgeAreaEmail.cpp) --------------------------------------------
    bool isDraftingEmail() const { return state_.draftingEmailRecordingID.has_value(); }
    const std::optional<platform::Uuid>& draftingEmailRecordingID() const { return state_.draftingEmailRecordingID; }
    void setDraftingEmailRecordingID(std::optional<platform::Uuid> value);
    QString draftingEmailRecordingIDText() const;
    // Drafts the open recording's follow-up e-mail and hands it to the mail
    // client; reports through the alert.
    Q_INVOKABLE void draftFollowUpEmail();
    // Selects the recording, then drafts its e-mail.
    void requestFollowUpEmail(const platform::Uuid& recordingID);
    Q_INVOKABLE void requestFollowUpEmail(const QString& recordingID);

    // ---- Exports (KnowledgeAreaExport.cpp) ---------------------------------------------------
    std::string markdownDocument(const RecordingDisplay& recording, const platform::Uuid& recordingID) const;
    // Save the open recording where the save panel says; report through the alert.
    Q_INVOKABLE void exportMarkdown();
    Q_INVOKABLE void exportPDF();
    // Copies the open recording's audio file into the folder the user picks,
    // named after its title (KnowledgeAreaAudioExport.cpp); reports through
    // the alert. A missing file is told before any folder is asked for.
    Q_INVOKABLE void exportAudio();

    // ---- Retrieval index (KnowledgeAreaRetrieval.cpp) ------------------------------------------
    // One store each for the process, made on first use.
    const std::shared_ptr<EmbeddingService>& embeddingService();
    std::shared_ptr<VectorStore> vectorStore();
    std::shared_ptr<ChunkStore> chunkStore();
    // The stores and the write gate every run and removal shares.
    RAGIndexing::Index ragIndex();
    // Indexes one recording in background work: its chunks and vectors
    // replaced, both files saved, the manifest told; failures are printed.
    // A run of the recording asked for before stops and writes nothing.
    void indexRecordingForRAG(IndexJob job);
    // Indexes the recording again, as the library holds it now (title, turns
    // and speaker names), after an edit; a run of it still going stops and
    // writes nothing. Nothing for a recording without a transcript, or one
    // still being recorded or transcribed (that indexes itself when done).
    void reindexRecordingForRAG(const platform::Uuid& recordingID);
    // Removes a deleted recording from the index in background work and
    // saves both files. Its indexing stops at once: a run under way is
    // cancelled and no run writes anything more for it.
    void removeRecordingFromRAGIndex(const platform::Uuid& recordingID);
    // Indexes the transcribed recordings the index manifest does not list as
    // indexed from what the library holds now, in background work. Runs never
    // overlap: a call during a run starts one more run after it.
    void backfillRAGIndex();

    // ---- QML forms ---------------------------------------------------------------------------
    RecipeListModel* recipeList() const { return recipeList_; }
    ChatMessageListModel* chatMessageList() const { return chatMessageList_; }
    SearchResultListModel* searchResultList() const { return searchResultList_; }
    QVariantMap recipeOutputsMap() const;
    QString activeRecipeIDText() const;
    QString chatInputText() const;
    void setChatInputText(const QString& text);
    QString chatScopeRaw() const;
    void setChatScopeRaw(const QString& raw);

signals:
    void recipeOutputChanged();
    void isRunningRecipeChanged();
    void runningRecipeRecordingIDChanged();
    void activeRecipeIDChanged();
    void isDraftingEmailChanged();
    void draftingEmailRecordingIDChanged();
    void chatInputChanged();
    void chatByRecordingChanged();
    void isChattingChanged();
    void chattingRecordingIDsChanged();
    void chatScopeChanged();

private:
    void showOpenConversation();
    // A recording left the library: its recipe result goes, and so does
    // whatever a run or an answer under way would still give it.
    void forgetRecording(const platform::Uuid& recordingID, bool alsoChat);
    // One answer more or less pending for the recording's conversation.
    void countPendingAnswer(const platform::Uuid& recordingID, int change);
    // The generated notes when there are any (even empty ones), else the typed notes.
    std::string notesForPrompt(const platform::Uuid& recordingID) const;
    template <typename Store>
    std::shared_ptr<Store> retrievalStore(std::shared_ptr<Store>& cache, const char* fileName);

    AreaServices services_;
    LibraryArea& library_;
    AIArea& ai_;
    SettingsArea& settings_;
    Neighbours neighbours_;
    KnowledgeState state_;
    RetrievalState retrieval_;
    // Children of the area.
    RecipeListModel* recipeList_ = nullptr;
    ChatMessageListModel* chatMessageList_ = nullptr;
    SearchResultListModel* searchResultList_ = nullptr;
};

} // namespace vondrel
