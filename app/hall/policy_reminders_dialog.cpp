/*
 * Lists reminders in a dialog that can grow while it is open. The constructor builds the empty
 * note, the row layout and the load button, then passes the first items through appendItems, the
 * way later pages come in too. Every change of state ends in refresh, which alone decides what is
 * visible or enabled. Clicking a row stores its record and accepts; the close button rejects and
 * leaves no choice.
 */
#include "hall/policy_reminders_dialog.h"

#include "hall/policy_services.h"
#include "ui/line_icon.h"
#include "ui/people_time.h"
#include "ui/small_widgets.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace yvn {

namespace {

QPushButton* reminderRow(const QJsonObject& item, QWidget* parent) {
    const QString title = recordText(item, QStringLiteral("title"));
    auto* row = new QPushButton(parent);
    row->setObjectName(QStringLiteral("reminderRow"));
    // The texts sit in child labels and the button has none of its own, so a screen reader needs
    // the name set here.
    row->setAccessibleName(title);
    row->setCursor(Qt::PointingHandCursor);
    auto* titleLabel = new QLabel(title, row);
    titleLabel->setWordWrap(true);
    theme::setTextStyle(titleLabel, theme::TextStyle::TitleMedium);
    auto* meta = new QLabel(recordText(item, QStringLiteral("publisher")) + QStringLiteral(" · ") +
                                peopleTime(item.value(QStringLiteral("published_at"))),
                            row);
    meta->setObjectName(QStringLiteral("reminderMeta"));
    theme::setRole(meta, "muted");
    auto* chevron = new QLabel(row);
    chevron->setPixmap(lineIcon(LineIcon::Chevron, theme::kMutedText).pixmap(16, 16));
    // Mouse events pass through the labels to the button, so the whole row acts as one target.
    for (QLabel* label : {titleLabel, meta, chevron})
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* text = new QVBoxLayout;
    text->addWidget(titleLabel);
    text->addWidget(meta);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(10, 8, 10, 8);
    layout->addLayout(text, 1);
    layout->addWidget(chevron);
    row->setMinimumHeight(row->sizeHint().height());
    return row;
}

} // namespace

PolicyRemindersDialog::PolicyRemindersDialog(const QList<QJsonObject>& items, bool moreAvailable,
                                             std::function<void()> onLoadMore, QWidget* parent)
    : QDialog(parent), m_more(moreAvailable), m_rows(new QVBoxLayout) {
    setObjectName(QStringLiteral("policyRemindersDialog"));
    setWindowTitle(QStringLiteral("我的政策提醒"));

    // Has no parent yet; the scroll area takes ownership in setWidget below.
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    m_empty = new QLabel(QStringLiteral("暂无提醒。可在提醒设置中启用并填写标题关键词。"), content);
    m_empty->setObjectName(QStringLiteral("remindersEmpty"));
    m_empty->setWordWrap(true);
    column->addWidget(m_empty);
    m_rows->setSpacing(6);
    column->addLayout(m_rows);
    m_moreButton = new QPushButton(QStringLiteral("继续加载提醒"), content);
    m_moreButton->setObjectName(QStringLiteral("remindersMoreButton"));
    m_moreButton->setAccessibleName(m_moreButton->text());
    m_moreButton->setProperty("flat", true);
    // The dialog does not mark itself as loading: whoever supplies the callback must call
    // setLoadingMore, and later appendItems and setMoreAvailable. An empty callback makes the
    // click do nothing.
    connect(m_moreButton, &QPushButton::clicked, this, [onLoadMore = std::move(onLoadMore)] {
        if (onLoadMore)
            onLoadMore();
    });
    column->addWidget(m_moreButton, 0, Qt::AlignHCenter);
    column->addStretch();

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setWidget(content);
    scroll->setFixedSize(620, 400);

    auto* close = new QPushButton(QStringLiteral("关闭"), this);
    close->setObjectName(QStringLiteral("remindersCloseButton"));
    close->setAccessibleName(close->text());
    close->setProperty("flat", true);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(scroll);
    layout->addWidget(close, 0, Qt::AlignRight);

    // Must come after the note and the load button are created, because appendItems ends in
    // refresh, which uses both.
    appendItems(items);
    disableAutoDefault(this);
}

void PolicyRemindersDialog::appendItems(const QList<QJsonObject>& items) {
    for (const QJsonObject& item : items) {
        m_items.append(item);
        QPushButton* row = reminderRow(item, this);
        // Push buttons in a dialog are auto-default, so Enter could press one. Rows added after
        // the constructor has run need this turned off here.
        row->setAutoDefault(false);
        // The record is captured by value, since the caller's list may be gone by the time of the
        // click.
        connect(row, &QPushButton::clicked, this, [this, item] {
            // Set before accept(), so that code reacting to the dialog's end already finds the
            // choice.
            m_chosen = item;
            accept();
        });
        m_rows->addWidget(row);
    }
    refresh();
}

void PolicyRemindersDialog::setMoreAvailable(bool more) {
    m_more = more;
    refresh();
}

void PolicyRemindersDialog::setLoadingMore(bool loading) {
    m_loadingMore = loading;
    refresh();
}

// Loading only disables the button, while having no further page hides it. The empty note goes
// away with the first item and does not return, as items are never removed.
void PolicyRemindersDialog::refresh() {
    m_empty->setVisible(m_items.isEmpty());
    m_moreButton->setVisible(m_more);
    m_moreButton->setEnabled(!m_loadingMore);
}

} // namespace yvn
