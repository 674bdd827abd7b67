#pragma once

#include "app_export.h"

#include <QDialog>
#include <QPointer>

class QLineEdit;
class QPushButton;

namespace yvn {

// "服务端地址": one field for the API base address. Saving is decided by the caller, which
// closes the dialog once the new address is in force.
class YVN_APP_EXPORT ServerSettingsDialog : public QDialog {
    Q_OBJECT
public:
    explicit ServerSettingsDialog(const QString& address, QWidget* parent = nullptr);
    QString address() const;
    void setBusy(bool busy);

signals:
    void saveRequested(const QString& address);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // Covers the window below while the dialog is shown; a click on it cancels.
    QPointer<QWidget> m_outside;
    QLineEdit* m_field;
    QPushButton* m_cancel;
    QPushButton* m_save;
};

} // namespace yvn
