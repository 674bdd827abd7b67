/*
 * Switches one content area between modules through two sets of buttons, a side menu and a header,
 * of which one is shown at a time depending on the width. Both sets are built once and lead to
 * select(), which stores the index, brings the checked states in line and has buildContent()
 * replace the old module's widget. A resize only changes which switcher is visible and leaves the
 * content alone. The module list is fixed at construction, so the indexes held by the buttons stay
 * valid.
 */
#include "profile/account_modules.h"

#include "ui/category_grid_rules.h"
#include "ui/theme.h"
#include "ui/wrapping_row_layout.h"

#include <QAccessible>
#include <QButtonGroup>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>
#include <algorithm>

namespace yvn {

namespace {

constexpr int kMenuWidth = 156;

// The kind serves both as the object name's prefix, as in "moduleChip_2", and as the name of a
// property set to true on the button.
QPushButton* moduleButton(const QString& name, const char* kind, int index, QWidget* parent) {
    auto* button = new QPushButton(name, parent);
    button->setObjectName(QStringLiteral("%1_%2").arg(QLatin1String(kind)).arg(index));
    button->setAccessibleName(name);
    button->setCheckable(true);
    // Exclusivity is handled by syncSwitchers(), because the selection has to match across two
    // separate groups of buttons.
    button->setAutoExclusive(false);
    button->setCursor(Qt::PointingHandCursor);
    button->setProperty(kind, true);
    QFont font = theme::font(theme::TextStyle::BodyMedium);
    // prefersChips() assumes this same size of 13 points, so the two must change together.
    font.setPointSizeF(13);
    button->setFont(font);
    return button;
}

} // namespace

AccountModules::AccountModules(QString title, QList<AccountModule> modules, int initialIndex,
                               QWidget* parent, std::optional<double> textScale)
    : QWidget(parent), m_title(std::move(title)), m_modules(std::move(modules)) {
    setObjectName(QStringLiteral("accountModules"));
    // With three modules, an index of 7 becomes 2 and -1 becomes 0. The empty list is handled
    // apart because the upper limit would be -1, below the lower one, which std::clamp does not
    // allow.
    m_selected = m_modules.isEmpty()
                     ? 0
                     : std::clamp(initialIndex, 0, static_cast<int>(m_modules.size()) - 1);
    // The choice between chips and segments is made once here; a later change of text scale does
    // not rebuild the header.
    const bool chips = prefersChips(textScale.value_or(systemTextScale()));

    m_menu = buildSideMenu();
    m_divider = new QFrame(this);
    m_divider->setObjectName(QStringLiteral("accountModulesDivider"));
    m_divider->setFixedWidth(1);
    m_header = buildHeader(chips);

    auto* contentHost = new QWidget(this);
    m_contentColumn = new QVBoxLayout(contentHost);
    m_contentColumn->setContentsMargins(0, 0, 0, 0);

    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(m_menu);
    row->addWidget(m_divider);
    row->addWidget(contentHost, 1);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_header);
    column->addLayout(row, 1);

    // From here on the order matters: both button lists must be filled before they are
    // synchronised, and the content column must exist before a module is built into it.
    syncSwitchers();
    buildContent();
    // Sets the visible switcher for the current width, without waiting for the first resize event.
    applyWidth(width());
}

// A scale of 1.3 gives 16.9 points and keeps the segments; 1.35 gives 17.55 and switches to chips,
// which can wrap onto further lines.
bool AccountModules::prefersChips(double textScale) {
    return 13.0 * textScale > 17.0;
}

QWidget* AccountModules::buildSideMenu() {
    auto* menu = new QWidget(this);
    menu->setObjectName(QStringLiteral("accountModulesMenu"));
    menu->setAttribute(Qt::WA_StyledBackground);
    menu->setFixedWidth(kMenuWidth);
    auto* list = new QVBoxLayout(menu);
    list->setContentsMargins(12, 12, 12, 12);
    list->setSpacing(6);
    auto* heading = new QLabel(m_title, menu);
    heading->setObjectName(QStringLiteral("accountModulesMenuTitle"));
    QFont font = theme::font(theme::TextStyle::BodyMedium);
    font.setPointSizeF(15);
    font.setWeight(QFont::DemiBold);
    heading->setFont(font);
    heading->setContentsMargins(0, 12, 0, 12);
    list->addWidget(heading);
    for (int i = 0; i < m_modules.size(); ++i) {
        auto* entry = moduleButton(m_modules[i].name, "moduleMenuEntry", i, menu);
        // Only the side menu shows module icons; the header's buttons carry just the name.
        if (m_modules[i].icon)
            entry->setIcon(lineIcon(*m_modules[i].icon, theme::kText, theme::kRailSelected));
        // The index is captured by value, since the loop variable is gone when the click arrives.
        connect(entry, &QPushButton::clicked, this, [this, i] { select(i); });
        m_menuEntries.append(entry);
        list->addWidget(entry);
    }
    list->addStretch(1);
    return menu;
}

