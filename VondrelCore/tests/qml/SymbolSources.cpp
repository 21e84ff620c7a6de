/*
 * Scans the QML files under the given folders with three patterns and returns the names found,
 * each once and sorted. The text is matched as it stands, not parsed as QML, so names inside
 * comments count too.
 */
#include "SymbolSources.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include <utility>

SymbolSources::SymbolSources(QStringList folders, QObject* parent)
    : QObject(parent)
    , folders_(std::move(folders))
{
}

QStringList SymbolSources::usedNames() const
{
    // Needs at least one dot and a lower-case start: "play.fill" matches, "Main.qml" does not.
    static const QRegularExpression dotted(QStringLiteral(R"re("([a-z][a-z0-9]*(?:\.[a-z0-9]+)+)")re"));
    static const QRegularExpression assigned(
        QStringLiteral(R"re((?:\bicon\.name|\bicon|\bsymbol|\biconName)\s*:\s*"([a-z][a-z0-9]*)")re"));
    // A bare `name:` is too common to take anywhere, so it must follow SymbolIcon's opening brace
    // with no closing brace between.
    static const QRegularExpression iconName(
        QStringLiteral(R"re(SymbolIcon\s*\{[^}]*\bname\s*:\s*"([a-z][a-z0-9]*)")re"));
    QSet<QString> names;
    for (const QString& folder : folders_) {
        QDirIterator it(folder, {QStringLiteral("*.qml")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const QString text = QString::fromUtf8(file.readAll());
            for (const auto* pattern : {&dotted, &assigned, &iconName}) {
                auto matches = pattern->globalMatch(text);
                while (matches.hasNext())
                    names.insert(matches.next().captured(1));
            }
        }
    }
    // A QSet has no fixed order, so the sort keeps the result the same from run to run.
    QStringList sorted(names.begin(), names.end());
    sorted.sort();
    return sorted;
}
