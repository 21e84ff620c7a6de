#include "VondrelMac/Share/RtfWriter.h"

#include "VondrelCore/Theme/VondrelFonts.h"

#include <QFontInfo>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextList>

#include <algorithm>
#include <cmath>
#include <vector>

namespace vondrel {

namespace {

constexpr double kTwipsPerPoint = 20;
// The most a bullet hangs out of its item's indent, in points.
constexpr double kBulletRoom = 14;

long twips(double points)
{
    return std::lround(points * kTwipsPerPoint);
}

double pointSizeOf(const QFont& font)
{
    return font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF();
}

// Indexes into a table that grows as entries are first used.
template <typename Entry>
int indexIn(std::vector<Entry>& table, const Entry& entry)
{
    for (size_t index = 0; index < table.size(); ++index) {
        if (table[index] == entry)
            return static_cast<int>(index);
    }
    table.push_back(entry);
    return static_cast<int>(table.size() - 1);
}

struct FontEntry {
    QString family;
    bool fixedPitch = false;
    bool operator==(const FontEntry&) const = default;
};

// The family the font resolves to: the desktop's aliases ("monospace") mean
// nothing to a word processor elsewhere.
FontEntry fontEntry(const QFont& font)
{
    const QFontInfo resolved(font);
    return {resolved.family(), VondrelFonts::isMonospaced(font)};
}

void appendEscaped(std::string& out, const QString& text)
{
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        if (unit == u'\\' || unit == u'{' || unit == u'}') {
            out += '\\';
            out += static_cast<char>(unit);
        } else if (unit == u'\t') {
            out += "\\tab ";
        } else if (unit == 0x2028) {
            out += "\\line ";
        } else if (unit >= 0x20 && unit < 0x80) {
            out += static_cast<char>(unit);
        } else if (unit >= 0x80) {
            // A signed 16-bit number, one per UTF-16 unit, then "?" for
            // readers without Unicode, written as a hex escape: some readers
            // take a bare "?" as part of the control word and drop the
            // character after it.
            out += "\\u" + std::to_string(static_cast<int16_t>(unit)) + "\\'3f";
        }
    }
}

// The mark the layout draws before a bulleted item, which is no text of
// the block; empty for a numbered item, whose number is its text.
QString bulletOf(const QTextBlock& block)
{
    const QTextList* list = block.textList();
    if (!list)
        return {};
    switch (list->format().style()) {
    case QTextListFormat::ListDisc: return QStringLiteral("\u2022");
    case QTextListFormat::ListCircle: return QStringLiteral("\u25E6");
    case QTextListFormat::ListSquare: return QStringLiteral("\u25AA");
    default: return {};
    }
}

} // namespace

std::string RtfWriter::write(const QTextDocument& document)
{
    std::vector<FontEntry> fonts;
    // Entry 0 is the reader's automatic colour.
    std::vector<QColor> colours{QColor()};
    std::string body;

    double previousAfter = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QTextBlockFormat format = block.blockFormat();
        // The layout keeps the larger of the spacing after a paragraph and
        // before the next; word processors add the two.
        const double before = std::max(0.0, format.topMargin() - previousAfter);
        previousAfter = format.bottomMargin();
        const QString bullet = bulletOf(block);
        // A bullet hangs in the item's indent, as the layout draws it.
        const double indent = bullet.isEmpty() ? format.textIndent() : -std::min(format.leftMargin(), kBulletRoom);
        body += "\\pard\\li" + std::to_string(twips(format.leftMargin())) + "\\fi" + std::to_string(twips(indent))
            + "\\sb" + std::to_string(twips(before)) + "\\sa" + std::to_string(twips(format.bottomMargin()));
        if (!bullet.isEmpty())
            body += "\\tx" + std::to_string(twips(format.leftMargin()));
        for (const auto& tab : format.tabPositions())
            body += "\\tx" + std::to_string(twips(tab.position));
        if (format.hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth))
            body += "\\brdrb\\brdrs\\brdrw10\\brsp20";
        if (format.background().style() != Qt::NoBrush)
            body += "\\cbpat" + std::to_string(indexIn(colours, format.background().color()));
        // An empty paragraph keeps its size: the line's height comes from it.
        const QFont blockFont = block.charFormat().font();
        body += "\\f" + std::to_string(indexIn(fonts, fontEntry(blockFont))) + "\\fs"
            + std::to_string(std::lround(2 * pointSizeOf(blockFont))) + " ";
        if (!bullet.isEmpty()) {
            body += "{\\cf" + std::to_string(indexIn(colours, block.charFormat().foreground().color())) + " ";
            appendEscaped(body, bullet + u'\t');
            body += '}';
        }
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            const QTextFragment piece = fragment.fragment();
            const QTextCharFormat run = piece.charFormat();
            const QFont font = run.font();
            body += "{\\f" + std::to_string(indexIn(fonts, fontEntry(font))) + "\\fs"
                + std::to_string(std::lround(2 * pointSizeOf(font)));
            if (font.weight() >= QFont::DemiBold)
                body += "\\b";
            if (font.italic())
                body += "\\i";
            if (font.strikeOut())
                body += "\\strike";
            if (font.underline())
                body += "\\ul";
            if (run.foreground().style() != Qt::NoBrush)
                body += "\\cf" + std::to_string(indexIn(colours, run.foreground().color()));
            if (run.background().style() != Qt::NoBrush) {
                const std::string shade = std::to_string(indexIn(colours, run.background().color()));
                body += "\\chshdng0\\chcbpat" + shade + "\\cb" + shade;
            }
            body += ' ';
            appendEscaped(body, piece.text());
            body += '}';
        }
        body += "\\par\n";
    }

    std::string rtf = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\n{\\fonttbl";
    for (size_t index = 0; index < fonts.size(); ++index) {
        rtf += "{\\f" + std::to_string(index) + (fonts[index].fixedPitch ? "\\fmodern " : "\\fswiss ");
        appendEscaped(rtf, fonts[index].family);
        rtf += ";}";
    }
    rtf += "}\n{\\colortbl;";
    for (size_t index = 1; index < colours.size(); ++index) {
        const QColor& colour = colours[index];
        rtf += "\\red" + std::to_string(colour.red()) + "\\green" + std::to_string(colour.green()) + "\\blue"
            + std::to_string(colour.blue()) + ";";
    }
    rtf += "}\n" + body + "}\n";
    return rtf;
}

} // namespace vondrel
