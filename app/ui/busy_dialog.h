#pragma once

#include "app_export.h"

#include <QDialog>
#include <QList>
#include <QPointer>

class QAbstractButton;

namespace yvn {

// A dialog that sends what it holds while it stays open. While busy every button of the
// dialog is off and nothing closes it ("取消", Esc, the title bar's close), so a second press
// cannot send twice and a running save is never cut short; closing again works once the
// request has answered. The dialog's own code may still close it with `done()`.
class YVN_APP_EXPORT BusyDialog : public QDialog {
    Q_OBJECT
public:
    using QDialog::QDialog;
    bool isBusy() const { return m_busy; }
    void setBusy(bool busy);
    void reject() override;

protected:
    // What else a dialog changes while busy (a button's text, fields made read-only); runs
    // after the buttons have been switched.
    virtual void showBusy(bool busy);

private:
    bool m_busy = false;
    // The buttons this dialog switched off; the ones that were off already stay off.
    QList<QPointer<QAbstractButton>> m_switchedOff;
};

} // namespace yvn
