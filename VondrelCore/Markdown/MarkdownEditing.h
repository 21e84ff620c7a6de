#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QQuickTextDocument;
class QTextDocument;

namespace vondrel {

// The notes editor's edits that a text field cannot make in one step.
class MarkdownEditing : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_MOC_INCLUDE(<QQuickTextDocument>)

public:
    using QObject::QObject;

    // Puts `marker` before and after the text between `start` and `end` as
    // one edit, so one undo takes it back. Positions outside the document are
    // held to it.
    static void wrap(QTextDocument* document, int start, int end, const QString& marker);
    Q_INVOKABLE static void wrap(QQuickTextDocument* document, int start, int end, const QString& marker);
};

} // namespace vondrel
