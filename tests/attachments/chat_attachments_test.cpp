// Chat attachments against the loopback backend: the download cache, saving under a safe
// name, voice playback from the temporary folder, sending files, and the bubble's views.
#include "attachment_test_support.h"
#include "audio_test_main.h"
#include "base/request_errors.h"
#include "chat/attachment_rules.h"
#include "chat/chat_attachment.h"
#include "chat/chat_attachment_view.h"
#include "chat/image_zoom_dialog.h"
#include "chat/zoomable_image_view.h"
#include "devices/media_audio_player.h"
#include "gui_driver.h"
#include "wine_detection.h"

#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>

using namespace yvn;
using namespace yvn::test;

namespace {

QJsonObject attachmentMessage(const QJsonObject& attachment) {
    QJsonObject message = chatMessage(50);
    message.insert("attachment", attachment);
    return message;
}

} // namespace

class ChatAttachmentsTest : public QObject {
    Q_OBJECT

private slots:
    // Sizes round up to whole KB and durations to whole seconds, so 1 byte reads 1KB and 2.1 s
    // reads 3 s. The exact values 1024 and 2 guard against rounding up once too often.
    void labels_data() {
        QTest::addColumn<QJsonObject>("attachment");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("voice");
        QTest::newRow("1 byte, 2.1 s")
            << QJsonObject{{"filename", "a.pdf"}, {"size", 1}, {"duration_seconds", 2.1}}
            << "a.pdf · 1KB"
            << "播放语音 · 3秒";
        QTest::newRow("1024 bytes, 2 s")
            << QJsonObject{{"filename", "b"}, {"size", 1024}, {"duration_seconds", 2}} << "b · 1KB"
            << "播放语音 · 2秒";
        QTest::newRow("1025 bytes") << QJsonObject{{"filename", "c"}, {"size", 1025}} << "c · 2KB"
                                    << "播放语音 · 0秒";
        // Absent fields count as zero or empty text, and the separator stays even without a name.
        QTest::newRow("no size, no name") << QJsonObject{} << " · 0KB"
                                          << "播放语音 · 0秒";
        // Found by the fuzz target of the file names: numbers past what qint64 holds were
        // converted regardless (undefined behaviour, a crash under the sanitizers).
        // Found the same way: the size went into the first placeholder left over, which could
        // be one in the peer's name.
        QTest::newRow("placeholders in the name")
            << QJsonObject{{"filename", "报价%1 %2 %0.pdf"}, {"size", 1}}
            << "报价%1 %2 %0.pdf · 1KB"
            << "播放语音 · 0秒";
        // The cap is 2 to the power of 53 and applies to the number shown. Capping the bytes
        // before the division by 1024 would give 8796093022208KB instead.
        QTest::newRow("numbers past any size")
            << QJsonObject{{"filename", "d"}, {"size", 1e300}, {"duration_seconds", 1e300}}
            << "d · 9007199254740992KB"
            << "播放语音 · 9007199254740992秒";
    }

    void labels() {
        QFETCH(QJsonObject, attachment);
        QFETCH(QString, file);
        QFETCH(QString, voice);
        QCOMPARE(fileRowLabel(attachment), file);
        QCOMPARE(voiceButtonLabel(attachment), voice);
    }

    // Whatever name the peer sent, the file lands inside the folder the user chose.
    void hostileNamesAreSavedInsideTheChosenFolder_data() {
        QTest::addColumn<QJsonValue>("sent");
        QTest::addColumn<QString>("saved");
        // Two things happen here: the folders are cut off, and the leading dot goes too, so the
        // result is not a hidden file.
        QTest::newRow("parent folders") << QJsonValue("../../.bashrc") << "bashrc";
        // Backslashes count as separators on whatever system the test runs, as does the slash in
        // the next row.
        QTest::newRow("absolute windows path") << QJsonValue("C:\\Windows\\win.ini") << "win.ini";
        QTest::newRow("absolute unix path") << QJsonValue("/etc/cron.d/job") << "job";
        // Windows reserves NUL even with an extension, so the name is changed by a prefix rather
        // than by its ending.
        QTest::newRow("device name") << QJsonValue("NUL.txt") << "_NUL.txt";
        QTest::newRow("reserved characters") << QJsonValue("a:b*c?\"<>|.txt") << "abc.txt";
        // U+202E turns the display direction around, so "gnp.exe" would read as "exe.png" and hide
        // the real ending. The mark and the line break are dropped, and the true order becomes
        // visible.
        QTest::newRow("control and direction marks")
            << QJsonValue("x\u202Egnp.exe\n") << "xgnp.exe";
        // Nothing is left once the dots are gone, so the fallback name steps in. The next row
        // reaches the same fallback with a number in place of a string.
        QTest::newRow("only dots") << QJsonValue("..") << "附件";
        QTest::newRow("not a text") << QJsonValue(12) << "附件";
        // The 204 characters are cut to the first 120, which takes the ".txt" with them.
        QTest::newRow("very long") << QJsonValue(QString(200, 'n') + ".txt") << QString(120, 'n');
    }

