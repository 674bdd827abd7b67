#pragma once

#include "app_export.h"
#include "hall/hall_vocabulary.h"

#include <QAbstractButton>

namespace yvn {

// One tile of the category grid: a tinted box with the glyph and the label below. The
// selected state is held as the button's checked state; screen readers meet the tile as a
// plain button that is selected or not, not as a check box.
class YVN_APP_EXPORT CategoryTile : public QAbstractButton {
    Q_OBJECT
public:
    CategoryTile(QString label, LineIcon icon, HallAccent accent, QWidget* parent = nullptr);

    QString label() const { return m_label; }
    void setSelected(bool selected);
    bool isSelected() const { return isChecked(); }
    void setLabelLines(int lines);
    void setScale(double scale);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void nextCheckState() override {} // only the owner decides the selection

private:
    QString m_label;
    LineIcon m_icon;
    HallAccent m_accent;
    int m_labelLines = 1;
    double m_scale = 1.0;
};

} // namespace yvn
