/*
 * Puts a marker around a stretch of a document with a single cursor insertion; the QML overload
 * forwards the underlying text document.
 */
#include "VondrelCore/Markdown/MarkdownEditing.h"

#include <QQuickTextDocument>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace vondrel {

void MarkdownEditing::wrap(QTextDocument* document, int start, int end, const QString& marker)
{
    if (!document)
        return;
    // The count includes the final block separator, so an empty document gives 0 here.
    const int last = document->characterCount() - 1;
    QTextCursor cursor(document);
    // Order does not matter: 5 and 2 select the same text as 2 and 5.
    cursor.setPosition(std::clamp(std::min(start, end), 0, last));
    cursor.setPosition(std::clamp(std::max(start, end), 0, last), QTextCursor::KeepAnchor);
    // insertText replaces the selection inside one edit block of its own.
    cursor.insertText(marker + cursor.selectedText() + marker);
}

void MarkdownEditing::wrap(QQuickTextDocument* document, int start, int end, const QString& marker)
{
    if (document)
        wrap(document->textDocument(), start, end, marker);
}

} // namespace vondrel
