#pragma once

#include "Platform/Values/KindedError.h"
#include "Platform/Values/RawValueTable.h"
#include "VondrelCore/AI/EmailComposing.h"
#include "VondrelCore/AI/EmailDraftService.h"
#include "VondrelCore/AI/ToneProfile.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace vondrel {

enum class EmailFollowUpFlowErrorKind {
    draftFailed,
    composeFailed,
    noAttendees
};

// Drafts a meeting's follow-up e-mail in the user's style and hands it to the
// mail client, in one step. Keeps the user's tone profile; thread-safe.
class EmailFollowUpFlow {
public:
    struct MeetingContext {
        std::string title;
        std::vector<std::string> attendeeEmails;
        std::string transcript;
        std::string notes;

        bool operator==(const MeetingContext&) const = default;
    };

    struct Result {
        std::string subject;
        std::string body;
        std::vector<std::string> recipients;

        bool operator==(const Result&) const = default;
    };

    // The reason of a failed step travels as the message.
    class Error : public platform::KindedError<Error, EmailFollowUpFlowErrorKind> {
    public:
        static Error draftFailed(std::string reason) { return Error(Kind::draftFailed, std::move(reason)); }
        static Error composeFailed(std::string reason) { return Error(Kind::composeFailed, std::move(reason)); }
        static Error noAttendees() { return Error(Kind::noAttendees); }

        static constexpr platform::RawValueTable<Kind, 3> kindNames{"EmailFollowUpFlow.Error", {{
                                                                                                   {Kind::draftFailed, "draftFailed"},
                                                                                                   {Kind::composeFailed, "composeFailed"},
                                                                                                   {Kind::noAttendees, "noAttendees"},
                                                                                               }}};

    private:
        using KindedError::KindedError;
    };

    EmailFollowUpFlow(std::shared_ptr<EmailDraftService> draftService, std::shared_ptr<EmailComposing> composer,
        std::optional<ToneProfile> cachedToneProfile = std::nullopt);

    void updateToneProfile(ToneProfile profile);
    std::optional<ToneProfile> toneProfile() const;

    // Drafts with the draft service (the cached profile's description as the
    // style, empty without one) and hands the draft, addressed to the
    // attendees, to the composer. Throws only Error: noAttendees before
    // anything else, draftFailed or composeFailed with the failing step's
    // text. A profile replaced meanwhile applies to later runs.
    Result draftAndCompose(const MeetingContext& context);

private:
    std::shared_ptr<EmailDraftService> draftService_;
    std::shared_ptr<EmailComposing> composer_;
    mutable std::mutex mutex_;
    std::optional<ToneProfile> cachedToneProfile_;
};

} // namespace vondrel
