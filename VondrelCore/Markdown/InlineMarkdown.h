#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <QStringView>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace vondrel {

// Inline Markdown of a chat answer as Qt rich text: emphasis, strong
// emphasis, strikethrough, inline code and links are styled and their marks
// hidden; block syntax (headings, list markers, quotes) stays literal text,
// and line breaks and runs of spaces stay as written. The reading is
// InlineMarkup's; this class only draws it.
class InlineMarkdown : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    struct Style {
        QColor linkColor;
        QString codeFontFamily;
    };

    // Nothing when the text cannot be read as Unicode (an unpaired surrogate,
    // as a stream cut in the middle of a character leaves); the caller then
    // shows it literally.
    static std::optional<QString> toRichText(QStringView text, const Style& style);

    // The same for QML: a string, or undefined when the text cannot be read.
    Q_INVOKABLE static QVariant richText(const QString& text, const QColor& linkColor,
        const QString& codeFontFamily);
};

} // namespace vondrel
