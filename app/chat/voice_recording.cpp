// The voice dialog: record up to 60 seconds, listen, and send as a "voice" attachment.
#include "base/request_errors.h"
#include "chat/voice_record_dialog.h"
#include "platform/platform.h"
#include "state/home_page_state.h"

#include <QTimer>
#include <qcoro/qcorosignal.h>

namespace yvn {

namespace {

// The dialog's state with what acts on it. Shared by the button handlers, which may still run
// after the dialog has closed; `open` tells them whether to touch it.
struct VoiceSession {
    // What the dialog shows; the coroutines below change it and then call refresh() to bring it on
    // screen.
    VoiceDialogState view;
    QPointer<VoiceRecordDialog> dialog;
    QPointer<HomePageState> state;
    std::unique_ptr<QTimer> ticker = std::make_unique<QTimer>();
    bool open = true;
    // Set by send() and read by _recordVoice() once the dialog has finished; unset means that
    // nothing is sent.
    std::optional<QString> sendPath;

    void refresh() {
        if (open && dialog)
            dialog->showState(view);
    }
};

QCoro::Task<> stopRecording(std::shared_ptr<VoiceSession> session);

QCoro::Task<> startRecording(std::shared_ptr<VoiceSession> session) {
    // busy covers the whole start, including the permission question, so a second press meanwhile
    // returns here.
    if (session->view.recording || session->view.busy || !session->state ||
        !session->state->_recorder)
        co_return;
    session->view.busy = true;
    session->refresh();
    // Goes null when the page is destroyed, so it is checked again after a wait before it is used.
    QPointer<HomePageState> state = session->state;
    try {
        QCoro::Task<bool> asking = state->_recorder->hasPermission();
        const bool permitted = co_await std::move(asking);
        if (!permitted)
            throw PlainError(QStringLiteral("麦克风权限未允许，请在系统设置中开启后重试。"));
        if (!state)
            throw SupersededRequest();
        QCoro::Task<QString> media = state->_temporaryMedia();
        const QString folder = co_await std::move(media);
        // A logout meanwhile has taken the recorder away with the session.
        if (!state || !state->_recorder)
            throw SupersededRequest();
        const QString path = folder + QStringLiteral("/recording-") +
                             QString::number(state->_nowMicros()) + QStringLiteral(".wav");
        QCoro::Task<> starting = state->_recorder->start(path);
        co_await std::move(starting);
        if (!session->open) {
            // Closed while the microphone was being opened: nothing may keep recording.
            if (state && state->_recorder) {
                QCoro::Task<> cancelling = state->_recorder->cancel();
                co_await std::move(cancelling);
            }
        } else {
            // Set once the recorder has started: this flag decides what the record button does
            // next and whether closing the dialog cancels the recorder.
            session->view.recording = true;
            session->view.seconds = 0;
            session->view.error.reset();
            session->ticker->start(state->_voiceSecond);
        }
    } catch (...) {
        // A failure leaves recording false, so the button offers a new start along with the error
        // text.
        if (session->open)
            session->view.error = errorText(std::current_exception());
    }
    if (session->open) {
        session->view.busy = false;
        session->refresh();
    }
}

QCoro::Task<> stopRecording(std::shared_ptr<VoiceSession> session) {
    if (!session->view.recording || session->view.busy || !session->state ||
        !session->state->_recorder)
        co_return;
    // No tick may arrive during the wait below: the counter stands still while the recorder is
    // finishing.
    session->ticker->stop();
    session->view.busy = true;
    session->refresh();
    QPointer<HomePageState> state = session->state;
    bool failed = false;
    try {
        QCoro::Task<std::optional<QString>> stopping = state->_recorder->stop();
        const std::optional<QString> path = co_await std::move(stopping);
        // Nothing recorded is a failed recording, said as such, not a silent return to the
        // start button.
        if (!path)
            throw PlainError(QStringLiteral("录音失败，请检查麦克风后重试"));
        if (session->open) {
            session->view.recordedPath = path;
            session->view.recording = false;
        }
    } catch (...) {
        failed = true;
    }
    // Handled after the catch block because co_await is not allowed inside a handler.
    if (failed) {
        if (session->open)
            session->view.error = QStringLiteral("录音失败，请检查麦克风后重试");
        // The 60-second limit must hold whatever happened: a recorder still running keeps
        // the counter going so that the limit stops it again, and one that cannot be stopped
        // at the limit is cancelled.
        if (state && state->_recorder && state->_recorder->isRecording()) {
            // A stop that fails at 20 seconds restarts the ticker, which counts on from 20 and
            // calls stopRecording() again at 60; if that fails too, the recording is cancelled.
            if (session->view.seconds >= VoiceRecordDialog::kLimitSeconds) {
                QCoro::Task<> cancelling = state->_recorder->cancel();
                co_await std::move(cancelling);
                session->view.recording = false;
            } else if (session->open && state) {
                session->ticker->start(state->_voiceSecond);
            }
        } else {
            // The recorder no longer runs or is gone, so the dialog returns to the start button.
            session->view.recording = false;
        }
    }
    if (session->open) {
        session->view.busy = false;
        session->refresh();
    }
}

QCoro::Task<> listen(std::shared_ptr<VoiceSession> session) {
    QPointer<HomePageState> state = session->state;
    if (!state || !session->view.recordedPath)
        co_return;
    try {
        // The player is created at the first listen and kept in the page, where later listens find
        // it.
        if (!state->_player)
            state->_player = Platform::instance().createAudioPlayer();
        QCoro::Task<> playing = state->_player->play(*session->view.recordedPath);
        co_await std::move(playing);
    } catch (...) {
        if (session->open) {
            session->view.error = QStringLiteral("无法播放录音");
            session->refresh();
        }
    }
}

// Stops the recorder before closing the dialog, so _recordVoice() finds recording false and does
// not cancel it a second time.
QCoro::Task<> cancel(std::shared_ptr<VoiceSession> session) {
    session->ticker->stop();
    QPointer<HomePageState> state = session->state;
    if (state && state->_recorder) {
        QCoro::Task<> cancelling = state->_recorder->cancel();
        co_await std::move(cancelling);
        session->view.recording = false;
    }
    if (state && state->_player)
        state->_player->stop();
    if (session->open && session->dialog)
        session->dialog->reject();
}

// Sends nothing itself: it notes the path and closes the dialog, and _recordVoice() then hands the
// file to _sendChatFile().
void send(const std::shared_ptr<VoiceSession>& session) {
    if (!session->view.recordedPath || session->view.busy)
        return;
    if (session->state && session->state->_player)
        session->state->_player->stop();
    // Must be set before accept(), which wakes the coroutine that reads it.
    session->sendPath = session->view.recordedPath;
    if (session->open && session->dialog)
        session->dialog->accept();
}

} // namespace

QCoro::Task<> HomePageState::_recordVoice() {
    if (!_activeConversation || _sendingAttachment)
        co_return;
    // Taken before the dialog opens, so the message goes to this conversation even if another one
    // becomes active meanwhile.
    const qint64 conversationId = _activeConversation->value(QStringLiteral("id")).toInteger();
    auto alive = _alive();
    if (!_recorder)
        _recorder = Platform::instance().createAudioRecorder();

    auto session = std::make_shared<VoiceSession>();
    session->state = alive;
    auto* dialog = new VoiceRecordDialog(_dialogHost());
    session->dialog = dialog;
    // The session owns the ticker and the ticker holds its handler, so a shared pointer captured
    // there would keep the session alive forever.
    const std::weak_ptr<VoiceSession> weak = session;
    QObject::connect(session->ticker.get(), &QTimer::timeout, [weak] {
        const auto s = weak.lock();
        if (!s)
            return;
        if (s->open) {
            // The tick that takes 59 to 60 passes the test 60 > 59 below, so the stop begins as
            // the counter shows the full limit.
            ++s->view.seconds;
            s->refresh();
        }
        // The counter reaching 60 stops the recording.
        if (s->view.seconds > VoiceRecordDialog::kLimitSeconds - 1)
            stopRecording(s);
    });
    // The tasks started by these handlers are not awaited. A QCoro task starts running at once and
    // survives its discarded handle, and its shared_ptr parameter keeps the session alive until it
    // ends.
    QObject::connect(dialog, &VoiceRecordDialog::recordPressed, dialog, [weak] {
        if (const auto s = weak.lock())
            s->view.recording ? stopRecording(s) : startRecording(s);
    });
    QObject::connect(dialog, &VoiceRecordDialog::listenPressed, dialog, [weak] {
        if (const auto s = weak.lock())
            listen(s);
    });
    QObject::connect(dialog, &VoiceRecordDialog::cancelPressed, dialog, [weak] {
        if (const auto s = weak.lock())
            cancel(s);
    });
    QObject::connect(dialog, &VoiceRecordDialog::sendPressed, dialog, [weak] {
        if (const auto s = weak.lock())
            send(s);
    });

    dialog->open();
    // finished fires for accept and reject alike, so sending, cancelling and closing the window
    // all continue here.
    co_await qCoro(dialog, &QDialog::finished);
    // However it closed: nothing goes on counting or recording.
    session->open = false;
    session->ticker->stop();
    delete dialog;
    if (!alive)
        co_return;
    // Still true when the window was closed during a recording without the cancel button.
    if (session->view.recording && _recorder) {
        session->view.recording = false;
        QCoro::Task<> cancelling = _recorder->cancel();
        co_await std::move(cancelling);
        if (!alive)
            co_return;
    }
    if (session->sendPath) {
        const QString path = *session->sendPath;
        QCoro::Task<> sending = _sendChatFile(conversationId, path, QStringLiteral("voice"));
        co_await std::move(sending);
    }
}

} // namespace yvn
