/*
 * A widget that holds its own copy of a policy's data and a callback, and answers paint, resize,
 * mouse, key and hover events with drawing, a fitted height or a call of that callback.
 */
#pragma once

#include "app_export.h"
#include "hall/policy_card_painter.h"

#include <QWidget>
#include <functional>

namespace yvn {

// One policy as a tappable card (the home page's latest policies).
class YVN_APP_EXPORT PolicyCard : public QWidget {
    Q_OBJECT
public:
    PolicyCard(PolicyCardData data, std::function<void()> onOpen, QWidget* parent = nullptr);
    void setData(const PolicyCardData& data);
    const PolicyCardData& data() const { return m_data; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void fitHeight();

    PolicyCardData m_data;
    // May be empty; the card then still paints and takes focus but opens nothing.
    std::function<void()> m_onOpen;
    bool m_hovered = false;
};

} // namespace yvn
