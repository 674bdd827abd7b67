#pragma once

#include "app_export.h"

#include <QDialog>
#include <QJsonObject>
#include <QStringList>
#include <QTimer>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QAction;

namespace yvn {

class HomePageState;
class AgreementChoices;

// Registration and password recovery in one dialog, switchable between the two. A code
// sent to the account's e-mail address (or phone) confirms either. A registration closes
// with the backend's answer (token and user) as `answer()`; a reset with {"reset": true}.
// Closing it any other way gives no answer.
class YVN_APP_EXPORT AccountAccessDialog : public QDialog {
    Q_OBJECT
public:
    AccountAccessDialog(HomePageState& state, bool recovering, QString accountType,
                        QJsonObject privacyStatus, QStringList identityKinds,
                        QWidget* parent = nullptr);
    ~AccountAccessDialog() override;

    QJsonObject answer() const { return m_answer; }
    QString account() const;
    bool recovering() const { return m_recovering; }
    QString identityKind() const { return m_identityKind; }
    int countdown() const;
    bool busy() const { return m_busy; }
    QString status() const { return m_status; }

    // What the buttons run; each does nothing while a request of the dialog runs.
    void requestCode();
    void submit();

private:
    QWidget* buildForm();
    void refresh();
    void setStatus(const QString& status);
    void setBusy(bool busy);
    void startCountdown();
    QJsonObject identityEntries() const;
    friend struct AccountAccessRequests;

    HomePageState& m_state;
    bool m_recovering;
    QString m_accountType;
    QJsonObject m_privacyStatus;
    QStringList m_identityKinds;
    QString m_identityKind;
    bool m_terms = false;
    bool m_privacy = false;
    bool m_busy = false;
    bool m_showPassword = false;
    QString m_status;
    QJsonObject m_answer;
    // The countdown follows the platform clock, so it keeps time even when ticks are late.
    QTimer m_ticker;
    qint64 m_countdownEndsAt = 0;
    int m_shownCountdown = 0;

    QLabel* m_titleIcon;
    QLabel* m_title;
    QLabel* m_subtitle;
    QWidget* m_typeRow;
    QPushButton* m_customerType;
    QPushButton* m_providerType;
    QWidget* m_kindRow;
    QComboBox* m_kind;
    QLineEdit* m_account;
    QLineEdit* m_displayName;
    QLineEdit* m_identity;
    QAction* m_identityIcon;
    AgreementChoices* m_agreements;
    QLineEdit* m_code;
    QPushButton* m_codeButton;
    QLineEdit* m_password;
    QLineEdit* m_confirmation;
    QAction* m_visibility;
    QLabel* m_providerNote;
    QLabel* m_statusLine;
    QPushButton* m_switchMode;
    QPushButton* m_back;
    QPushButton* m_submit;
};

} // namespace yvn
