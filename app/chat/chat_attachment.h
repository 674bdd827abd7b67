#pragma once

#include "app_export.h"

#include <QImage>
#include <QJsonObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <qcoro/qcorotask.h>

class QLabel;
class QPushButton;
class QStackedWidget;

namespace yvn {

// The attachment of one message inside its bubble: a picture preview that opens the zoom
// dialog, a voice row with play and save, or a file row that saves. It keeps only its own
// view state; downloads, saving and playback are the callbacks'.
class YVN_APP_EXPORT ChatAttachment : public QWidget {
    Q_OBJECT

public:
    // Attachment id text -> the content object ({"content_base64": ...}).
    using Loader = std::function<QCoro::Task<QJsonObject>(QString)>;
    using Action = std::function<void(const QJsonObject&)>;

    ChatAttachment(QJsonObject attachment, Loader onLoad, Action onSave, Action onPlay,
                   QWidget* parent = nullptr);

    // The bubble shows a newer record: the picture loads again only when its id or kind
    // changed.
    void setAttachment(QJsonObject attachment);
    const QJsonObject& attachment() const { return m_attachment; }
    // The decoded picture once it is shown (null before, and for other kinds).
    const QImage& image() const { return m_image; }

    void save();
    void play();

private:
    enum class ImageState { Loading, Failed, Shown, Undecodable };
    friend QCoro::Task<> loadChatImage(QPointer<ChatAttachment> view, int load, QString id);

    void build();
    void loadImage();
    void showImageState(ImageState state);
    void openZoom();

    QJsonObject m_attachment;
    Loader m_onLoad;
    Action m_onSave;
    Action m_onPlay;
    QString m_builtKind;
    int m_load = 0;
    QImage m_image;
    QStackedWidget* m_imagePages = nullptr;
    QPushButton* m_picture = nullptr;
    QPushButton* m_voice = nullptr;
    QPushButton* m_file = nullptr;
};

} // namespace yvn
