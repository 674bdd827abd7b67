// Changing the API base address while the program runs.
#include "backend/api_config.h"
#include "backend/server_settings_dialog.h"
#include "platform/platform.h"
#include "state/home_page_state.h"

#include <qcoro/qcorosignal.h>

namespace yvn {

namespace {

// Saves the address, ends the session on the old server and switches to the new one.
QCoro::Task<> saveServerAddress(QPointer<HomePageState> state,
                                QPointer<ServerSettingsDialog> dialog, QString text) {
    const QString address = normalizeApiBaseUrl(text);
    if (!isValidApiBaseUrl(address)) {
        state->_showNotice(
            QStringLiteral("请输入不含路径、查询参数的 http:// 或 https:// 服务地址"));
        co_return;
    }
    dialog->setBusy(true);
    bool closed = false;
    try {
        QString key = QStringLiteral("yvn_api_base_url");
        co_await Platform::instance().prefs().write(std::move(key), address);
        if (!state)
            co_return;
        co_await state->_logout();
        if (!state || !dialog || !dialog->isVisible())
            co_return;
        state->_update([&] {
            state->_apiRoot->setText(address);
            state->_token.reset();
            state->_user.reset();
            state->_password->clear();
        });
        dialog->accept();
        closed = true;
        co_await state->_checkServer();
        if (!state)
            co_return;
        co_await state->_loadLegalDocuments();
        if (!state)
            co_return;
        co_await state->_restoreSession();
    } catch (...) {
        if (dialog && !closed)
            dialog->setBusy(false);
        if (state)
            state->_showError(std::current_exception());
    }
}

} // namespace

QCoro::Task<> HomePageState::_showSettings() {
    auto alive = _alive();
    auto* dialog = new ServerSettingsDialog(_apiRoot->text(), _dialogHost());
    QPointer<ServerSettingsDialog> guard(dialog);
    connect(dialog, &ServerSettingsDialog::saveRequested, this, [this, guard](const QString& text) {
        _startQuietly(saveServerAddress(_alive(), guard, text));
    });
    // Shown modeless: its own layer over the window below stands in for modality, so that a
    // click outside can cancel it (see ServerSettingsDialog).
    dialog->show();
    co_await qCoro(dialog, &QDialog::finished);
    // Released a moment after closing, once any pending save has let go of it.
    co_await _delay(std::chrono::milliseconds(300));
    delete guard;
    Q_UNUSED(alive);
}

} // namespace yvn
