#pragma once

#include <QFrame>

class QLabel;
class QToolButton;

namespace yvn {

class HomePageState;

// The signed-in user at the top of the personal page and the workbenches: name, account
// name (with the connection status on the institution workbench) and the logout button.
class AccountCard : public QFrame {
    Q_OBJECT
public:
    AccountCard(HomePageState& state, bool showConnection, QWidget* parent = nullptr);

private:
    void refresh();

    HomePageState& m_state;
    bool m_showConnection;
    QLabel* m_name;
    QLabel* m_account;
    QToolButton* m_logout;
};

} // namespace yvn
