/*
 * Holds the state behind meeting chat, recipe results and e-mail drafting, and offers it to QML as
 * properties with change signals. Setters hand assign the field, the new value and the signal that
 * belongs to it. Code that changes one map entry edits a copy and passes the whole map through the
 * setter. The constructor ties library changes to the list models, so a new active recording or a
 * changed conversation refills the chat list. Whether something is running is not stored but
 * derived from the ids and counts held here.
 */
#include "VondrelMac/Knowledge/KnowledgeArea.h"

#include "VondrelCore/Records/NotesContent.h"
#include "VondrelMac/Areas/QmlForms.h"
#include "VondrelMac/Knowledge/ChatMessageListModel.h"
#include "VondrelMac/Knowledge/RecipeListModel.h"
#include "VondrelMac/Knowledge/SearchResultListModel.h"
#include "VondrelMac/Library/LibraryArea.h"
#include "VondrelMac/Records/Recipe.h"

namespace vondrel {

using areas::assign;
using platform::Uuid;

// The list models are children of this object, so Qt deletes them with it. The library, AI and
// settings areas are kept as references and must outlive it.
KnowledgeArea::KnowledgeArea(AreaServices services, LibraryArea& library, AIArea& ai, SettingsArea& settings,
    Neighbours neighbours, QObject* parent)
    : QObject(parent)
    , services_(std::move(services))
    , library_(library)
    , ai_(ai)
    , settings_(settings)
    , neighbours_(std::move(neighbours))
    , recipeList_(new RecipeListModel(this))
    , chatMessageList_(new ChatMessageListModel(this))
    , searchResultList_(new SearchResultListModel(library_, this))
{
    connect(&library_, &LibraryArea::recipesChanged, this, [this] { recipeList_->setRecipes(library_.recipes()); });
    connect(&library_, &LibraryArea::activeRecordingIDChanged, this, &KnowledgeArea::showOpenConversation);
    // Conversations are changed through setChatByRecording, so this connection lets code that adds
    // or clears messages leave the list model alone.
    connect(this, &KnowledgeArea::chatByRecordingChanged, this, &KnowledgeArea::showOpenConversation);
    connect(&library_, &LibraryArea::recordingRemoved, this, &KnowledgeArea::forgetRecording);
    // The signal connected above reports later changes only; this call takes over the recipes the
    // library already holds.
    recipeList_->setRecipes(library_.recipes());
}

KnowledgeArea::~KnowledgeArea() = default;

// Refills the chat list from scratch. The page's recording goes before the library's active one.
// No id at all, or an id without a conversation, both end at the map's end and give an empty list.
void KnowledgeArea::showOpenConversation()
{
    const auto& open = state_.chatPageRecordingID ? state_.chatPageRecordingID : library_.activeRecordingID();
    const auto chat = open ? state_.chatByRecording.find(*open) : state_.chatByRecording.end();
    chatMessageList_->setMessages(chat == state_.chatByRecording.end() ? std::vector<ChatMessage>{} : chat->second);
}

void KnowledgeArea::forgetRecording(const Uuid& recordingID, bool alsoChat)
{
    setRecipeOutput(recordingID, std::nullopt);
    // A run under way cannot be taken back here, so it is marked; the mark is set only if the run
    // belongs to this recording.
    if (state_.runningRecipeRecordingID == recordingID)
        state_.runningRecipeRecordingRemoved = true;
    // Its conversation went with it; a late answer would start it again.
    if (alsoChat)
        ++state_.chatClears[recordingID];
}

std::string KnowledgeArea::notesForPrompt(const Uuid& recordingID) const
{
    const auto& notes = library_.notesByRecording();
    const auto it = notes.find(recordingID);
    // A recording without a notes entry gives an empty string.
    if (it == notes.end())
        return {};
    return it->second.enhanced.value_or(it->second.typed);
}

// ---- Plain published values --------------------------------------------------------------

void KnowledgeArea::setChatInput(std::string value)
{
    assign(this, state_.chatInput, std::move(value), &KnowledgeArea::chatInputChanged);
}

void KnowledgeArea::setChatByRecording(ByRecording<std::vector<ChatMessage>> value)
{
    assign(this, state_.chatByRecording, std::move(value), &KnowledgeArea::chatByRecordingChanged);
}

// Stores the counts and reports both the list of waiting recordings and, if it flipped, the
// overall chatting state.
void KnowledgeArea::setPendingAnswersByRecording(ByRecording<int> value)
{
    // Entries at zero or below go before the map is stored, because isChatting and isChattingAbout
    // only look at whether entries exist. With {A: 1} and a change of -1, A arrives as 0, is
    // dropped here, and the chat counts as idle.
    std::erase_if(value, [](const auto& pending) { return pending.second <= 0; });
    // Must be read before the assignment, or there would be no old state to compare with. Going
    // from one pending answer to two leaves it true, so isChattingChanged stays quiet.
    const bool was = isChatting();
    assign(this, state_.pendingAnswersByRecording, std::move(value), &KnowledgeArea::chattingRecordingIDsChanged);
    if (was != isChatting())
        emit isChattingChanged();
}

void KnowledgeArea::countPendingAnswer(const Uuid& recordingID, int change)
{
    auto pending = state_.pendingAnswersByRecording;
    // A recording not yet in the map starts at 0, so +1 gives 1. A -1 without an entry gives -1,
    // which the setter drops.
    pending[recordingID] += change;
    setPendingAnswersByRecording(std::move(pending));
}

bool KnowledgeArea::isChattingAbout(const Uuid& recordingID) const
{
    return state_.pendingAnswersByRecording.contains(recordingID);
}

void KnowledgeArea::setChatScope(ChatScope value) { assign(this, state_.chatScope, value, &KnowledgeArea::chatScopeChanged); }

std::optional<std::string> KnowledgeArea::recipeOutput(const Uuid& recordingID) const
{
    const auto it = state_.recipeOutputByRecording.find(recordingID);
    return it == state_.recipeOutputByRecording.end() ? std::nullopt : std::optional(it->second);
}

void KnowledgeArea::setRecipeOutputByRecording(ByRecording<std::string> value)
{
    assign(this, state_.recipeOutputByRecording, std::move(value), &KnowledgeArea::recipeOutputChanged);
}

void KnowledgeArea::setRecipeOutput(const Uuid& recordingID, std::optional<std::string> value)
{
    auto outputs = state_.recipeOutputByRecording;
    // An empty string is still a result and is stored; only nullopt removes the entry. Removing
    // one that does not exist is harmless.
    if (value)
        outputs[recordingID] = std::move(*value);
    else
        outputs.erase(recordingID);
    setRecipeOutputByRecording(std::move(outputs));
}

// Moving straight from one recording to another keeps isRunningRecipe true, so
// isRunningRecipeChanged is emitted only when a run starts from none or ends in none.
void KnowledgeArea::setRunningRecipeRecordingID(std::optional<Uuid> value)
{
    const bool was = isRunningRecipe();
    assign(this, state_.runningRecipeRecordingID, value, &KnowledgeArea::runningRecipeRecordingIDChanged);
    if (was != isRunningRecipe())
        emit isRunningRecipeChanged();
}

void KnowledgeArea::setActiveRecipeID(std::optional<Uuid> value)
{
    assign(this, state_.activeRecipeID, value, &KnowledgeArea::activeRecipeIDChanged);
}

void KnowledgeArea::setDraftingEmailRecordingID(std::optional<Uuid> value)
{
    // Taken before the assignment for the comparison below, as with the running recipe.
    const bool was = isDraftingEmail();
    assign(this, state_.draftingEmailRecordingID, value, &KnowledgeArea::draftingEmailRecordingIDChanged);
    if (was != isDraftingEmail())
        emit isDraftingEmailChanged();
}

// ---- QML forms ---------------------------------------------------------------------------

QVariantMap KnowledgeArea::recipeOutputsMap() const
{
    QVariantMap outputs;
    for (const auto& [recordingID, output] : state_.recipeOutputByRecording)
        outputs.insert(QString::fromStdString(recordingID.toString()), QString::fromStdString(output));
    return outputs;
}

QString KnowledgeArea::runningRecipeRecordingIDText() const { return qml::optionalID(state_.runningRecipeRecordingID); }

QStringList KnowledgeArea::chattingRecordingIDs() const
{
    QStringList ids;
    // The count itself is not needed: the setter keeps only entries above zero, so each key is a
    // recording that waits.
    for (const auto& [recordingID, count] : state_.pendingAnswersByRecording)
        ids << QString::fromStdString(recordingID.toString());
    return ids;
}

void KnowledgeArea::clearRecipeOutput(const QString& recordingID)
{
    // Text that is not a valid id changes nothing.
    if (const auto id = Uuid::fromString(recordingID.toStdString()))
        setRecipeOutput(*id, std::nullopt);
}
QString KnowledgeArea::activeRecipeIDText() const { return qml::optionalID(state_.activeRecipeID); }
QString KnowledgeArea::draftingEmailRecordingIDText() const { return qml::optionalID(state_.draftingEmailRecordingID); }
QString KnowledgeArea::chatInputText() const { return QString::fromStdString(state_.chatInput); }
void KnowledgeArea::setChatInputText(const QString& text) { setChatInput(text.toStdString()); }
QString KnowledgeArea::chatScopeRaw() const { return qml::toQString(rawValue(state_.chatScope)); }

void KnowledgeArea::setChatScopeRaw(const QString& raw)
{
    qml::applyRawValue(raw, fromRawValue<ChatScope>, [this](auto value) { setChatScope(value); });
}

} // namespace vondrel
