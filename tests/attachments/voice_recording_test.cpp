// The voice dialog with the real microphone path (QtMultimedia on the PulseAudio null source):
// record, stop, listen and send; the 60-second limit, also after a failed stop; cancelling.
#include "attachment_test_support.h"
#include "audio_test_main.h"
#include "base/request_errors.h"
#include "chat/voice_record_dialog.h"
#include "devices/media_audio_player.h"
#include "devices/wav_audio_recorder.h"
#include "gui_driver.h"

#include <QLabel>
#include <QPushButton>

using namespace yvn;
using namespace yvn::test;

namespace {

// The real recorder, with a refused permission, failing stops or empty stops on request (a
// stop that fails leaves it recording, as a stuck device would; an empty one has ended it).
class ControlledRecorder : public AudioRecorder {
public:
    // Answers from the flag alone, so no test waits on a system permission prompt.
    QCoro::Task<bool> hasPermission() override { co_return permitted; }
    QCoro::Task<> start(QString path) override { return real.start(std::move(path)); }
    // An ordinary function, not a coroutine: a failing stop throws inside the call itself, before
    // any task exists. The real recorder is not touched on that path, which is why isRecording()
    // stays true afterwards.
    QCoro::Task<std::optional<QString>> stop() override {
        if (failingStops > 0) {
            --failingStops;
            throw PlainError(QStringLiteral("device stuck"));
        }
        // The empty stop needs its own coroutine because one function cannot mix return with
        // co_return.
        if (emptyStops)
            return emptyStop();
        return real.stop();
    }
    QCoro::Task<std::optional<QString>> emptyStop() {
        // The real recording is ended before the empty result is handed back, so after an empty
        // stop isRecording() is false, unlike after a failed one.
        co_await real.cancel();
        co_return std::nullopt;
    }
    QCoro::Task<> cancel() override { return real.cancel(); }
    bool isRecording() const override { return real.isRecording(); }

    WavAudioRecorder real;
    bool permitted = true;
    // Counted down by each failing stop: with 2, the first two calls throw and the third goes on
    // to emptyStops or the real recorder.
    int failingStops = 0;
    bool emptyStops = false;
};

struct VoiceFixture : StateFixture {
    // Borrowed, not owned: the factory hands ownership to its caller and keeps only this pointer
    // for the checks. It is null until a recorder has been made and points to the latest one after
    // that.
    ControlledRecorder* recorder = nullptr;
    // These three settings are copied into a recorder when the factory makes it. Set them before
    // the dialog is opened; a later change does not reach a recorder that already exists.
    bool permitted = true;
    int failingStops = 0;
    bool emptyStops = false;

    VoiceFixture() {
        // The factory reads the settings through this, so it may only be called while the fixture
        // is alive.
        Platform::instance().audioRecorderFactory = [this] {
            auto made = std::make_unique<ControlledRecorder>();
            made->permitted = permitted;
            made->failingStops = failingStops;
            made->emptyStops = emptyStops;
            recorder = made.get();
            return made;
        };
        Platform::instance().audioPlayerFactory = [] {
            return std::make_unique<MediaAudioPlayer>();
        };
    }

    // Opens conversation 7 and the voice dialog.
    VoiceRecordDialog* openDialog(std::shared_ptr<Run>* run) {
        backend.on("GET", "/api/conversations", Reply::json(QJsonArray{conversationRecord(7)}));
        // QVERIFY cannot be used in a function that returns a value, so a failure is handed on as
        // a null pointer and each test checks it with QVERIFY(dialog).
        if (!openConversation7(*this, chatMessages({1})))
            return nullptr;
        *run = start(state->_recordVoice());
        // Assigned inside the waiting condition, so it stays null if no dialog appears within five
        // seconds. The full name yvn::test::openDialog is needed there because this member
        // function hides the free one.
        VoiceRecordDialog* dialog = nullptr;
        (void)QTest::qWaitFor([&] { return (dialog = yvn::test::openDialog<VoiceRecordDialog>()); },
                              5000);
        return dialog;
    }
};

QString counter(VoiceRecordDialog* dialog) {
    return dialog->findChild<QLabel*>("voiceCounter")->text();
}
// Takes the text before the first space: "2 / 60秒" gives "2" and so 2. Text that does not start
// with a number gives 0.
int seconds(VoiceRecordDialog* dialog) {
    return counter(dialog).section(QLatin1Char(' '), 0, 0).toInt();
}
// Finds the button by its object name, not its caption, since the record button changes its
// caption during a recording. The result is null if there is no such button.
QPushButton* button(VoiceRecordDialog* dialog, const char* name) {
    return dialog->findChild<QPushButton*>(QString::fromLatin1(name));
}

} // namespace

