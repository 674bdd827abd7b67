#pragma once

#include "app_export.h"

#include <QWidget>
#include <functional>

class QToolButton;

namespace yvn {

class BrandSlogan;

// The frame's title bar: the slogan on the dark blue gradient, then the city button, the
// login button (guests only) and the server settings gear.
class YVN_APP_EXPORT TitleBar : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> city;
        std::function<void()> login;
        std::function<void()> settings;
    };

    explicit TitleBar(Actions actions, QWidget* parent = nullptr);
    void setRegion(const QString& region);
    void setLoggedIn(bool loggedIn);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Actions m_actions;
    BrandSlogan* m_slogan;
    QToolButton* m_city;
    QToolButton* m_login;
    QToolButton* m_settings;
};

} // namespace yvn
