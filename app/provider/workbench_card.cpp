/*
 * Lays out a row of icon, texts, arrow and action buttons, and turns mouse and key input on it
 * into one activated signal. The constructor fixes which parts exist and whether the card can be
 * tapped; titles, subtitles and buttons follow through the setters and addAction. The two event
 * handlers check m_tappable first, so a card built without it never emits, though its action
 * buttons still work.
 */
#include "provider/workbench_card.h"

#include "ui/theme.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace yvn {

QToolButton* workbenchToolButton(LineIcon icon, const QString& tip, const char* name,
                                 QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setIcon(lineIcon(icon, theme::kText));
    button->setIconSize(QSize(22, 22));
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    button->setCursor(Qt::PointingHandCursor);
    button->setAutoRaise(true);
    return button;
}

WorkbenchCard::WorkbenchCard(const QString& objectName, std::optional<LineIcon> icon, bool tappable,
                             QWidget* parent)
    : QFrame(parent), m_title(new QLabel(this)), m_subtitle(new QLabel(this)),
      m_row(new QHBoxLayout(this)), m_tappable(tappable) {
    setObjectName(objectName);
    setProperty("card", true);
    m_row->setContentsMargins(16, 10, 8, 10);
    m_row->setSpacing(12);
    if (icon) {
        auto* mark = new QLabel(this);
        mark->setPixmap(lineIcon(*icon, theme::kPrimary).pixmap(24, 24));
        m_row->addWidget(mark);
    }
    // Titles and subtitles may hold server text.
    for (QLabel* label : {m_title, m_subtitle}) {
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
    }
    // The labels' names derive from the card's: "staffRow" gives "staffRowTitle" and
    // "staffRowSubtitle".
    m_title->setObjectName(objectName + QStringLiteral("Title"));
    m_subtitle->setObjectName(objectName + QStringLiteral("Subtitle"));
    theme::setTextStyle(m_title, theme::TextStyle::TitleMedium);
    theme::setTextStyle(m_subtitle, theme::TextStyle::BodySmall);
    theme::setRole(m_subtitle, "muted");
    auto* text = new QVBoxLayout;
    text->setSpacing(2);
    text->addWidget(m_title);
    text->addWidget(m_subtitle);
    m_row->addLayout(text, 1);
    if (tappable) {
        setCursor(Qt::PointingHandCursor);
        // Lets the card take focus by Tab or click; without focus keyPressEvent would not be
        // reached.
        setFocusPolicy(Qt::StrongFocus);
        auto* arrow = new QLabel(this);
        arrow->setPixmap(lineIcon(LineIcon::Chevron, theme::kMutedText).pixmap(20, 20));
        m_row->addWidget(arrow);
    }
}

void WorkbenchCard::setTitle(const QString& text) {
    m_title->setText(text);
    // Keeps the name read by assistive tools in step with the visible title.
    setAccessibleName(text);
}

void WorkbenchCard::setSubtitle(const QString& text) {
    m_subtitle->setText(text);
    // A hidden label takes no space in the layout, so a card without a subtitle shrinks to its
    // title.
    m_subtitle->setVisible(!text.isEmpty());
}

QString WorkbenchCard::title() const {
    return m_title->text();
}

QString WorkbenchCard::subtitle() const {
    return m_subtitle->text();
}

QToolButton* WorkbenchCard::addAction(LineIcon icon, const QString& tip, const char* name) {
    QToolButton* button = workbenchToolButton(icon, tip, name, this);
    // Appends at the end, so buttons stand in the order they were added, and after the arrow on a
    // tappable card.
    m_row->addWidget(button);
    return button;
}

void WorkbenchCard::mouseReleaseEvent(QMouseEvent* event) {
    // Counts only a release inside the card, so dragging off before letting go cancels: on a card
    // 300 wide, a release at x = 310 does nothing.
    if (m_tappable && event->button() == Qt::LeftButton && rect().contains(event->pos()))
        emit activated();
    QFrame::mouseReleaseEvent(event);
}

void WorkbenchCard::keyPressEvent(QKeyEvent* event) {
    if (m_tappable && (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return ||
                       event->key() == Qt::Key_Enter)) {
        emit activated();
        // Stops here so the key counts as handled; the base class would ignore it and let it
        // travel on to the parent, such as a dialog with a default button.
        return;
    }
    QFrame::keyPressEvent(event);
}

} // namespace yvn
