/*
 * Breaks text into a limited number of lines, shortens the last one when text is left over, and
 * sizes and paints a widget from the result. Height and painting both go through shownLines(), so
 * the height asked for matches the lines drawn. Nothing is cached: the text is laid out again for
 * each measurement and each paint.
 */
#include "ui/elided_label.h"

#include <QEvent>
#include <QPainter>
#include <QTextLayout>
#include <QtMath>

namespace yvn {

QStringList elidedLines(const QString& text, const QFont& font, qreal width, int maxLines) {
    QStringList shown;
    if (text.isEmpty() || width <= 0)
        return shown;
    QTextLayout layout(text, font);
    // A word longer than the width (a file name, a link) breaks anywhere instead of running
    // past the edge.
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    qsizetype consumed = 0;
    while (shown.size() < maxLines) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        shown.append(text.mid(line.textStart(), line.textLength()).remove(QLatin1Char('\n')));
        // Stays short of text.size() when the line limit, not the end of the text, stops the loop.
        consumed = line.textStart() + line.textLength();
    }
    layout.endLayout();
    // The last line gets all the remaining text back before it is elided, so the cut falls at the
    // edge and not at the last word break: "one two three" broken after "two" can show as "one two
    // th…".
    if (!shown.isEmpty() && consumed < text.size()) {
        const QString rest = (shown.last() + text.mid(consumed)).simplified();
        shown.last() = QFontMetricsF(font).elidedText(rest, Qt::ElideRight, width);
    }
    return shown;
}

ElidedLabel::ElidedLabel(QString text, int maxLines, QWidget* parent)
    : QWidget(parent), m_text(std::move(text)), m_maxLines(maxLines) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(maxLines > 1);
    setSizePolicy(policy);
    setAccessibleName(m_text);
}

void ElidedLabel::setText(const QString& text) {
    if (text == m_text)
        return;
    m_text = text;
    setAccessibleName(text);
    // The size hints are measured from the text, so the layout has to ask for them again; a new
    // colour needs only a repaint.
    updateGeometry();
    update();
}

void ElidedLabel::setColor(const QColor& color) {
    m_color = color;
    update();
}

QStringList ElidedLabel::shownLines(int width) const {
    return elidedLines(m_text, font(), width, m_maxLines);
}

int ElidedLabel::heightForWidth(int width) const {
    // Empty text yields no lines but still takes the height of one.
    const int lines = std::max<int>(1, static_cast<int>(shownLines(width).size()));
    return qCeil(QFontMetricsF(font()).lineSpacing() * lines);
}

QSize ElidedLabel::sizeHint() const {
    const QFontMetrics metrics(font());
    const int natural = metrics.horizontalAdvance(m_text) + 2;
    // A text 900 pixels wide hints at 600, with the height of the lines it wraps to there.
    const int w = std::min(natural, 600);
    // From the text alone, never from the current width: a hint that follows the geometry
    // the layout just gave makes the next layout pass disagree with this one.
    return QSize(w, heightForWidth(w));
}

QSize ElidedLabel::minimumSizeHint() const {
    return QSize(40, QFontMetrics(font()).lineSpacing());
}

void ElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (m_color.isValid())
        painter.setPen(m_color);
    else
        painter.setPen(palette().color(QPalette::WindowText));
    const qreal spacing = QFontMetricsF(font()).lineSpacing();
    qreal y = 0;
    for (const QString& line : shownLines(width())) {
        painter.drawText(QRectF(0, y, width(), spacing), Qt::AlignLeft | Qt::AlignVCenter, line);
        y += spacing;
    }
}

void ElidedLabel::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange)
        updateGeometry();
    QWidget::changeEvent(event);
}

} // namespace yvn
