#pragma once

#include <QWidget>

class QAction;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace yvn {

class CardShadow;
class HomePageState;

// The login screen: account type, account and password, the agreements, the login button,
// the registration links and the way in as a guest. Built once; refreshes itself in place
// from the state.
class LoginPage : public QWidget {
    Q_OBJECT
public:
    explicit LoginPage(HomePageState& state, QWidget* parent = nullptr);
    void refresh();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildForm(QVBoxLayout* layout);
    void applyWidth(int width);

    HomePageState& m_state;
    QScrollArea* m_scroll;
    QFrame* m_card;
    CardShadow* m_shadow = nullptr;
    QPushButton* m_customerType;
    QPushButton* m_providerType;
    QLineEdit* m_username;
    QLineEdit* m_password;
    QAction* m_visibility;
    QToolButton* m_visibilityButton = nullptr;
    QLabel* m_notice;
    QPushButton* m_login;
    QPushButton* m_register;
    QPushButton* m_forgot;
    QPushButton* m_guest;
    bool m_wide = false;
    bool m_arranged = false;
};

} // namespace yvn
