/*
 * Switches a dialog's buttons off and on around a request and ignores `reject()` in between.
 * Repeating the current state does nothing, so a second `setBusy(true)` leaves the list of
 * switched-off buttons as it was.
 */
#include "ui/busy_dialog.h"

#include <QAbstractButton>

namespace yvn {

void BusyDialog::setBusy(bool busy) {
    if (busy == m_busy)
        return;
    m_busy = busy;
    if (busy) {
        for (QAbstractButton* button : findChildren<QAbstractButton*>()) {
            if (button->isEnabled()) {
                button->setEnabled(false);
                m_switchedOff.append(button);
            }
        }
    } else {
        for (const QPointer<QAbstractButton>& button : std::as_const(m_switchedOff)) {
            // Null when the button was deleted during the busy time.
            if (button)
                button->setEnabled(true);
        }
        m_switchedOff.clear();
    }
    showBusy(busy);
}

void BusyDialog::reject() {
    if (!m_busy)
        QDialog::reject();
}

void BusyDialog::showBusy(bool) {}

} // namespace yvn
