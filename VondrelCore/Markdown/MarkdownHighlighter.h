#pragma once

#include "VondrelCore/Markdown/TextRange.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QSyntaxHighlighter>
#include <QTextCharFormat>
#include <QTextLayout>
#include <QtQml/qqmlregistration.h>

#include <map>
#include <set>
#include <vector>

class QQuickTextDocument;

namespace vondrel {

// Styles a note's Markdown source where it stands: headings larger and bold,
// emphasis, code, struck-through spans and links in their looks, every
// Markdown mark muted, while the characters stay exactly as typed. The styles
// are layout formats, so a restyle never changes the text, the modified flag
// or the undo history. It also marks the lines the caller lists as edited,
// for EditedLineBars to draw.
//
// A whole-document restyle runs only when restyle() is called, and lays out
// again only the span whose styles changed, once. A line edited since is
// styled on its own until then (a fenced code block's line keeps the
// code look); a change of many lines at once is left plain for the restyle
// that follows it.
class MarkdownHighlighter : public QSyntaxHighlighter {
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE(<QQuickTextDocument>)
    Q_PROPERTY(QQuickTextDocument* textDocument READ textDocument WRITE setTextDocument NOTIFY textDocumentChanged)
    Q_PROPERTY(QFont font READ font WRITE setFont NOTIFY styleChanged)
    Q_PROPERTY(QColor textColor READ textColor WRITE setTextColor NOTIFY styleChanged)
    Q_PROPERTY(QColor mutedColor READ mutedColor WRITE setMutedColor NOTIFY styleChanged)
    Q_PROPERTY(QColor codeBackground READ codeBackground WRITE setCodeBackground NOTIFY styleChanged)
    Q_PROPERTY(QColor accentColor READ accentColor WRITE setAccentColor NOTIFY styleChanged)
    Q_PROPERTY(QList<int> editedLines READ editedLines WRITE setEditedLines NOTIFY styleChanged)
    Q_PROPERTY(int restyleCount READ restyleCount NOTIFY restyled)

public:
    struct Style {
        QFont font;
        QColor textColor;
        QColor mutedColor;
        QColor codeBackground;
        QColor accentColor;
        // Design points per heading level; a level without one keeps the
        // base font's size.
        std::map<int, qreal> headingSizes = {{1, 22}, {2, 18}, {3, 15}};
        std::set<int> editedLines; // zero-based, the text split at line feeds
    };

    // One step's look over a range of the whole text. Later layers win
    // where they set the same property on the same characters.
    struct Layer {
        TextRange range;
        int look; // index into Styling::looks
    };

    // Every layer of a whole text, in the order the steps apply them, and
    // the fenced code blocks. The reset (base font, text colour) is not a
    // layer: it lies under all of them.
    struct Styling {
        QTextCharFormat base;
        std::vector<QTextCharFormat> looks;
        int codeBlockLook = -1; // the look of a fenced block's lines
        std::vector<Layer> layers;
        std::vector<TextRange> codeBlocks;
    };
    static Styling styling(const QString& text, const Style& style);

    // The formats of each line of the text (`lines` in order, apart), merged
    // from the base and the layers, in positions relative to their line.
    static std::vector<QList<QTextLayout::FormatRange>> lineFormats(const Styling& styling,
        const std::vector<TextRange>& lines);

    // Whether the family has a bold face of its own; without one, headings
    // and bold spans take the bold system font instead of a made-up bold.
    static bool hasBoldFace(const QFont& font);

    // Whether the last restyle marked the block's line as edited.
    static bool isMarkedEdited(const QTextBlock& block);

    explicit MarkdownHighlighter(QObject* parent = nullptr);

    QQuickTextDocument* textDocument() const { return textDocument_; }
    void setTextDocument(QQuickTextDocument* document);
    // For C++ callers that own a plain QTextDocument.
    void attach(QTextDocument* document);

    const Style& style() const { return style_; }
    void setStyle(Style style);

    QFont font() const { return style_.font; }
    void setFont(const QFont& value) { change(style_.font, value); }
    QColor textColor() const { return style_.textColor; }
    void setTextColor(const QColor& value) { change(style_.textColor, value); }
    QColor mutedColor() const { return style_.mutedColor; }
    void setMutedColor(const QColor& value) { change(style_.mutedColor, value); }
    QColor codeBackground() const { return style_.codeBackground; }
    void setCodeBackground(const QColor& value) { change(style_.codeBackground, value); }
    QColor accentColor() const { return style_.accentColor; }
    void setAccentColor(const QColor& value) { change(style_.accentColor, value); }
    QList<int> editedLines() const;
    void setEditedLines(const QList<int>& lines);

    int restyleCount() const { return restyleCount_; }

    // Restyles the whole document now. An empty document is left untouched.
    Q_INVOKABLE void restyle();

signals:
    void textDocumentChanged();
    void styleChanged();
    // After each whole-document restyle.
    void restyled();

protected:
    void highlightBlock(const QString& text) override;

private:
    // Sets one field of the style, saying so only on a change.
    template <typename Value>
    void change(Value& field, const Value& value)
    {
        if (field == value)
            return;
        field = value;
        emit styleChanged();
    }
    void noteChange(int position, int charsAdded);
    void styleAlone(const QString& text, bool edited, bool inCodeBlock);

    QQuickTextDocument* textDocument_ = nullptr;
    Style style_;
    int restyleCount_ = 0;
    // Lines the latest document change touched.
    int changedLines_ = 0;
    QMetaObject::Connection changeConnection_;
};

} // namespace vondrel
