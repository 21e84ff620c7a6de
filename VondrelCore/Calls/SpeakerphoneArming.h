#pragma once

#include "VondrelCore/Calls/ArmingPreferences.h"
#include "VondrelCore/Calls/CallRecordingState.h"

#include <QObject>

#include <optional>

namespace vondrel {

// Follows one call at a time from detection to the end of its recording:
// idle, banner, armed, recording, finished. An event that does not fit the
// state, or names another call, changes nothing. GUI thread only.
class SpeakerphoneArming : public QObject {
    Q_OBJECT

public:
    explicit SpeakerphoneArming(ArmingPreferences preferences, QObject* parent = nullptr);

    const CallRecordingState& state() const { return state_; }
    const ArmingPreferences& preferences() const { return preferences_; }
    // Read by the next call detected from idle.
    void setPreferences(ArmingPreferences value);

    void callDetected(const platform::Uuid& callUUID);
    void armFromBanner();
    void dismissBanner();
    void callConnected(const platform::Uuid& callUUID);
    void callEnded(const platform::Uuid& callUUID);
    // Acknowledges a finished call.
    void reset();

    bool isShowingBanner() const { return state_.kind == CallRecordingState::Kind::bannerPrompted; }
    bool isRecordingCall() const { return state_.kind == CallRecordingState::Kind::recording; }
    std::optional<platform::Uuid> currentCallUUID() const { return state_.callUUID; }

signals:
    void stateChanged();
    void preferencesChanged();

private:
    bool follows(CallRecordingState::Kind kind, const platform::Uuid& callUUID) const;
    void setState(CallRecordingState value);

    CallRecordingState state_;
    ArmingPreferences preferences_;
};

} // namespace vondrel
