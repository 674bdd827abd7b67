/*
 * Builds the modal reader for one legal text, all of it in the constructor: a heading, a scroll
 * area holding the optional draft line and the body, and a close button. Title and body are set as
 * plain text, so any markup in them appears literally. The dialog neither opens nor deletes
 * itself; the caller does both, and the close button ends it through accept().
 */
#include "account/legal_document_dialog.h"

#include "ui/theme.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace yvn {

LegalDocumentDialog::LegalDocumentDialog(const QString& title, const QString& body, bool draft,
                                         QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("legalDocumentDialog"));
    setWindowTitle(title);
    setModal(true);
    auto* layout = new QVBoxLayout(this);

    auto* heading = new QLabel(title, this);
    heading->setObjectName(QStringLiteral("legalDocumentTitle"));
    heading->setTextFormat(Qt::PlainText); // the server's title, never markup
    heading->setWordWrap(true);
    theme::setTextStyle(heading, theme::TextStyle::TitleLarge);
    layout->addWidget(heading);

    // Has no parent yet; scroll->setWidget() below takes ownership.
    auto* content = new QWidget;
    auto* contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    if (draft) {
        auto* warning = new QLabel(QStringLiteral("内测审阅稿，尚未正式生效"), content);
        warning->setObjectName(QStringLiteral("legalDocumentDraftNote"));
        QFont bold = theme::font(theme::TextStyle::BodyMedium);
        bold.setBold(true);
        warning->setFont(bold);
        contentLayout->addWidget(warning);
    }
    auto* text = new QLabel(body, content);
    text->setObjectName(QStringLiteral("legalDocumentBody"));
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    text->setAccessibleName(title);
    contentLayout->addWidget(text);
    // The resizable scroll area stretches the content to its full height, so this keeps a short
    // body at the top.
    contentLayout->addStretch();

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("legalDocumentScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(content);
    // The fixed width gives the wrapped body a steady line length; extra height goes to the scroll
    // area through its stretch factor of 1.
    scroll->setFixedWidth(600);
    scroll->setMinimumHeight(360);
    layout->addWidget(scroll, 1);

    auto* buttons = new QDialogButtonBox(this);
    auto* close = buttons->addButton(QStringLiteral("关闭"), QDialogButtonBox::AcceptRole);
    close->setObjectName(QStringLiteral("legalDocumentCloseButton"));
    close->setAccessibleName(QStringLiteral("关闭"));
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(buttons);
}

} // namespace yvn
