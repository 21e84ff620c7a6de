#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace vondrel {

// The decisions of the chat pane that do not depend on how it is drawn.
class ChatPaneRules : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // The send button is ready when the input, trimmed of spaces and tabs
    // (not line breaks), is not empty and no answer is on its way.
    Q_INVOKABLE static bool isSendReady(const QString& inputText, bool isTyping);

    // Answers are model output and may carry any link: only web and mail
    // links are handed on to be opened, never files or other schemes.
    Q_INVOKABLE static bool isOpenableLink(const QString& url);
};

} // namespace vondrel
