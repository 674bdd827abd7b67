// The small pieces every page uses: the list failure card, the section header and the
// required-note dialog.
#include "state/home_page_state.h"

#include "ui/control_note_dialog.h"
#include "ui/list_failure_card.h"
#include "ui/section_header.h"
#include "ui/text_controller.h"

#include <QPointer>
#include <qcoro/qcorosignal.h>

namespace yvn {

ListFailureCard* HomePageState::_listFailure(const QString& message, std::function<void()> retry,
                                             bool stale, bool policy) {
    return new ListFailureCard(message, std::move(retry), stale, policy);
}

QWidget* HomePageState::_sectionHeader(const QString& title, QWidget* trailing) {
    return new SectionHeader(title, trailing);
}

QCoro::Task<std::optional<QString>> HomePageState::_askControlNote(QString title) {
    auto* holder = new TextController;
    // Over whatever is topmost, so a note asked from inside a sheet stacks above that sheet.
    auto* dialog = new ControlNoteDialog(title, holder, _dialogHost());
    QPointer<ControlNoteDialog> guard(dialog);
    dialog->open();
    const int result = co_await qCoro(dialog, &QDialog::finished);
    std::optional<QString> note;
    if (guard && result == QDialog::Accepted)
        note = dialog->note();
    delete guard.data();
    // The holder outlives the closing dialog briefly, as the closing animation may still read it.
    co_await _delay(std::chrono::milliseconds(300));
    delete holder;
    co_return note;
}

} // namespace yvn
