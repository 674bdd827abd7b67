#pragma once

#include "app_export.h"

#include <QLayout>
#include <QList>

namespace yvn {

// Lays its items out left to right and wraps them onto the next line when the width runs
// out (rows of chips).
class YVN_APP_EXPORT WrappingRowLayout : public QLayout {
public:
    // The width the layout asks for when nothing holds it in: all items on one line (a row of
    // buttons under a form), or its widest item (a dialog full of chips would otherwise ask
    // to be as wide as all of them together).
    enum class NaturalWidth { OneLine, WidestItem };

    explicit WrappingRowLayout(QWidget* parent = nullptr, int horizontalSpacing = 8,
                               int verticalSpacing = 8,
                               NaturalWidth natural = NaturalWidth::OneLine);
    ~WrappingRowLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

private:
    int arrange(const QRect& rect, bool apply) const;

    QList<QLayoutItem*> m_items;
    int m_hSpacing;
    int m_vSpacing;
    NaturalWidth m_natural;
};

} // namespace yvn
