#include "shell/home_page.h"

#include "account/login_page.h"
#include "chat/chat_notifier.h"
#include "shell/page_frame.h"
#include "state/home_page_state.h"
#include "ui/notice_bar.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QProgressBar>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace yvn {

namespace {

QWidget* makeLoadingScreen() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("loadingScreen"));
    auto* layout = new QVBoxLayout(page);
    auto* spinner = new QProgressBar(page);
    spinner->setObjectName(QStringLiteral("loadingIndicator"));
    spinner->setAccessibleName(QStringLiteral("正在加载"));
    spinner->setRange(0, 0); // busy indicator
    spinner->setTextVisible(false);
    spinner->setFixedWidth(160);
    layout->addStretch();
    layout->addWidget(spinner, 0, Qt::AlignCenter);
    layout->addStretch();
    return page;
}

} // namespace

HomePage::HomePage(QWidget* parent)
    : QWidget(parent), m_state(new HomePageState(this)), m_stack(new QStackedWidget(this)),
      m_loading(makeLoadingScreen()), m_notice(nullptr) {
    setObjectName(QStringLiteral("homePage"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_stack);
    m_stack->addWidget(m_loading);
    m_notice = new NoticeBar(this);
    connect(m_state, &HomePageState::noticeRequested, this, &HomePage::showNotice);
    connect(m_state, &HomePageState::changed, this, &HomePage::refresh);
    connect(m_state, &HomePageState::sessionEnded, this, &HomePage::endSession);
    new ChatNotifier(*m_state, this);
    refresh();
}

HomePage::~HomePage() {
    // The views go first: they read the state while they are torn down.
    delete m_stack;
    m_stack = nullptr;
    delete m_state;
}

void HomePage::showNotice(const QString& text, int milliseconds) {
    // A page or dialog opened over the main window is a window of its own: a notice in the
    // main window's bar would lie underneath it, unseen.
    QWidget* target = window();
    if (QWidget* modal = QApplication::activeModalWidget())
        target = modal;
    else if (QWidget* active = QApplication::activeWindow();
             active && active != target && active->isVisible() && qobject_cast<QDialog*>(active))
        target = active;
    NoticeBar* bar = m_notice;
    if (target != window()) {
        bar = target->findChild<NoticeBar*>(QString(), Qt::FindDirectChildrenOnly);
        if (!bar)
            bar = new NoticeBar(target);
    }
    // One message at a time, wherever it shows.
    for (NoticeBar* other : {m_notice, m_lastNotice.data()})
        if (other && other != bar)
            other->hide();
    m_lastNotice = bar;
    bar->showMessage(text, milliseconds);
    m_lastNoticeMs = milliseconds;
    // A dialog that closes while its notice is up (the quotes closing over the order just
    // placed) would take the message with it unread.
    if (target != window())
        target->installEventFilter(this);
}

bool HomePage::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Hide && m_lastNotice && m_lastNotice != m_notice &&
        m_lastNotice->window() == watched && !m_lastNotice->isHidden()) {
        const QString text = m_lastNotice->text();
        m_lastNotice->hide();
        m_lastNotice = m_notice;
        m_notice->showMessage(text, m_lastNoticeMs);
        m_notice->raise();
    }
    return QWidget::eventFilter(watched, event);
}

void HomePage::endSession() {
    // The frame goes with the next refresh (its session is gone now), together with the
    // login page's own refresh: switching pages here would show that page still as it was.
    // A notice of the old session says nothing to the next one.
    for (NoticeBar* bar : {m_notice, m_lastNotice.data()})
        if (bar)
            bar->hide();
    // Dialogs and pages opened over the window for the session (the quotes, a chat's
    // attachment, the account's settings) close as if cancelled; whoever opened them deletes
    // them, as after any other cancel.
    // Innermost first, and guarded: closing one may delete the dialogs it holds.
    QList<QPointer<QDialog>> open;
    for (QDialog* dialog : window()->findChildren<QDialog*>())
        open.prepend(dialog);
    for (const QPointer<QDialog>& dialog : open) {
        if (dialog && dialog->isVisible() && !dialog->property("outlivesSession").toBool())
            dialog->reject();
    }
}

void HomePage::dropFrame() {
    if (!m_frame)
        return;
    // Later, not now: the logout may have been started by a button of this frame.
    m_stack->removeWidget(m_frame);
    m_frame->hide();
    m_frame->deleteLater();
    m_frame = nullptr;
}

void HomePage::refresh() {
    const HomePageState& s = *m_state;
    // A frame built for a session that has ended (or a guest's, once a login begins).
    if (m_frame && m_frameSession != s._session.get())
        dropFrame();
    QWidget* wanted = m_loading;
    // A login keeps its page until the session's lists have loaded: the frame that replaces
    // it then opens on the home page, and a destination chosen before that would be lost.
    if (!s._booting && (!s._token || s._loggingIn) && !s._guestBrowsing) {
        if (!m_login) {
            m_login = new LoginPage(*m_state);
            m_stack->addWidget(m_login);
        }
        wanted = m_login;
    } else if (!s._booting) {
        if (!m_frame) {
            m_frame = new PageFrame(*m_state);
            m_frameSession = s._session.get();
            m_stack->addWidget(m_frame);
        }
        wanted = m_frame;
    }
    if (m_stack->currentWidget() != wanted)
        m_stack->setCurrentWidget(wanted);
    m_notice->raise();
}

} // namespace yvn
