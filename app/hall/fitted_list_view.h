#pragma once

#include "app_export.h"

#include <QListView>
#include <QPersistentModelIndex>

namespace yvn {

// A list of uniform rows that is as tall as all its rows, so that it scrolls with the page
// around it. Only the rows in view are painted, and added rows are laid out without
// touching the others.
class YVN_APP_EXPORT FittedListView : public QListView {
    Q_OBJECT
public:
    explicit FittedListView(QWidget* parent = nullptr);
    void setModel(QAbstractItemModel* model) override;
    // Re-reads the row height from the delegate (after a change of the row layout).
    void refit();
    // Rows whose height depends on what they show (and on the width): each row is measured
    // once as it comes and again only when it changes or the width does.
    void setVaryingRowHeights(bool varying);

signals:
    // A row was clicked or activated from the keyboard (once, whatever the style).
    void rowChosen(const QModelIndex& index);

protected:
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    void measureRows(int first, int last);
    void measureAll();
    void applyHeight(int rowsHeight);

    int m_rowHeight = 0;
    bool m_varying = false;
    // With varying rows: each row's height at m_measuredWidth, and their sum.
    QList<int> m_heights;
    qint64 m_heightsSum = 0;
    int m_measuredWidth = -1;
    QPersistentModelIndex m_justClicked;
};

} // namespace yvn
