#pragma once

#include "app_export.h"

#include <QColor>
#include <QWidget>

class QVariantAnimation;

namespace yvn {

class HomePage;

// The root view: holds the home page on the page background of the current appearance,
// and moves to a newly chosen background over 200 ms.
class YVN_APP_EXPORT YorvaneApp : public QWidget {
    Q_OBJECT
public:
    explicit YorvaneApp(QWidget* parent = nullptr);
    HomePage* homePage() const { return m_home; }
    // The background painted now (between two tints while the change animates).
    QColor background() const { return m_background; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void appearanceChanged();

    HomePage* m_home;
    QColor m_background;
    QVariantAnimation* m_transition;
};

} // namespace yvn
