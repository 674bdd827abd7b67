#pragma once

#include "app_export.h"

#include <QAbstractButton>
#include <QFrame>

namespace yvn {

// One tint of the background settings: a round swatch, the label and a check mark when
// selected.
class YVN_APP_EXPORT BackgroundChip : public QAbstractButton {
    Q_OBJECT
public:
    BackgroundChip(const QString& key, const QString& label, const QColor& color,
                   QWidget* parent = nullptr);
    QString key() const { return m_key; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_key;
    QColor m_color;
};

// The card "外观 · 背景颜色" with the five tints of the process-wide appearance; choosing
// one applies and stores it. It follows every change of the appearance.
class YVN_APP_EXPORT BackgroundSettings : public QFrame {
    Q_OBJECT
public:
    explicit BackgroundSettings(QWidget* parent = nullptr);
    QList<BackgroundChip*> chips() const { return m_chips; }

private:
    void refresh();
    QList<BackgroundChip*> m_chips;
};

} // namespace yvn
