#pragma once

#include <QObject>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <map>

namespace vondrel {

// The decisions of the transcript pane that do not depend on how it is drawn.
class TranscriptPaneRules : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(double lowConfidenceThreshold READ lowConfidenceThreshold CONSTANT)

public:
    using QObject::QObject;

    static constexpr double kLowConfidenceThreshold = 0.5;
    static double lowConfidenceThreshold() { return kLowConfidenceThreshold; }

    // A speaker assignment is doubtful when the map holds a confidence for
    // the speaker and it lies strictly below the threshold; no entry is
    // confident.
    static bool isLowConfidence(const std::map<int64_t, double>& confidences, int64_t speakerLocalID);

    // The same for the map QML holds, keyed by the speaker id as text.
    Q_INVOKABLE static bool isLowConfidence(const QVariantMap& confidences, qint64 speakerLocalID);

    // A confidence map in the form the pane takes.
    static QVariantMap toQml(const std::map<int64_t, double>& confidences);
};

} // namespace vondrel
