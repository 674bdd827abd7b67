#pragma once

#include "app_export.h"

#include <QWidget>

namespace yvn {

// Read-only text in at most `maxLines` lines of the available width; the last shown line
// ends in an ellipsis when the text does not fit.
class YVN_APP_EXPORT ElidedLabel : public QWidget {
    Q_OBJECT
public:
    explicit ElidedLabel(QString text = {}, int maxLines = 1, QWidget* parent = nullptr);
    void setText(const QString& text);
    QString text() const { return m_text; }
    void setColor(const QColor& color);
    // The lines as drawn for the given width.
    QStringList shownLines(int width) const;

    // Only text that may wrap asks for height-for-width: a single line has one height at any
    // width, and a needless height-for-width chain makes the enclosing lists re-measure.
    bool hasHeightForWidth() const override { return m_maxLines > 1; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QString m_text;
    int m_maxLines;
    QColor m_color;
};

// The text laid out in at most `maxLines` lines of `width`, the last one elided.
YVN_APP_EXPORT QStringList elidedLines(const QString& text, const QFont& font, qreal width,
                                       int maxLines);

} // namespace yvn
