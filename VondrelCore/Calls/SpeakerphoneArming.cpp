#include "VondrelCore/Calls/SpeakerphoneArming.h"

namespace vondrel {

using Kind = CallRecordingState::Kind;

SpeakerphoneArming::SpeakerphoneArming(ArmingPreferences preferences, QObject* parent)
    : QObject(parent)
    , preferences_(preferences)
{
}

void SpeakerphoneArming::setPreferences(ArmingPreferences value)
{
    preferences_ = value;
    emit preferencesChanged();
}

bool SpeakerphoneArming::follows(Kind kind, const platform::Uuid& callUUID) const
{
    return state_.kind == kind && state_.callUUID == callUUID;
}

void SpeakerphoneArming::setState(CallRecordingState value)
{
    state_ = std::move(value);
    emit stateChanged();
}

void SpeakerphoneArming::callDetected(const platform::Uuid& callUUID)
{
    if (state_.kind != Kind::idle)
        return;
    setState(preferences_.autoArm ? CallRecordingState::armed(callUUID) : CallRecordingState::bannerPrompted(callUUID));
}

void SpeakerphoneArming::armFromBanner()
{
    if (state_.kind == Kind::bannerPrompted)
        setState(CallRecordingState::armed(*state_.callUUID));
}

void SpeakerphoneArming::dismissBanner()
{
    if (state_.kind == Kind::bannerPrompted)
        setState(CallRecordingState::idle());
}

void SpeakerphoneArming::callConnected(const platform::Uuid& callUUID)
{
    if (follows(Kind::armed, callUUID))
        setState(CallRecordingState::recording(callUUID));
}

void SpeakerphoneArming::callEnded(const platform::Uuid& callUUID)
{
    if (follows(Kind::recording, callUUID))
        setState(CallRecordingState::finished(callUUID));
    else if (follows(Kind::armed, callUUID) || follows(Kind::bannerPrompted, callUUID))
        setState(CallRecordingState::idle());
}

void SpeakerphoneArming::reset()
{
    if (state_.kind == Kind::finished)
        setState(CallRecordingState::idle());
}

} // namespace vondrel