QWidget* AccountModules::buildHeader(bool chips) {
    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("accountModulesHeader"));
    header->setAttribute(Qt::WA_StyledBackground);
    auto* column = new QVBoxLayout(header);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(12);
    auto* heading = new QLabel(m_title, header);
    heading->setObjectName(QStringLiteral("accountModulesTitle"));
    theme::setTextStyle(heading, theme::TextStyle::TitleLarge);
    column->addWidget(heading);

    auto* switcher = new QWidget(header);
    switcher->setObjectName(chips ? QStringLiteral("moduleChips")
                                  : QStringLiteral("moduleSegments"));
    QLayout* layout = nullptr;
    if (chips) {
        layout = new WrappingRowLayout(switcher, 8, 4);
    } else {
        auto* segments = new QHBoxLayout(switcher);
        segments->setSpacing(0);
        layout = segments;
    }
    layout->setContentsMargins(0, 0, 0, 0);
    const char* kind = chips ? "moduleChip" : "moduleSegment";
    for (int i = 0; i < m_modules.size(); ++i) {
        auto* entry = moduleButton(m_modules[i].name, kind, i, switcher);
        if (!chips) {
            // The segments join into one bar: only the outer ends are rounded.
            entry->setProperty("segmentPosition", m_modules.size() == 1       ? "only"
                                                  : i == 0                    ? "first"
                                                  : i == m_modules.size() - 1 ? "last"
                                                                              : "middle");
            // Expanding segments share the full width of the bar, while chips keep their own size.
            entry->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        }
        // Choosing the selected entry keeps it selected.
        connect(entry, &QPushButton::clicked, this, [this, i] { select(i); });
        m_switchEntries.append(entry);
        layout->addWidget(entry);
    }
    column->addWidget(switcher);
    return header;
}

void AccountModules::select(int index) {
    if (index < 0 || index >= m_modules.size())
        return;
    // A click on the selected entry has already unchecked it, so the check is restored while the
    // content and its local state stay. If there is no content, the call goes on and runs the
    // builder again.
    if (index == m_selected && m_content) {
        syncSwitchers();
        return;
    }
    m_selected = index;
    syncSwitchers();
    buildContent();
}

void AccountModules::buildContent() {
    if (m_content) {
        // The old module goes with its local state; it is deleted once its events are done.
        m_content->hide();
        m_contentColumn->removeWidget(m_content);
        m_content->deleteLater();
        // Cleared before the early returns below, so content() is null when the new module has no
        // builder or its builder returns nothing.
        m_content = nullptr;
    }
    if (m_modules.isEmpty() || !m_modules[m_selected].build)
        return;
    m_content = m_modules[m_selected].build();
    if (!m_content)
        return;
    m_content->setProperty("moduleIndex", m_selected);
    // Adding the widget to the layout makes the content host its parent, so the builder gives up
    // ownership of what it returns.
    m_contentColumn->addWidget(m_content, 1);
}

void AccountModules::syncSwitchers() {
    // The hidden switcher is updated as well, so a resize that reveals it finds the right entry
    // checked.
    for (const QList<QAbstractButton*>* entries : {&m_menuEntries, &m_switchEntries}) {
        for (int i = 0; i < entries->size(); ++i) {
            QAbstractButton* entry = entries->at(i);
            const bool selected = i == m_selected;
            if (entry->isChecked() == selected)
                continue;
            // setChecked() does not emit clicked, so this cannot lead back into select().
            entry->setChecked(selected);
            // Checkable buttons already tell accessibility tools their state; the font
            // weight is what the selection looks like.
            QFont font = entry->font();
            font.setWeight(selected ? QFont::Medium : QFont::Normal);
            entry->setFont(font);
        }
    }
}

bool AccountModules::sideMenuShown() const {
    // Asks about visibility relative to this widget, so the answer is right even before the page
    // itself is on screen.
    return m_menu->isVisibleTo(const_cast<AccountModules*>(this));
}

void AccountModules::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    applyWidth(event->size().width());
}

void AccountModules::applyWidth(int width) {
    const bool wide = width >= kWideFrom;
    // The limit is inclusive: at 600 pixels the menu and its divider are shown, at 599 the header.
    // The title appears in both, so exactly one copy is visible.
    m_menu->setVisible(wide);
    m_divider->setVisible(wide);
    m_header->setVisible(!wide);
}

} // namespace yvn
