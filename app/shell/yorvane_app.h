#pragma once

#include "app_export.h"

#include <QWidget>

namespace yvn {

class HomePage;

// The root view: applies the theme and holds the home page.
class YVN_APP_EXPORT YorvaneApp : public QWidget {
    Q_OBJECT
public:
    explicit YorvaneApp(QWidget* parent = nullptr);
    HomePage* homePage() const { return m_home; }

private:
    HomePage* m_home;
};

} // namespace yvn
