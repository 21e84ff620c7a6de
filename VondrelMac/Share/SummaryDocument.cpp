#include "VondrelMac/Share/SummaryDocument.h"

#include "Platform/Text/Regex.h"

#include <QAbstractTextDocumentLayout>
#include <QFontDatabase>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <functional>
#include <vector>

namespace vondrel {

namespace {

// Space under the text that the height adds.
constexpr double kBottomRoom = 80;

QFont systemFontOfSize(int points, QFont::Weight weight)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPixelSize(points);
    font.setWeight(weight);
    return font;
}

QTextCharFormat blackText(const QFont& font)
{
    QTextCharFormat format;
    format.setFont(font, QTextCharFormat::FontPropertiesAll);
    format.setForeground(Qt::black);
    return format;
}

// A paragraph as styled runs, rewritten in place by the inline passes.
struct StyledRun {
    QString text;
    QTextCharFormat format;
};
using StyledParagraph = std::vector<StyledRun>;

QString plainTextOf(const StyledParagraph& paragraph)
{
    QString text;
    for (const auto& run : paragraph)
        text += run.text;
    return text;
}

// Replaces the characters [start, end) with `replacement`, cutting the runs
// it overlaps.
void replaceSpan(StyledParagraph& paragraph, qsizetype start, qsizetype end, StyledRun replacement)
{
    StyledParagraph result;
    qsizetype offset = 0;
    bool placed = false;
    for (auto& run : paragraph) {
        const qsizetype runStart = offset;
        const qsizetype runEnd = offset + run.text.size();
        offset = runEnd;
        if (runStart < start)
            result.push_back({run.text.left(std::min(runEnd, start) - runStart), run.format});
        if (!placed && runEnd >= start) {
            result.push_back(std::move(replacement));
            placed = true;
        }
        if (runEnd > end)
            result.push_back({run.text.mid(std::max(runStart, end) - runStart), run.format});
    }
    if (!placed)
        result.push_back(std::move(replacement));
    std::erase_if(result, [](const StyledRun& run) { return run.text.isEmpty(); });
    paragraph = std::move(result);
}

struct InlinePass {
    platform::Regex pattern;
    std::function<QTextCharFormat(const QFont& base)> format;
};

const std::vector<InlinePass>& inlinePasses()
{
    static const std::vector<InlinePass> passes{
        {*platform::Regex::compile(R"(\*\*(.+?)\*\*)"),
            [](const QFont& base) {
                QFont font = base;
                font.setWeight(QFont::Bold);
                return blackText(font);
            }},
        {*platform::Regex::compile(R"((?<!\*)\*(?!\*)(.+?)(?<!\*)\*(?!\*))"),
            [](const QFont& base) {
                QFont font = base;
                font.setItalic(true);
                return blackText(font);
            }},
        {*platform::Regex::compile("`(.+?)`"),
            [](const QFont& base) {
                QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
                font.setPixelSize(base.pixelSize() - 1);
                font.setWeight(QFont::Normal);
                QTextCharFormat format;
                format.setFont(font, QTextCharFormat::FontPropertiesAll);
                format.setForeground(QColor::fromRgbF(0.2f, 0.2f, 0.2f));
                format.setBackground(QColor::fromRgbF(0.93f, 0.93f, 0.93f));
                return format;
            }},
    };
    return passes;
}

// Bold, then italic, then code: each pass takes the first match of the whole
// paragraph, puts its inner text in the pass's style in place of the match,
// and looks again from the start.
void applyInlineStyles(StyledParagraph& paragraph, const QFont& base)
{
    for (const auto& pass : inlinePasses()) {
        for (;;) {
            const QString text = plainTextOf(paragraph);
            const auto matches
                = pass.pattern.matches(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()), text.size()));
            if (matches.empty())
                break;
            const auto& whole = *matches.front()[0];
            const auto& inner = *matches.front()[1];
            replaceSpan(paragraph, whole.location, whole.location + whole.length,
                {text.mid(inner.location, inner.length), pass.format(base)});
        }
    }
}

