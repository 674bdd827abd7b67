/*
 * Lays out a title and an optional trailing widget in one row, and keeps the title's accessible
 * name equal to its text.
 */
#include "ui/section_header.h"

#include "ui/theme.h"

#include <QHBoxLayout>
#include <QLabel>

namespace yvn {

SectionHeader::SectionHeader(const QString& title, QWidget* trailing, QWidget* parent)
    : QWidget(parent), m_title(new QLabel(title, this)), m_trailing(trailing) {
    setObjectName(QStringLiteral("sectionHeader"));
    m_title->setObjectName(QStringLiteral("sectionTitle"));
    m_title->setAccessibleName(title);
    theme::setTextStyle(m_title, theme::TextStyle::TitleLarge);
    m_title->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 4, 0, 4);
    row->setSpacing(8);
    row->addWidget(m_title, 1);
    // The layout makes this row the parent of the trailing widget, which is then deleted with it.
    // Its stretch of 0 leaves the spare width to the title.
    if (trailing)
        row->addWidget(trailing, 0, Qt::AlignVCenter);
}

void SectionHeader::setTitle(const QString& title) {
    m_title->setText(title);
    m_title->setAccessibleName(title);
}

QString SectionHeader::title() const {
    return m_title->text();
}

} // namespace yvn
