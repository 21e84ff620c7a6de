#include "VondrelMac/Share/SummaryDocument.h"

#include "VondrelCore/Markdown/FormattedMarkdown.h"

#include <QAbstractTextDocumentLayout>
#include <QFontDatabase>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>

#include <algorithm>
#include <cctype>

namespace vondrel {

namespace {

// Space under the text that the height adds.
constexpr double kBottomRoom = 80;
constexpr int kBodySize = 13;
constexpr int kTitleSize = 24;
constexpr double kAfterTitle = 20;

QFont systemFontOfSize(int points, QFont::Weight weight)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPixelSize(points);
    font.setWeight(weight);
    return font;
}

FormattedMarkdownStyle summaryStyle()
{
    FormattedMarkdownStyle style;
    style.font = systemFontOfSize(kBodySize, QFont::Normal);
    style.textColor = Qt::black;
    style.codeFamily = QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
    style.codeBackground = QColor::fromRgbF(0.93f, 0.93f, 0.93f);
    style.headingSizes = {{1, 20}, {2, 18}, {3, 15}};
    return style;
}

// The title goes in front of the formatted notes as a block of its own: the
// notes' first block moves down a block, keeping its format and its place in
// a list.
void insertTitle(QTextDocument& document, std::string_view title, bool hasNotes)
{
    QTextCursor cursor(&document);
    if (hasNotes) {
        cursor.insertBlock(cursor.blockFormat(), cursor.blockCharFormat());
        cursor.movePosition(QTextCursor::Start);
    }
    if (QTextList* list = cursor.currentList())
        list->remove(cursor.block());
    QTextBlockFormat block;
    block.setBottomMargin(kAfterTitle);
    cursor.setBlockFormat(block);
    QTextCharFormat text;
    text.setFont(systemFontOfSize(kTitleSize, QFont::Bold), QTextCharFormat::FontPropertiesAll);
    text.setForeground(Qt::black);
    cursor.setBlockCharFormat(text);
    cursor.insertText(QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size())), text);
}

} // namespace

SummaryDocument::SummaryDocument(std::string_view markdown, std::string_view title, double width)
    : document_(std::make_unique<QTextDocument>())
{
    setFormattedMarkdown(*document_, markdown, summaryStyle());
    // Blank notes make no block; a rule alone makes an empty one.
    const bool hasNotes = std::any_of(markdown.begin(), markdown.end(), [](char c) { return !std::isspace(static_cast<unsigned char>(c)); });
    insertTitle(*document_, title, hasNotes);
    document_->setDocumentMargin(kInset);
    document_->setTextWidth(width);
    // Unhinted advances, so the lines break alike at every scale.
    QTextOption option = document_->defaultTextOption();
    option.setUseDesignMetrics(true);
    document_->setDefaultTextOption(option);
}

SummaryDocument::~SummaryDocument() = default;
SummaryDocument::SummaryDocument(SummaryDocument&&) noexcept = default;
SummaryDocument& SummaryDocument::operator=(SummaryDocument&&) noexcept = default;

double SummaryDocument::width() const
{
    return document_->textWidth();
}

double SummaryDocument::height() const
{
    return document_->documentLayout()->documentSize().height() - 2 * document_->documentMargin() + kBottomRoom;
}

void SummaryDocument::paint(QPainter& painter) const
{
    const QRectF area(0, 0, width(), height());
    painter.fillRect(area, Qt::white);
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette.setColor(QPalette::Text, Qt::black);
    context.clip = area;
    document_->documentLayout()->draw(&painter, context);
}

} // namespace vondrel
