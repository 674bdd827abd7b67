#pragma once

#include <QDialog>

class QCheckBox;
class QPushButton;

namespace yvn {

// The current privacy notice of the backend. Accepted (result 1) only with the box
// ticked; "退出登录" answers 0. Escape and the window's close button do not dismiss it:
// the account may not be used without an answer.
class PrivacyConsentDialog : public QDialog {
    Q_OBJECT
public:
    explicit PrivacyConsentDialog(const QString& notice, QWidget* parent = nullptr);
    void reject() override;

private:
    QCheckBox* m_confirm;
    QPushButton* m_accept;
};

} // namespace yvn
