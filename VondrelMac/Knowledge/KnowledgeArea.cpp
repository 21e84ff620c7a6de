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
    connect(this, &KnowledgeArea::chatByRecordingChanged, this, &KnowledgeArea::showOpenConversation);
    recipeList_->setRecipes(library_.recipes());
}

KnowledgeArea::~KnowledgeArea() = default;

void KnowledgeArea::showOpenConversation()
{
    const auto& open = state_.chatPageRecordingID ? state_.chatPageRecordingID : library_.activeRecordingID();
    const auto chat = open ? state_.chatByRecording.find(*open) : state_.chatByRecording.end();
    chatMessageList_->setMessages(chat == state_.chatByRecording.end() ? std::vector<ChatMessage>{} : chat->second);
}

std::string KnowledgeArea::notesForPrompt(const Uuid& recordingID) const
{
    const auto& notes = library_.notesByRecording();
    const auto it = notes.find(recordingID);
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

void KnowledgeArea::setIsChatting(bool value) { assign(this, state_.isChatting, value, &KnowledgeArea::isChattingChanged); }
void KnowledgeArea::setChatScope(ChatScope value) { assign(this, state_.chatScope, value, &KnowledgeArea::chatScopeChanged); }

void KnowledgeArea::setRecipeOutput(std::optional<std::string> value)
{
    assign(this, state_.recipeOutput, std::move(value), &KnowledgeArea::recipeOutputChanged);
}

void KnowledgeArea::setIsRunningRecipe(bool value)
{
    assign(this, state_.isRunningRecipe, value, &KnowledgeArea::isRunningRecipeChanged);
}

void KnowledgeArea::setActiveRecipeID(std::optional<Uuid> value)
{
    assign(this, state_.activeRecipeID, value, &KnowledgeArea::activeRecipeIDChanged);
}

void KnowledgeArea::setDraftingEmailRecordingID(std::optional<Uuid> value)
{
    const bool was = isDraftingEmail();
    assign(this, state_.draftingEmailRecordingID, value, &KnowledgeArea::draftingEmailRecordingIDChanged);
    if (was != isDraftingEmail())
        emit isDraftingEmailChanged();
}

// ---- QML forms ---------------------------------------------------------------------------

QString KnowledgeArea::recipeOutputText() const { return qml::optionalText(state_.recipeOutput); }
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
