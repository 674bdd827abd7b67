/*
 * Lays out a modal page with a fixed top bar over a scrolling, centred body. Callers fill the page
 * through body() after construction, and its size and position are taken from the host window
 * whenever it is shown.
 */
#include "hall/hall_page_dialog.h"

#include "ui/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace yvn {

HallPageDialog::HallPageDialog(const QString& title, int maxContentWidth, QWidget* parent)
    : QDialog(parent), m_body(new QVBoxLayout) {
    setWindowTitle(title);
    setModal(true);

    auto* back = new QPushButton(QStringLiteral("‹ 返回"), this);
    back->setObjectName(QStringLiteral("pageBackButton"));
    back->setAccessibleName(QStringLiteral("返回"));
    back->setProperty("flat", true);
    connect(back, &QPushButton::clicked, this, &QDialog::reject);
    auto* heading = new QLabel(title, this);
    heading->setObjectName(QStringLiteral("pageTitle"));
    theme::setTextStyle(heading, theme::TextStyle::TitleLarge);
    auto* bar = new QHBoxLayout;
    bar->addWidget(back);
    bar->addWidget(heading, 1);

    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("pageContent"));
    content->setMaximumWidth(maxContentWidth);
    // The body layout is created without a parent; content takes ownership of it here.
    content->setLayout(m_body);
    m_body->setSpacing(10);
    auto* centred = new QWidget;
    auto* centring = new QHBoxLayout(centred);
    centring->addStretch();
    // The content outweighs the zero-stretch spacers until it reaches its maximum; beyond that
    // they share the rest. Margins and spacing aside, a limit of 720 in a width of 1000 leaves 140
    // on each side.
    centring->addWidget(content, 100);
    centring->addStretch();
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("pageScroll"));
    scroll->setWidgetResizable(true);
    scroll->setWidget(centred);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addLayout(bar);
    layout->addWidget(scroll, 1);
}

void HallPageDialog::showEvent(QShowEvent* event) {
    // A page covers the window it is pushed over.
    if (QWidget* host = parentWidget()) {
        // The parent may be a child widget, hence window(). A 400 by 900 host gives a 480 by 900
        // page.
        const QRect area = host->window()->geometry();
        resize(area.size().expandedTo(QSize(480, 480)));
        move(area.topLeft());
    } else {
        resize(960, 720);
    }
    QDialog::showEvent(event);
}

} // namespace yvn
