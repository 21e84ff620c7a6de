#pragma once

#include <QList>
#include <QString>
#include <QTextBlockUserData>
#include <QTextLayout>

namespace vondrel {

// What the last whole-document restyle gave one line of a note, kept on the
// line's block: the formats are applied again as long as the line still reads
// `text`, so a highlight the document asks for between restyles changes
// nothing.
struct MarkdownBlockStyle : QTextBlockUserData {
    QString text;
    QList<QTextLayout::FormatRange> formats;
    bool edited = false;      // the caller listed the line as edited
    bool inCodeBlock = false; // the line lies in a fenced code block
};

} // namespace vondrel
