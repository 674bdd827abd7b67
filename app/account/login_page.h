#pragma once

#include <QWidget>

namespace yvn {

class HomePageState;

// Placeholder until the login page lands.
class LoginPage : public QWidget {
    Q_OBJECT
public:
    explicit LoginPage(HomePageState& state, QWidget* parent = nullptr);
};

} // namespace yvn
