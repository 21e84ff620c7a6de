#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <string>
#include <string_view>

namespace vondrel {

// What the rename speaker sheet starts with.
class RenameSpeakerRules : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // The name field's first text for a speaker labelled `label`: empty for a
    // generic label ("Speaker 2", in any letter case: it begins with
    // "speaker " once lower-cased), the label itself otherwise ("Speakers",
    // a person's name).
    static std::string initialName(std::string_view label);
    Q_INVOKABLE static QString initialName(const QString& label);
};

} // namespace vondrel
