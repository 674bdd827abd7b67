/*
 * Shows a message over the parent widget and hides it again after a timeout. showMessage fills the
 * label, places the bar and starts the timer. The event filter on the parent places it again on
 * each resize while it is visible.
 */
#include "ui/notice_bar.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>

namespace yvn {

NoticeBar::NoticeBar(QWidget* parent)
    : QFrame(parent), m_label(new QLabel(this)), m_timer(new QTimer(this)) {
    setObjectName(QStringLiteral("noticeBar"));
    m_label->setObjectName(QStringLiteral("noticeText"));
    // Notices carry server and peer text: never markup, never a loaded image.
    m_label->setTextFormat(Qt::PlainText);
    m_label->setWordWrap(true);
    m_label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_label);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &QWidget::hide);
    setAccessibleName(QStringLiteral("通知"));
    hide();
    if (parent)
        parent->installEventFilter(this);
}

void NoticeBar::showMessage(const QString& text, int milliseconds) {
    m_label->setText(text);
    setAccessibleDescription(text);
    show();
    raise();
    reposition();
    // Starting a running timer restarts it, so a second message gets its full time and not the
    // rest of the first one's.
    m_timer->start(milliseconds);
}

QString NoticeBar::text() const {
    return isVisible() ? m_label->text() : QString();
}

void NoticeBar::reposition() {
    if (!parentWidget())
        return;
    // A parent 400 wide gives 368, which leaves 16 free on each side. The width is fixed first so
    // that adjustSize can find the height of the wrapped text.
    const int width = qMin(560, parentWidget()->width() - 32);
    m_label->setFixedWidth(width);
    adjustSize();
    // Keep clear of the bottom navigation bar when the frame shows one.
    int bottom = 24;
    // NavigationBar takes this name when it is horizontal; its height of 80 raises the gap from 24
    // to 104.
    const auto* bar = parentWidget()->findChild<QWidget*>(QStringLiteral("bottomNavigationBar"));
    if (bar && bar->isVisible())
        bottom += bar->height();
    move((parentWidget()->width() - this->width()) / 2,
         parentWidget()->height() - height() - bottom);
}

bool NoticeBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible())
        reposition();
    return QFrame::eventFilter(watched, event);
}

} // namespace yvn
