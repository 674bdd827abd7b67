/*
 * Shows one policy as a focusable widget that runs a callback on a click or a key press. The
 * constructor and later updates both go through setData, which stores the data, refits the height
 * and repaints. The height depends on the width, because titles wrap, so resizeEvent refits it as
 * well. Measuring and drawing are left to the painter functions that the list rows use too.
 */
#include "hall/policy_card.h"

#include "state/home_page_state.h"
#include "ui/theme.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>
#include <QResizeEvent>

namespace yvn {

PolicyCard::PolicyCard(PolicyCardData data, std::function<void()> onOpen, QWidget* parent)
    : QWidget(parent), m_onOpen(std::move(onOpen)) {
    setObjectName(QStringLiteral("policyCard"));
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setData(data);
}

void PolicyCard::setData(const PolicyCardData& data) {
    m_data = data;
    setAccessibleName(data.title);
    fitHeight();
    update();
}

void PolicyCard::fitHeight() {
    const int height = policyCardHeight(m_data, width() > 0 ? width() : 400);
    // setFixedHeight pins both the minimum and the maximum, so a card that merely happens to have
    // the right height must still be pinned. Skipping the call otherwise spares the layout
    // needless work.
    if (height != this->height() || minimumHeight() != height)
        setFixedHeight(height);
}

void PolicyCard::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The title may take one line more or less at the new width.
    if (event->oldSize().width() != width())
        fitHeight();
}

QSize PolicyCard::sizeHint() const {
    return QSize(400, policyCardHeight(m_data, width() > 0 ? width() : 400));
}

void PolicyCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintPolicyCard(painter, rect(), m_data, m_hovered || hasFocus());
    if (hasFocus()) {
        painter.setPen(QPen(theme::kPrimary, 2));
        // The 2-wide pen is centred on the line; the inset of 1 keeps the whole stroke inside the
        // widget.
        painter.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
}

void PolicyCard::mouseReleaseEvent(QMouseEvent* event) {
    // Releasing outside the card cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
        m_onOpen)
        m_onOpen();
}

void PolicyCard::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
         event->key() == Qt::Key_Space) &&
        m_onOpen) {
        m_onOpen();
        return;
    }
    QWidget::keyPressEvent(event);
}

void PolicyCard::enterEvent(QEnterEvent* event) {
    m_hovered = true;
    update();
    QWidget::enterEvent(event);
}

void PolicyCard::leaveEvent(QEvent* event) {
    m_hovered = false;
    update();
    QWidget::leaveEvent(event);
}

QWidget* HomePageState::_policyCard(const QJsonObject& item) {
    // Without a token the card takes its guest form. It is created without a parent, so the caller
    // must give it an owner.
    return new PolicyCard(PolicyCardData::from(item, !_token),
                          _starter(&HomePageState::_showArticle, item));
}

} // namespace yvn
