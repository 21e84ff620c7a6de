#include "VondrelCore/AI/EmailFollowUpFlow.h"

#include <exception>
#include <utility>

namespace vondrel {

EmailFollowUpFlow::EmailFollowUpFlow(std::shared_ptr<EmailDraftService> draftService,
    std::shared_ptr<EmailComposing> composer, std::optional<ToneProfile> cachedToneProfile)
    : draftService_(std::move(draftService))
    , composer_(std::move(composer))
    , cachedToneProfile_(std::move(cachedToneProfile))
{
}

void EmailFollowUpFlow::updateToneProfile(ToneProfile profile)
{
    std::lock_guard lock(mutex_);
    cachedToneProfile_ = std::move(profile);
}

std::optional<ToneProfile> EmailFollowUpFlow::toneProfile() const
{
    std::lock_guard lock(mutex_);
    return cachedToneProfile_;
}

EmailFollowUpFlow::Result EmailFollowUpFlow::draftAndCompose(const MeetingContext& context)
{
    if (context.attendeeEmails.empty())
        throw Error::noAttendees();
    const auto profile = toneProfile();
    const std::string style = profile ? profile->description : std::string();

    EmailDraft draft;
    try {
        draft = draftService_->draft(context.title, context.attendeeEmails, context.transcript, context.notes, style);
    } catch (const std::exception& error) {
        throw Error::draftFailed(error.what());
    }
    try {
        composer_->compose({context.attendeeEmails, {}, {}, draft.subject, draft.body});
    } catch (const std::exception& error) {
        throw Error::composeFailed(error.what());
    }
    return {draft.subject, draft.body, context.attendeeEmails};
}

} // namespace vondrel