    void hostileNamesAreSavedInsideTheChosenFolder() {
        QFETCH(QJsonValue, sent);
        QFETCH(QString, saved);
        AttachmentFixture f;
        QVERIFY(f.open());
        const QDir root(f.platform.dir.path());
        // The chosen folder sits one level down, so a name that climbs out with ".." would leave
        // its file in "outer", where the test looks for it.
        QVERIFY(root.mkpath("outer/chosen"));
        f.dialogs->saveFolder = root.filePath("outer/chosen");
        f.serve(5, "secret bytes");
        QSignalSpy notices(f.state.get(), &HomePageState::noticeRequested);
        auto run = start(f.state->_saveAttachment(QJsonObject{{"id", 5}, {"filename", sent}}));
        QVERIFY(f.finish(run));
        // The cleaned name has to be there when the dialog is asked, and the same name has to
        // reach the disk; the two are checked separately.
        QCOMPARE(f.dialogs->proposedNames, QStringList{saved});
        // Hidden entries are listed as well, since a file such as ".bashrc" would otherwise go
        // unnoticed on Unix.
        QCOMPARE(QDir(f.dialogs->saveFolder).entryList(QDir::Files | QDir::Hidden),
                 QStringList{saved});
        QCOMPARE(QDir(root.filePath("outer")).entryList(QDir::Files | QDir::Hidden), QStringList());
        QFile file(QDir(f.dialogs->saveFolder).filePath(saved));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("secret bytes"));
        QCOMPARE(noticeTexts(notices), QStringList{"文件已保存"});
    }

    // The dialog comes before the download: one name was proposed, yet the backend saw no request
    // for the attachment.
    void cancelledSaveDownloadsNothing() {
        AttachmentFixture f;
        QVERIFY(f.open());
        f.serve(5, "x");
        f.dialogs->cancelSave = true;
        auto run = start(f.state->_saveAttachment(QJsonObject{{"id", 5}, {"filename", "a.txt"}}));
        QVERIFY(f.finish(run));
        QCOMPARE(f.dialogs->proposedNames.size(), 1);
        QCOMPARE(f.downloads(5), 0);
    }

    // Eviction goes by the order of insertion, not by last use. With 1 to 12 loaded, reading 1
    // again does not renew it, so loading 13 drops 1, and loading 1 once more drops 2.
    void cacheKeepsTwelveAndDropsTheOldest() {
        AttachmentFixture f;
        QVERIFY(f.open());
        // Thirteen are served, one more than the cache holds, so the last load has to push
        // something out.
        for (int id = 1; id <= 13; ++id)
            f.serve(id, QByteArray::number(id));
        for (int id = 1; id <= 12; ++id)
            QVERIFY(f.finish(f.load(id)));
        QVERIFY(f.finish(f.load(1))); // a hit: no request, and the entry keeps its age
        QCOMPARE(f.downloads(1), 1);
        QVERIFY(f.finish(f.load(13)));
        QCOMPARE(f.state->_attachmentCache.size(), 12);
        QVERIFY(!f.state->_attachmentCache.contains("1"));
        QVERIFY(f.finish(f.load(1))); // fetched again, which drops the next oldest
        QCOMPARE(f.downloads(1), 2);
        QVERIFY(!f.state->_attachmentCache.contains("2"));
        // The cache now holds 3 to 13 and 1, which is twelve, so this load is a hit and the count
        // stays at one.
        QVERIFY(f.finish(f.load(3)));
        QCOMPARE(f.downloads(3), 1);
        // Logout empties the cache.
        auto logout = start(f.state->_logout());
        QVERIFY(f.finish(logout));
        QVERIFY(f.state->_attachmentCache.isEmpty());
    }

    void oneRequestPerIdAndNoCachedFailure() {
        AttachmentFixture f;
        QVERIFY(f.open());
        // The 200 ms delay keeps the first request under way while the second load of the same id
        // starts. That load has to join it instead of finding a filled cache.
        f.backend.on("GET", "/api/attachments/4",
                     Reply::json(attachmentContent("four")).after(200));
        auto first = f.load(4);
        auto second = f.load(4);
        QVERIFY(f.finish(first) && f.finish(second));
        // Both callers must end without an error, not just the one that caused the request.
        QVERIFY(!first->error && !second->error);
        QCOMPARE(f.downloads(4), 1);

        f.backend.on("GET", "/api/attachments/6", Reply::error(500, "暂时无法读取"));
        auto failed = f.load(6);
        QVERIFY(f.finish(failed));
        QCOMPARE(errorText(failed->error), QStringLiteral("暂时无法读取"));
        QVERIFY(!f.state->_attachmentCache.contains("6"));
        // The route now answers with bytes. The retry succeeds only if the earlier failure was not
        // kept, and the count of two shows that a new request went out.
        f.serve(6, "six");
        auto retried = f.load(6);
        QVERIFY(f.finish(retried));
        QVERIFY(!retried->error);
        QCOMPARE(f.downloads(6), 2);
    }

    // A server's id text never becomes part of a request path or a file name.
    void idsThatAreNotPlainNumbersAreRefused() {
        AttachmentFixture f;
        QVERIFY(f.open());
        // The fixture's load() takes an int and cannot carry such a text, so the coroutine is
        // written out here with the state as a parameter.
        auto load = start([](HomePageState* s) -> QCoro::Task<> {
            co_await s->_loadAttachment("../conversations");
        }(f.state.get()));
        QVERIFY(f.finish(load));
        QVERIFY(load->error);
        QSignalSpy notices(f.state.get(), &HomePageState::noticeRequested);
        auto play = start(f.state->_playVoice(QJsonObject{{"id", "7/../../x"}, {"kind", "voice"}}));
        QVERIFY(f.finish(play));
        QCOMPARE(noticeTexts(notices), QStringList{"附件编号无效"});
        // The id is refused before the temporary folder is created, so nothing derived from it can
        // have been written there.
        QVERIFY(!f.state->_temporaryMediaDir);
        // The loop goes through the recorded requests instead of counting one path, because a bad
        // id could produce a path the test did not foresee.
        for (const RecordedRequest& request : f.backend.requests())
            QVERIFY2(!request.path.startsWith("/api/attachments"), qPrintable(request.path));
    }

    void voicePlaysFromTheTemporaryFolderUntilLogout() {
        AttachmentFixture f;
        // The real player is installed here, so the outcome depends on the system's media support
        // and the notice below differs by platform.
        Platform::instance().audioPlayerFactory = [] {
            return std::make_unique<MediaAudioPlayer>();
        };
        QVERIFY(f.open());
        QByteArray wav;
        {
            // A real second of silence, 16 kHz mono 16-bit.
            QByteArray header(44, '\0');
            auto* h = reinterpret_cast<uchar*>(header.data());
            memcpy(h, "RIFF", 4);
            // The RIFF size leaves out its own 8 leading bytes: 44 - 8 + 32000 = 32036.
            qToLittleEndian<quint32>(36 + 32000, h + 4);
            memcpy(h + 8, "WAVEfmt ", 8);
            qToLittleEndian<quint32>(16, h + 16);
            qToLittleEndian<quint16>(1, h + 20);
            qToLittleEndian<quint16>(1, h + 22);
            qToLittleEndian<quint32>(16000, h + 24);
            // Bytes per second are 16000 samples × 1 channel × 2 bytes = 32000, so the 32000 data
            // bytes last exactly one second.
            qToLittleEndian<quint32>(32000, h + 28);
            // One frame is 2 bytes, from one channel of 16 bits.
            qToLittleEndian<quint16>(2, h + 32);
            qToLittleEndian<quint16>(16, h + 34);
            memcpy(h + 36, "data", 4);
            qToLittleEndian<quint32>(32000, h + 40);
            // Zero is silence for signed 16-bit samples.
            wav = header + QByteArray(32000, '\0');
        }
        f.serve(9, wav);
        QSignalSpy notices(f.state.get(), &HomePageState::noticeRequested);
        auto play = start(f.state->_playVoice(QJsonObject{{"id", 9}, {"kind", "voice"}}));
        QVERIFY(f.finish(play));
        // Wine's media session cannot resolve the tee node Qt's player puts behind every
        // audio stream, while Windows plays the file: there the user is told the system
        // cannot play it, and the rest holds all the same.
        QCOMPARE(noticeTexts(notices),
                 runsUnderWine()
                     ? QStringList{"系统媒体组件无法播放该音频，请确认系统已安装媒体功能。"}
                     : QStringList());
        QVERIFY(f.state->_temporaryMediaDir);
        // The path is copied because it is needed after the logout, to check that the folder is
        // gone.
        const QString folder = *f.state->_temporaryMediaDir;
        QVERIFY2(QFileInfo(folder).fileName().startsWith("yvn-chat-"), qPrintable(folder));
        // Both sides are made canonical, since the system's temporary path may lead through a
        // symbolic link and the plain texts would then differ.
        QCOMPARE(QFileInfo(folder).dir().canonicalPath(), QDir(QDir::tempPath()).canonicalPath());
        {
            // Closed before the logout: Windows cannot remove a file that is open.
            QFile copy(folder + "/9.wav");
            QVERIFY(copy.open(QIODevice::ReadOnly));
            QCOMPARE(copy.readAll(), wav);
        }
        QVERIFY(f.state->_player);
        auto logout = start(f.state->_logout());
        QVERIFY(f.finish(logout));
        QVERIFY(!QFileInfo::exists(folder));
        // The player went with the session, stopped before its folder was removed.
        QVERIFY(!f.state->_player);
    }

    void sendingAFile() {
        AttachmentFixture f;
        QVERIFY(f.open());
        QJsonObject answer = chatMessage(60, 7, 1, "[文件]");
        answer.insert("attachment",
                      QJsonObject{{"id", 3}, {"kind", "file"}, {"filename", "a.txt"}, {"size", 3}});
        // The 150 ms delay leaves the upload running long enough for the second press below to
        // meet it.
        f.backend.on("POST", "/api/conversations/7/attachments",
                     Reply::json(answer, 201).after(150));
        const QString file = f.platform.dir.filePath("a.txt");
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly) && out.write("abc") == 3);
        // Closing flushes the buffered bytes; the upload could otherwise read an empty file.
        out.close();
        f.dialogs->openAnswer = file;

        auto run = start(f.state->_pickChatAttachment(false));
        // The wait makes sure the first run has set its flag, or the second press would not test
        // anything.
        QTRY_VERIFY(f.state->_sendingAttachment);
        // A second press while it runs does nothing.
        auto again = start(f.state->_pickChatAttachment(true));
        QVERIFY(f.finish(again));
        // The second call asks for a picture but must return before it opens a dialog, so just the
        // first title is recorded.
        QCOMPARE(f.dialogs->openTitles, QStringList{"发送文件"});
        QVERIFY(f.finish(run));
        QVERIFY(!f.state->_sendingAttachment);
        QCOMPARE(f.dialogs->openFilters.first(),
                 QStringList{"聊天文件 (*.png *.jpg *.jpeg *.pdf *.txt *.docx *.xlsx *.wav)"});
        const auto sent = f.backend.requestsTo("/api/conversations/7/attachments");
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent[0].json().value("kind").toString(), QStringLiteral("file"));
        // The answer's record goes straight into the open conversation, after the message that was
        // already there.
        QCOMPARE(messageIds(*f.state), (QList<qint64>{1, 60}));
        QVERIFY(f.backend.countOf("/api/conversations") >= 2); // the list follows

        // The same record again (poll, push) is not doubled; an oversized file sends nothing.
        f.state->_appendMessages({answer}, true);
        QCOMPARE(messageIds(*f.state), (QList<qint64>{1, 60}));
        QFile big(file);
        // The size is one byte over 8 × 1024 × 1024 = 8388608. Resizing makes the file that long
        // without writing its contents.
        QVERIFY(big.open(QIODevice::WriteOnly) && big.resize(8388609));
        big.close();
        QSignalSpy notices(f.state.get(), &HomePageState::noticeRequested);
        // This enters behind the dialog, with the path given directly, so the limit is shown to
        // hold for callers that pick no file.
        auto oversized = start(f.state->_sendChatFile(7, file, "file"));
        QVERIFY(f.finish(oversized));
        QCOMPARE(noticeTexts(notices), QStringList{"单个文件不能超过8MB"});
        QCOMPARE(f.backend.countOf("/api/conversations/7/attachments"), 1);
        // A refusal must release the flag too, or no further attachment could be sent.
        QVERIFY(!f.state->_sendingAttachment);
        QCOMPARE(messageIds(*f.state), (QList<qint64>{1, 60}));
    }

    void anAnswerForAClosedConversationAddsNothing() {
        AttachmentFixture f;
        QVERIFY(f.open());
        QJsonObject answer = chatMessage(61, 7, 1);
        // The 300 ms delay leaves room to close the conversation between the request and its
        // answer.
        f.backend.on("POST", "/api/conversations/7/attachments",
                     Reply::json(answer, 201).after(300));
        const QString file = f.platform.dir.filePath("p.png");
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly) && out.write(pngBytes()) > 0);
        out.close();
        auto run = start(f.state->_sendChatFile(7, file, "image"));
        // The request has to reach the backend before the conversation is closed; closing sooner
        // would test an upload that was never sent.
        QTRY_COMPARE(f.backend.countOf("/api/conversations/7/attachments"), 1);
        f.state->_closeConversation();
        QVERIFY(f.finish(run));
        // The upload still runs to its end, but message 61 is not added to the list, which keeps
        // message 1 from before.
        QCOMPARE(messageIds(*f.state), QList<qint64>{1});
    }

    void pictureViewStates() {
        AttachmentFixture f;
        QVERIFY(f.open());
        // The three ids lead to the three end states: a failed download, bytes that arrive but are
        // no picture, and a real picture.
        f.backend.on("GET", "/api/attachments/21", Reply::error(404, "附件不存在或无权查看。"));
        f.serve(22, "not a picture");
        f.serve(23, pngBytes(400, 300));
        const auto view = [&](int id) {
            // The view is created without a parent, so the unique_ptr returned below is its sole
            // owner and deletes it when the test ends.
            QWidget* widget = chatAttachmentView(
                *f.state, attachmentMessage({{"id", id}, {"kind", "image"}, {"filename", "p.png"}}),
                nullptr);
            widget->show();
            return std::unique_ptr<QWidget>(widget);
        };
        // The object name of the page on top of the stack tells which state the view is in.
        const auto page = [](QWidget* w) {
            return w->findChild<QStackedWidget*>()->currentWidget()->objectName();
        };
        auto failed = view(21);
        auto undecodable = view(22);
        auto shown = view(23);
        // The downloads end in the event loop, so each page is waited for instead of read at once.
        QTRY_COMPARE(page(failed.get()), QStringLiteral("attachmentImageFailed"));
        QTRY_COMPARE(page(undecodable.get()), QStringLiteral("attachmentImageUndecodable"));
        QTRY_COMPARE(page(shown.get()), QStringLiteral("attachmentPicture"));
        QCOMPARE(failed->findChild<QPushButton*>("attachmentImageFailed")->text(),
                 QStringLiteral("图片加载失败，点击下载"));
        QCOMPARE(undecodable->findChild<QLabel*>("attachmentImageUndecodable")->text(),
                 QStringLiteral("图片无法显示"));
        QVERIFY(!f.state->_attachmentCache.contains("21")); // the failure is not kept
        // The preview fits 240 × 180.
        const QSize preview = shown->findChild<QPushButton*>("attachmentPicture")->iconSize();
        // 400 × 300 scaled by 0.6 gives 240 × 180 and meets both limits at once, as the ratio is
        // the same.
        QCOMPARE(preview, QSize(240, 180));

        // Pressing the failure downloads again through the save path.
        f.dialogs->cancelSave = true;
        QVERIFY(click(failed->findChild<QPushButton*>("attachmentImageFailed")));
        QTRY_COMPARE(f.dialogs->proposedNames, QStringList{"p.png"});

        // The picture opens the zoom dialog; "保存图片" saves, "关闭" closes.
        QVERIFY(click(shown->findChild<QPushButton*>("attachmentPicture")));
        ImageZoomDialog* zoom = nullptr;
        // The dialog appears some time after the press, so the pointer is assigned anew on each
        // try until it is no longer null.
        QTRY_VERIFY((zoom = openDialog<ImageZoomDialog>()));
        QCOMPARE(zoom->size(), QSize(800, 600));
        zoom->view()->zoomBy(2.0);
        QCOMPARE(zoom->view()->zoom(), 2.0);
        // From here on the dialog accepts, since the next save has to write a file that can be
        // compared.
        f.dialogs->cancelSave = false;
        f.dialogs->saveFolder = f.platform.dir.path();
        QVERIFY(click(zoom->findChild<QPushButton*>("saveImageButton")));
        // The first of the two names came from the press on the failed picture, the second from
        // the zoom dialog.
        QTRY_COMPARE(f.dialogs->proposedNames.size(), 2);
        // The saved bytes are those the preview showed, from the same cached download.
        QFile saved(f.platform.dir.filePath("p.png"));
        QTRY_VERIFY(saved.exists());
        QVERIFY(saved.open(QIODevice::ReadOnly));
        // The comparison with a fresh encoding works because the same picture is encoded in the
        // same way; the original bytes are saved, not the scaled preview.
        QCOMPARE(saved.readAll(), pngBytes(400, 300));
        QVERIFY(click(zoom->findChild<QPushButton*>("closeImageButton")));
        QTRY_VERIFY(!openDialog<ImageZoomDialog>());
        QCOMPARE(f.downloads(23), 1); // preview, zoom and save share one download
    }

    void voiceAndFileRows() {
        AttachmentFixture f;
        QVERIFY(f.open());
        // With the dialog cancelled, a press goes as far as proposing a name, which is enough to
        // show that each button is wired to the save path.
        f.dialogs->cancelSave = true;
        std::unique_ptr<QWidget> voice(chatAttachmentView(
            *f.state,
            attachmentMessage(
                {{"id", 31}, {"kind", "voice"}, {"filename", "r.wav"}, {"duration_seconds", 2.1}}),
            nullptr));
        // The kind "pdf" gets the general file row, and its 2049 bytes round up to 3KB, one byte
        // past two full KB.
        std::unique_ptr<QWidget> file(chatAttachmentView(
            *f.state,
            attachmentMessage(
                {{"id", 32}, {"kind", "pdf"}, {"filename", "合同.pdf"}, {"size", 2049}}),
            nullptr));
        voice->show();
        file->show();
        QCOMPARE(voice->findChild<QPushButton*>("attachmentPlayVoice")->text(),
                 QStringLiteral("播放语音 · 3秒"));
        QCOMPARE(voice->findChild<QToolButton*>("attachmentSaveVoice")->toolTip(),
                 QStringLiteral("保存语音"));
        QCOMPARE(file->findChild<QPushButton*>("attachmentFile")->text(),
                 QStringLiteral("合同.pdf · 3KB\n点击保存文件"));
        QVERIFY(click(voice->findChild<QToolButton*>("attachmentSaveVoice")));
        QTRY_COMPARE(f.dialogs->proposedNames, QStringList{"r.wav"});
        QVERIFY(click(file->findChild<QPushButton*>("attachmentFile")));
        // The names collect in the order of the presses, so the second one is added to the voice's
        // name.
        QTRY_COMPARE(f.dialogs->proposedNames, (QStringList{"r.wav", "合同.pdf"}));
        // Saving a voice or a file downloads nothing before a place is chosen.
        QCOMPARE(f.downloads(31) + f.downloads(32), 0);
    }
};

YVN_AUDIO_TEST_MAIN(ChatAttachmentsTest)
#include "chat_attachments_test.moc"
