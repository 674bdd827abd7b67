/*
 * Builds the window's main view around one shared state object and keeps it in step with that
 * state. Clicks and shortcuts never switch a page directly: they call the state, whose changed
 * signal leads to refresh, which updates the title bar and both navigation bars and asks pageFor
 * for the page to show. The window width decides separately which of the two bars is visible.
 */
#include "shell/page_frame.h"

#include "shell/frame_page.h"
#include "shell/guest_prompt.h"
#include "shell/title_bar.h"
#include "state/home_page_state.h"
#include "ui/nav_destination.h"
#include "ui/navigation_bar.h"

#include "ui/pull_refresh.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QResizeEvent>
#include <QShortcut>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace yvn {

// The callbacks hold a plain pointer to the state, so the state must outlive the frame. refresh
// runs last because it uses the title bar, both bars and the page stack; the direct call fills
// them before the first change signal arrives.
PageFrame::PageFrame(HomePageState& state, QWidget* parent)
    : QWidget(parent), m_state(state), m_pages(new QStackedWidget) {
    setObjectName(QStringLiteral("pageFrame"));

    HomePageState* s = &m_state;
    m_titleBar = new TitleBar({.city = [s] { s->_start(s->_showCityPicker()); },
                               .login = [s] { s->_goToLogin(); },
                               .settings = [s] { s->_start(s->_showSettings()); }},
                              this);

    auto select = [s](int index) { s->_selectNav(index); };
    m_rail = new NavigationBar(Qt::Vertical, select, this);
    m_bottomBar = new NavigationBar(Qt::Horizontal, select, this);

    // The content column: the page centred, at most 1080 wide, on the page background.
    m_content = new QWidget(this);
    m_content->setObjectName(QStringLiteral("frameContent"));
    m_pages->setObjectName(QStringLiteral("framePages"));
    m_pages->setMaximumWidth(kMaxContentWidth);
    auto* centring = new QHBoxLayout(m_content);
    centring->setContentsMargins(0, 0, 0, 0);
    centring->setSpacing(0);
    // The pages take the width first, up to their maximum, and the two equal spacers share what is
    // left: a content area 1400 wide leaves 160 on each side.
    centring->addStretch(0);
    centring->addWidget(m_pages, 1);
    centring->addStretch(0);

    auto* body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    body->addWidget(m_rail);
    body->addWidget(m_content, 1);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_titleBar);
    column->addLayout(body, 1);
    column->addWidget(m_bottomBar);

    connect(&m_state, &HomePageState::changed, this, &PageFrame::refresh);
    addShortcuts();
    applyWidth(width());
    refresh();
}

void PageFrame::addShortcuts() {
    const auto add = [this](const QKeySequence& keys, std::function<void()> action) {
        auto* shortcut = new QShortcut(keys, this);
        // Works wherever the focus lies in the window, so typing in a field does not block it.
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, [this, action = std::move(action)] {
            // The frame shares its window with the login page; it acts only when shown.
            if (isVisible())
                action();
        });
    };
    // The list is asked at key press, not here, since it changes with login. A guest has four
    // entries: Ctrl+4 leads to the login, while Ctrl+5 fails the size test and does nothing.
    for (int i = NavHome; i <= NavAccount; ++i) {
        add(QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_1 + i)), [this, i] {
            // The same as a click on the destination, where there is one.
            if (i < m_state._destinations(m_state._unreadCount()).size())
                m_state._selectNav(i);
        });
    }
    add(QKeySequence(Qt::CTRL | Qt::Key_F), [this] { focusSearch(); });
    add(QKeySequence(Qt::Key_F5), [this] { refreshList(); });
}

void PageFrame::focusSearch() {
    QWidget* page = currentPage();
    if (!page)
        return;
    // Takes the first visible field marked with the pageSearch property; an unmarked field reads
    // as false. Hidden ones are skipped because a page may keep fields that are not on screen.
    for (auto* field : page->findChildren<QLineEdit*>()) {
        if (field->property("pageSearch").toBool() && field->isVisible()) {
            field->setFocus(Qt::ShortcutFocusReason);
            field->selectAll();
            return;
        }
    }
}

// Does nothing on a page without a PullRefresh; where there are several, only the one findChild
// returns is reloaded.
void PageFrame::refreshList() {
    if (QWidget* page = currentPage())
        if (auto* pull = page->findChild<PullRefresh*>())
            pull->refreshNow();
}

QWidget* PageFrame::currentPage() const {
    return m_pages->currentWidget();
}

void PageFrame::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    applyWidth(event->size().width());
}

void PageFrame::applyWidth(int width) {
    const bool wide = width >= kWideFrom;
    // Most resizes stay on one side of the limit and end here; 759 gives the bottom bar, 760 the
    // rail. isVisibleTo ignores whether the frame itself is shown, which isVisible would not.
    if (wide == m_wide && m_rail->isVisibleTo(this) == wide)
        return;
    m_wide = wide;
    m_rail->setVisible(wide);
    m_bottomBar->setVisible(!wide);
}

// value gives null for a page not yet built, which leads to the switch. addWidget hands the widget
// to the stack, so the hash holds plain pointers and deletes nothing. A kept page is not rebuilt
// on later changes and has to follow the state by itself.
QWidget* PageFrame::pageFor(FramePage page) {
    const int key = static_cast<int>(page);
    if (QWidget* built = m_built.value(key))
        return built;
    QWidget* widget = nullptr;
    switch (page) {
    case FramePage::Home:
        widget = m_state._homePage();
        break;
    case FramePage::Policies:
        widget = m_state._policiesPage();
        break;
    case FramePage::Services:
        widget = m_state._servicesPage();
        break;
    case FramePage::Conversations:
        widget = m_state._conversationsPage();
        break;
    case FramePage::Profile:
        widget = m_state._profilePage();
        break;
    case FramePage::Provider:
        widget = m_state._providerPage();
        break;
    case FramePage::Staff:
        widget = m_state._staffPage();
        break;
    case FramePage::Chat:
        widget = m_state._chatPage();
        break;
    case FramePage::GuestPrompt: {
        HomePageState* s = &m_state;
        widget = new GuestPrompt([s] { s->_goToLogin(); });
        break;
    }
    }
    m_pages->addWidget(widget);
    m_built.insert(key, widget);
    return widget;
}

void PageFrame::refresh() {
    const bool loggedIn = m_state._token.has_value();
    m_titleBar->setRegion(m_state._region);
    m_titleBar->setLoggedIn(loggedIn);

    const NavDestinations destinations = m_state._destinations(m_state._unreadCount());
    // Both bars are updated, the hidden one too, so a resize across the limit needs no refresh.
    // The destinations go first because the index refers to them.
    for (NavigationBar* bar : {m_rail, m_bottomBar}) {
        bar->setDestinations(destinations);
        bar->setSelectedIndex(m_state._navIndex);
    }

    // The chat page replaces the selected page while a conversation is open.
    QWidget* page = pageFor(m_state._page());
    if (m_pages->currentWidget() != page)
        m_pages->setCurrentWidget(page);
}

} // namespace yvn
