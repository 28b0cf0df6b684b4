#include "canvaslabel.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QStringList>

#include <algorithm>
#include <array>

namespace {

bool labelHasLineBreak(const QString &text)
{
    return text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
}

// The rows of a text with line breaks ("\n", "\r\n" or "\r").
QStringList labelRows(const QString &text)
{
    QString normalised = text;
    normalised.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    normalised.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return normalised.split(QLatin1Char('\n'));
}

// Width of a row in the label font. A row of the Latin scripts is summed from a table of
// character advances: shaping each label costs the first fit or paint of a graph of a hundred
// thousand labels more than half a second. Kerning, left out, only narrows such a row (about a
// pixel per tight pair): the rectangle is at worst a little wide. Other scripts, marks and
// controls are shaped.
double labelRowWidth(const QFontMetricsF &fm, const QString &row)
{
    constexpr char16_t kLastSummed = 0x024F; // the end of Latin Extended-B
    for (const QChar c : row) {
        if (c.unicode() < 0x20 || c.unicode() > kLastSummed)
            return fm.horizontalAdvance(row);
    }
    // The label font never changes: one table for every label (GUI thread only).
    static std::array<double, kLastSummed + 1> advances = [] {
        std::array<double, kLastSummed + 1> unknown;
        unknown.fill(-1.0);
        return unknown;
    }();
    double width = 0.0;
    for (const QChar c : row) {
        double &advance = advances[c.unicode()];
        if (advance < 0.0)
            advance = fm.horizontalAdvance(c);
        width += advance;
    }
    return width;
}

} // namespace

CanvasLabel::CanvasLabel(Anchor anchor)
    : anchor_(anchor)
{
}

const QFont &CanvasLabel::font()
{
    // One shared 10 pt font: labels draw with it without a font of their own.
    static const QFont shared = [] {
        QFont f;
        f.setPointSizeF(10.0);
        return f;
    }();
    return shared;
}

QRectF CanvasLabel::boundingRect() const
{
    if (!measured_) {
        const QFontMetricsF fm(font());
        double widest = 0.0;
        double extraRows = 0.0;
        if (labelHasLineBreak(text_)) {
            const QStringList rows = labelRows(text_);
            for (const QString &row : rows)
                widest = std::max(widest, labelRowWidth(fm, row));
            extraRows = double(rows.size() - 1);
        } else {
            widest = labelRowWidth(fm, text_);
        }
        const double w = widest + 2 * kMargin;
        const double h = fm.height() + extraRows * fm.lineSpacing() + 2 * kMargin;
        rect_ = anchor_ == Anchor::TopCentre ? QRectF(-w / 2.0, 0, w, h)
                                             : QRectF(-w / 2.0, -h / 2.0, w, h);
        measured_ = true;
    }
    return rect_;
}

void CanvasLabel::paint(QPainter *painter) const
{
    if (!visible_ || text_.isEmpty())
        return;
    painter->setFont(font());
    painter->setPen(color_);
    const QRectF rect = this->rect();
    if (!labelHasLineBreak(text_)) {
        painter->drawText(rect, Qt::AlignCenter | Qt::TextSingleLine, text_);
        return;
    }
    const QFontMetricsF fm(font());
    QRectF row(rect.left(), rect.top() + kMargin, rect.width(), fm.height());
    const QStringList rows = labelRows(text_);
    for (const QString &line : rows) {
        painter->drawText(row, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, line);
        row.translate(0, fm.lineSpacing());
    }
}

void CanvasLabel::setPlainText(const QString &text)
{
    if (text == text_)
        return;
    text_ = text;
    measured_ = false;
}
