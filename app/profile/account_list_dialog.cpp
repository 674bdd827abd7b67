/*
 * Builds a scrolling list dialog whose content the caller supplies. The constructor stacks three
 * areas in one column, and addAbove(), setRows() and addBelow() each fill their own, so the order
 * of these calls does not change the order on screen. Each row becomes a frame with wrapped text
 * and, if the record has an action, a button that runs the caller's callback.
 */
#include "profile/account_list_dialog.h"

#include "ui/theme.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace yvn {

namespace {

// Row texts come from outside the dialog, so markup in them is shown literally. Wrapping matters
// because the body has a fixed width and no horizontal scroll bar.
QLabel* plainLabel(const QString& text, const QString& objectName, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(objectName);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

// The presence of an icon picks the form: an icon button names its action by tooltip and
// accessible name, a text button by its caption.
QWidget* actionButton(const AccountListRow::Action& action, QWidget* parent) {
    if (action.icon) {
        auto* button = new QToolButton(parent);
        button->setIcon(lineIcon(*action.icon, theme::kText));
        button->setIconSize(QSize(22, 22));
        button->setToolTip(action.label);
        button->setAccessibleName(action.label);
        button->setObjectName(action.objectName);
        button->setCursor(Qt::PointingHandCursor);
        // The callback is copied into the connection because the row record it came from may be
        // gone by the time of the click. An action without a callback still gets a button, which
        // then does nothing.
        QObject::connect(button, &QToolButton::clicked, parent, [run = action.run] {
            if (run)
                run();
        });
        return button;
    }
    auto* button = new QPushButton(action.label, parent);
    button->setProperty("flat", true);
    button->setAccessibleName(action.label);
    button->setObjectName(action.objectName);
    button->setCursor(Qt::PointingHandCursor);
    QObject::connect(button, &QPushButton::clicked, parent, [run = action.run] {
        if (run)
            run();
    });
    return button;
}

} // namespace

AccountListDialog::AccountListDialog(const QString& objectName, const QString& title,
                                     int contentWidth, QWidget* parent)
    : BusyDialog(parent) {
    setObjectName(objectName);
    setWindowTitle(title);
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    auto* heading = new QLabel(title, this);
    heading->setObjectName(QStringLiteral("dialogTitle"));
    theme::setTextStyle(heading, theme::TextStyle::TitleLarge);
    layout->addWidget(heading);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* body = new QWidget(scroll);
    // The body's width is fixed, so long texts grow downwards and only vertical scrolling is
    // needed.
    body->setFixedWidth(contentWidth);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    // All three areas exist from the start, and an unused one simply stays empty.
    m_above = new QVBoxLayout;
    m_rows = new QVBoxLayout;
    m_rows->setSpacing(4);
    m_below = new QVBoxLayout;
    column->addLayout(m_above);
    column->addLayout(m_rows);
    column->addLayout(m_below);
    // The stretch takes up spare height, so a short list stays at the top instead of spreading
    // out.
    column->addStretch(1);
    scroll->setWidget(body);
    // The extra 24 pixels leave room beside the body for the vertical scroll bar. For a content
    // width of 400, the scroll area is at least 424 wide and the dialog opens at 448.
    scroll->setMinimumWidth(contentWidth + 24);
    layout->addWidget(scroll, 1);

    auto* buttons = new QDialogButtonBox(this);
    auto* close = buttons->addButton(QStringLiteral("关闭"), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("closeButton"));
    close->setAccessibleName(close->text());
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(contentWidth + 48, 520);
}

void AccountListDialog::addAbove(QWidget* widget) {
    m_above->addWidget(widget);
}

void AccountListDialog::addBelow(QWidget* widget) {
    m_below->addWidget(widget);
}

void AccountListDialog::setRows(const QList<AccountListRow>& rows, const QString& emptyText) {
    // The rows layout is nested in the body's column, so its parent widget is the scrolled body,
    // which then owns the new frames.
    QWidget* owner = m_rows->parentWidget();
    if (rows.isEmpty() && !emptyText.isEmpty())
        m_rows->addWidget(plainLabel(emptyText, QStringLiteral("emptyLine"), owner));
    for (const AccountListRow& row : rows) {
        auto* frame = new QFrame(owner);
        frame->setObjectName(QStringLiteral("accountListRow"));
        frame->setProperty("card", true);
        auto* line = new QHBoxLayout(frame);
        line->setContentsMargins(14, 8, 8, 8);
        auto* text = new QVBoxLayout;
        text->setSpacing(2);
        auto* title = plainLabel(row.title, QStringLiteral("rowTitle"), frame);
        theme::setTextStyle(title, theme::TextStyle::TitleMedium);
        text->addWidget(title);
        auto* subtitle = plainLabel(row.subtitle, QStringLiteral("rowSubtitle"), frame);
        theme::setTextStyle(subtitle, theme::TextStyle::BodyMedium);
        text->addWidget(subtitle);
        line->addLayout(text, 1);
        // The text column has the stretch, so the button sits at the right; a row without an
        // action gives its text the full width.
        if (row.action)
            line->addWidget(actionButton(*row.action, frame), 0, Qt::AlignVCenter);
        m_rows->addWidget(frame);
    }
}

} // namespace yvn