// Each test builds its own fixture and drives the dialog by clicks while _recordVoice runs as a
// coroutine, whose end shows in run->done. The QTRY waits keep the event loop turning, which the
// dialog, the recorder and the coroutine all need to get on.
class VoiceRecordingTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this after each test function and after each data row.
    void cleanup() {
        // A failed check leaves its dialog open; the next test starts without it.
        while (auto* dialog = yvn::test::openDialog<VoiceRecordDialog>()) {
            dialog->reject();
            // Gives the event loop time to take the rejected dialog down before the loop looks for
            // another one.
            QTest::qWait(50);
        }
    }

    void recordTwoSecondsListenAndSend() {
        VoiceFixture f;
        // The server's answer carries message id 70, which the last check of this test expects in
        // the list after message 1.
        QJsonObject answer = chatMessage(70, 7, 1, "[语音]");
        answer.insert("attachment",
                      QJsonObject{{"id", 8}, {"kind", "voice"}, {"duration_seconds", 2}});
        f.backend.on("POST", "/api/conversations/7/attachments", Reply::json(answer, 201));
        std::shared_ptr<Run> run;
        VoiceRecordDialog* dialog = f.openDialog(&run);
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("语音消息"));
        QCOMPARE(counter(dialog), QStringLiteral("0 / 60秒"));
        QVERIFY(!button(dialog, "voiceSendButton")->isVisible());

        QVERIFY(click(button(dialog, "voiceRecordButton")));
        // Starting is asynchronous, so the changed caption is awaited before the recorder itself
        // is asked.
        QTRY_COMPARE(button(dialog, "voiceRecordButton")->text(), QStringLiteral("结束录音"));
        QVERIFY(f.recorder->isRecording());
        // Real seconds here, because _voiceSecond is left alone; five seconds leave room for a
        // slow start.
        QTRY_COMPARE_WITH_TIMEOUT(counter(dialog), QStringLiteral("2 / 60秒"), 5000);
        QVERIFY(click(button(dialog, "voiceRecordButton")));
        QTRY_VERIFY(button(dialog, "voiceListenButton")->isVisible());
        QVERIFY(!f.recorder->isRecording());
        QVERIFY(!button(dialog, "voiceRecordButton")->isVisible()); // no second recording
        QVERIFY(button(dialog, "voiceSendButton")->isVisible());

        QVERIFY(click(button(dialog, "voiceListenButton")));
        // The player pointer is tested first because it may still be null just after the click.
        QTRY_VERIFY(f.state->_player && f.state->_player->isPlaying());
        QVERIFY(dialog->findChild<QLabel*>("voiceError")->isHidden());

        // Sent while the recording is still playing, so that the check below can show that sending
        // also ends the playback.
        QVERIFY(click(button(dialog, "voiceSendButton")));
        QTRY_VERIFY(run->done);
        QVERIFY(!f.state->_player->isPlaying());
        const auto sent = f.backend.requestsTo("/api/conversations/7/attachments");
        QCOMPARE(sent.size(), 1);
        const QJsonObject body = sent[0].json();
        QCOMPARE(body.value("kind").toString(), QStringLiteral("voice"));
        QVERIFY(body.value("filename").toString().startsWith("recording-"));
        QVERIFY(body.value("filename").toString().endsWith(".wav"));
        // The upload holds the WAV file as Base64 text; it is decoded and its header read, so the
        // checks cover what the server would receive and not a file on disk.
        const WavInfo wav =
            wavInfo(QByteArray::fromBase64(body.value("content_base64").toString().toLatin1()));
        QVERIFY(wav.valid);
        // Format 1 is plain PCM in a WAV header.
        QCOMPARE(wav.format, quint16(1));
        QCOMPARE(wav.channels, quint16(1));
        QCOMPARE(wav.rate, quint32(16000));
        // 16000 samples of one channel and two bytes make the 32000 bytes a second used below, so
        // the accepted size lies between 48000 and 208000 bytes.
        QCOMPARE(wav.bits, quint16(16));
        // About two seconds of samples at 32000 bytes a second (the null source runs a little
        // ahead of the clock).
        QVERIFY2(wav.dataBytes > 1.5 * 32000 && wav.dataBytes < 6.5 * 32000,
                 qPrintable(QString::number(wav.dataBytes)));
        QCOMPARE(messageIds(*f.state), (QList<qint64>{1, 70}));
    }

    void theCounterStopsTheRecordingAtSixty() {
        VoiceFixture f;
        std::shared_ptr<Run> run;
        VoiceRecordDialog* dialog = f.openDialog(&run);
        QVERIFY(dialog);
        // Makes a counted second last 10 ms, so the limit of 60 comes after about 0.6 seconds. It
        // is set before the recording starts.
        f.state->_voiceSecond = std::chrono::milliseconds(10);
        QVERIFY(click(button(dialog, "voiceRecordButton")));
        // Nobody clicks stop: the send button can only appear because the limit ended the
        // recording by itself.
        QTRY_VERIFY_WITH_TIMEOUT(button(dialog, "voiceSendButton")->isVisible(), 10000);
        QCOMPARE(counter(dialog), QStringLiteral("60 / 60秒"));
        QVERIFY(!f.recorder->isRecording());
        QVERIFY(button(dialog, "voiceListenButton")->isVisible());
        // Ten more shortened seconds pass; a counter that was still running would have moved
        // beyond 60 by now.
        QTest::qWait(100);
        QCOMPARE(counter(dialog), QStringLiteral("60 / 60秒"));
        QVERIFY(click(button(dialog, "voiceCancelButton")));
        QTRY_VERIFY(run->done);
        // Cancelling after a finished recording must not upload it.
        QCOMPARE(f.backend.countOf("/api/conversations/7/attachments"), 0);
    }

    void theLimitHoldsAfterAFailedStop() {
        VoiceFixture f;
        f.failingStops = 2; // the user's stop fails, and so does the one at the limit
        std::shared_ptr<Run> run;
        VoiceRecordDialog* dialog = f.openDialog(&run);
        QVERIFY(dialog);
        // Fifty milliseconds a count leave time to click stop near 3, well before the limit. The
        // other 57 counts then take about 2.9 seconds, inside the ten-second wait below.
        f.state->_voiceSecond = std::chrono::milliseconds(50);
        QVERIFY(click(button(dialog, "voiceRecordButton")));
        QTRY_VERIFY(seconds(dialog) >= 3);
        // Uses up the first of the two failing stops; the second is left for the limit.
        QVERIFY(click(button(dialog, "voiceRecordButton")));
        QTRY_COMPARE(dialog->findChild<QLabel*>("voiceError")->text(),
                     QStringLiteral("录音失败，请检查麦克风后重试"));
        // The recorder is still running after the failed stop, so the button must go on offering
        // to end it.
        QCOMPARE(button(dialog, "voiceRecordButton")->text(), QStringLiteral("结束录音"));
        // Still recording, still counting: at the limit the recorder is stopped for good.
        QTRY_VERIFY_WITH_TIMEOUT(!f.recorder->isRecording(), 10000);
        QCOMPARE(counter(dialog), QStringLiteral("60 / 60秒"));
        QTest::qWait(100);
        QCOMPARE(counter(dialog), QStringLiteral("60 / 60秒"));
        // With no recording to listen to or send, the dialog offers a new start, although the
        // counter keeps its last value.
        QCOMPARE(button(dialog, "voiceRecordButton")->text(), QStringLiteral("开始录音"));
        // Closing the dialog lets _recordVoice finish; without it run->done would not come true.
        dialog->reject();
        QTRY_VERIFY(run->done);
    }

    void anEmptyRecordingSaysSo() {
        VoiceFixture f;
        f.emptyStops = true;
        std::shared_ptr<Run> run;
        VoiceRecordDialog* dialog = f.openDialog(&run);
        QVERIFY(dialog);
        QVERIFY(click(button(dialog, "voiceRecordButton")));
        // The recorder can be running before the dialog has changed its button, so the click that
        // means stop waits for both.
        QTRY_VERIFY(f.recorder->isRecording());
        QTRY_COMPARE(button(dialog, "voiceRecordButton")->text(), QStringLiteral("结束录音"));
        QVERIFY(click(button(dialog, "voiceRecordButton")));
        // Back at the start, but with the reason shown and nothing to send.
        QTRY_COMPARE(dialog->findChild<QLabel*>("voiceError")->text(),
                     QStringLiteral("录音失败，请检查麦克风后重试"));
        // The error text may show before the button can be used again, so this is awaited as well.
        QTRY_VERIFY(button(dialog, "voiceRecordButton")->isEnabled());
        QCOMPARE(button(dialog, "voiceRecordButton")->text(), QStringLiteral("开始录音"));
        // Either is accepted: no send button at all, or a hidden one.
        QVERIFY(!button(dialog, "voiceSendButton") ||
                !button(dialog, "voiceSendButton")->isVisible());
        dialog->reject();
        QTRY_VERIFY(run->done);
        QCOMPARE(f.backend.countOf("/api/conversations/7/attachments"), 0);
    }

    // Both ways out, the cancel button and the Escape key, must discard the recording alike, so
    // they share one test body.
    void closingWhileRecordingDiscardsIt_data() {
        QTest::addColumn<bool>("cancelButton");
        QTest::newRow("取消") << true;
        QTest::newRow("closed otherwise (Esc)") << false;
    }

    void closingWhileRecordingDiscardsIt() {
        QFETCH(bool, cancelButton);
        VoiceFixture f;
        std::shared_ptr<Run> run;
        VoiceRecordDialog* dialog = f.openDialog(&run);
        QVERIFY(dialog);
        QVERIFY(click(button(dialog, "voiceRecordButton")));
        QTRY_VERIFY(f.recorder->isRecording());
        // Waits for one real second, so that there is a recording under way to discard.
        QTRY_COMPARE_WITH_TIMEOUT(counter(dialog), QStringLiteral("1 / 60秒"), 5000);
        if (cancelButton)
            QVERIFY(click(button(dialog, "voiceCancelButton")));
        else
            QTest::keyClick(dialog, Qt::Key_Escape);
        // Only when the coroutine has ended is the clean-up over; the recorder, the dialog and the
        // folder are looked at after that.
        QTRY_VERIFY(run->done);
        QVERIFY(!f.recorder->isRecording());
        QVERIFY(!yvn::test::openDialog<VoiceRecordDialog>());
        QCOMPARE(f.backend.countOf("/api/conversations/7/attachments"), 0);
        // The discarded recording leaves no file behind.
        QCOMPARE(QDir(*f.state->_temporaryMediaDir).entryList(QDir::Files), QStringList());
    }

    void refusedMicrophoneLeavesTheDialogReady() {
        VoiceFixture f;
        // Must come before openDialog, as the factory copies it into the recorder.
        f.permitted = false;
        std::shared_ptr<Run> run;
        VoiceRecordDialog* dialog = f.openDialog(&run);
        QVERIFY(dialog);
        QVERIFY(click(button(dialog, "voiceRecordButton")));
        QTRY_COMPARE(dialog->findChild<QLabel*>("voiceError")->text(),
                     QStringLiteral("麦克风权限未允许，请在系统设置中开启后重试。"));
        QVERIFY(button(dialog, "voiceRecordButton")->isEnabled());
        QCOMPARE(button(dialog, "voiceRecordButton")->text(), QStringLiteral("开始录音"));
        // A refusal must come before start(), so the real recorder has not been set going.
        QVERIFY(!f.recorder->isRecording());
        dialog->reject();
        QTRY_VERIFY(run->done);
    }

    void nothingOpensWhileAnUploadRuns() {
        VoiceFixture f;
        f.backend.on("GET", "/api/conversations", Reply::json(QJsonArray{conversationRecord(7)}));
        QVERIFY(openConversation7(f, chatMessages({1})));
        // Set by hand, so no real upload has to be kept waiting for this test.
        f.state->_sendingAttachment = true;
        // Started directly, because the fixture's openDialog would spend five seconds waiting for
        // a dialog that must not come.
        auto run = start(f.state->_recordVoice());
        QTRY_VERIFY(run->done);
        QVERIFY(!yvn::test::openDialog<VoiceRecordDialog>());
        // The refusal comes early enough that no recorder is held by the state either.
        QVERIFY(!f.state->_recorder);
    }
};

YVN_AUDIO_TEST_MAIN(VoiceRecordingTest)
#include "voice_recording_test.moc"
