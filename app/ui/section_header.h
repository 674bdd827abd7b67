#pragma once

#include "app_export.h"

#include <QWidget>

class QLabel;

namespace yvn {

// A section's title row: the title in the large title style taking the free width and an
// optional control at the right end.
class YVN_APP_EXPORT SectionHeader : public QWidget {
    Q_OBJECT
public:
    explicit SectionHeader(const QString& title, QWidget* trailing = nullptr,
                           QWidget* parent = nullptr);
    void setTitle(const QString& title);
    QString title() const;
    QWidget* trailing() const { return m_trailing; }

private:
    QLabel* m_title;
    QWidget* m_trailing;
};

} // namespace yvn
