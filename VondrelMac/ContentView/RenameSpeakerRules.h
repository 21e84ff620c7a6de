#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vondrel {

// What the rename speaker sheet starts with and the learned names it offers.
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

    struct Learned {
        std::string name;
        int64_t recordingCount = 0;
    };
    // How many learned names the sheet offers at most.
    static constexpr int maximumSuggestions = 5;
    // The learned names offered for what is typed: those holding the typed
    // text (its outer spaces trimmed, in any letter case), names starting
    // with it first, then the most used; the one typed out in full is not
    // offered again. With nothing typed, the most used.
    static std::vector<std::string> suggestions(std::vector<Learned> learned, std::string_view typed);
    // `learned`: the library's learned speakers as QML sees them (maps with
    // "name" and "recordingCount").
    Q_INVOKABLE static QStringList suggestions(const QVariantList& learned, const QString& typed);
};

} // namespace vondrel