struct RenderedLine {
    QString text;
    QFont font;
    QTextBlockFormat block;
    bool empty = false;
};

QTextBlockFormat spacing(double before, double after, double headIndent = 0, double firstLineHeadIndent = 0)
{
    QTextBlockFormat block;
    block.setTopMargin(before);
    block.setBottomMargin(after);
    // Lines after the first start at the head indent; the first line at its
    // own indent, given relative to that.
    block.setLeftMargin(headIndent);
    block.setTextIndent(firstLineHeadIndent - headIndent);
    return block;
}

bool isSpaceOrTab(QChar c)
{
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

QString trimmedLine(const QString& line)
{
    qsizetype start = 0;
    qsizetype end = line.size();
    while (start < end && isSpaceOrTab(line[start]))
        ++start;
    while (end > start && isSpaceOrTab(line[end - 1]))
        --end;
    return line.mid(start, end - start);
}

RenderedLine renderedLine(const QString& line)
{
    static const auto numbered = platform::Regex::compile(R"(^\d+\.\s+)");
    const QString trimmed = trimmedLine(line);
    if (trimmed.startsWith(QStringLiteral("### ")))
        return {trimmed.mid(4), systemFontOfSize(15, QFont::DemiBold), spacing(12, 4)};
    if (trimmed.startsWith(QStringLiteral("## ")))
        return {trimmed.mid(3), systemFontOfSize(18, QFont::Bold), spacing(16, 6)};
    if (trimmed.startsWith(QStringLiteral("- "))) {
        const bool nested = line.startsWith(QStringLiteral("  ")) || line.startsWith(u'\t');
        return {(nested ? QStringLiteral("\u25E6  ") : QStringLiteral("\u2022  ")) + trimmed.mid(2), systemFontOfSize(13, QFont::Normal),
            nested ? spacing(0, 3, 40, 28) : spacing(0, 3, 24, 12)};
    }
    if (numbered->search(trimmed.toStdString()))
        return {trimmed, systemFontOfSize(13, QFont::Normal), spacing(0, 3, 24, 12)};
    if (trimmed.isEmpty())
        return {QString(), systemFontOfSize(8, QFont::Normal), spacing(0, 2), true};
    return {trimmed, systemFontOfSize(13, QFont::Normal), spacing(0, 4)};
}

} // namespace

SummaryDocument::SummaryDocument(std::string_view markdown, std::string_view title, double width)
    : document_(std::make_unique<QTextDocument>())
{
    document_->setDocumentMargin(kInset);
    document_->setTextWidth(width);
    // Unhinted advances, so the lines break alike at every scale.
    QTextOption option = document_->defaultTextOption();
    option.setUseDesignMetrics(true);
    document_->setDefaultTextOption(option);
    document_->setDefaultFont(systemFontOfSize(13, QFont::Normal));

    QTextCursor cursor(document_.get());
    const QTextCharFormat titleFormat = blackText(systemFontOfSize(24, QFont::Bold));
    cursor.setBlockFormat(spacing(0, 20));
    cursor.setBlockCharFormat(titleFormat);
    cursor.insertText(QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size())), titleFormat);

    const QString text = QString::fromUtf8(markdown.data(), static_cast<qsizetype>(markdown.size()));
    for (const QString& line : text.split(u'\n')) {
        const RenderedLine rendered = renderedLine(line);
        QTextCharFormat format;
        if (rendered.empty)
            format.setFont(rendered.font, QTextCharFormat::FontPropertiesAll);
        else
            format = blackText(rendered.font);
        // The layout keeps the larger of one paragraph's spacing after and
        // the next one's before; the spacing before also holds the
        // previous paragraph's after, so the two add up.
        QTextBlockFormat block = rendered.block;
        block.setTopMargin(block.topMargin() + cursor.blockFormat().bottomMargin());
        cursor.insertBlock(block, format);
        if (rendered.empty)
            continue;
        StyledParagraph paragraph{{rendered.text, format}};
        applyInlineStyles(paragraph, rendered.font);
        for (const auto& run : paragraph)
            cursor.insertText(run.text, run.format);
    }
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
