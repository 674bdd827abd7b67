/*
 * Shows one chat attachment as a picture, a voice row or a file button, and hands saving and
 * playing to callbacks with the current record. Widgets are rebuilt only when the kind changes;
 * otherwise labels are updated in place. Pictures load in a coroutine that may outlive the widget
 * or the record it was started for, so a load number ties each answer to its request. The image
 * pages switch between loading, failure, picture and undecodable data.
 */
#include "chat/chat_attachment.h"

#include "chat/attachment_rules.h"
#include "chat/image_zoom_dialog.h"
#include "ui/line_icon.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace yvn {

namespace {

constexpr QSize kPreviewBox{240, 180};
constexpr int kPreviewRadius = 12;
constexpr int kLoadingHeight = 80;

QString kindOf(const QJsonObject& attachment) {
    return attachment.value(QStringLiteral("kind")).toString();
}

// The picture scaled into the preview box with rounded corners.
QPixmap roundedPreview(const QImage& image) {
    // The whole image fits the box in its own proportions: 480x360 and 24x18 both become 240x180,
    // while 400x400 becomes 180x180.
    const QImage scaled = image.scaled(kPreviewBox, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QPixmap pixmap(scaled.size());
    // A new pixmap has undefined content, and the corners outside the clip are never painted.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(scaled.size())), kPreviewRadius,
                        kPreviewRadius);
    painter.setClipPath(clip);
    painter.drawImage(QPoint(0, 0), scaled);
    return pixmap;
}

QPushButton* flatButton(const QString& role, const QString& text, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(role);
    button->setAccessibleName(text);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// A file name of any length stays on the button's first line: its middle gives way, so the
// extension and the size stay readable; the tooltip and the screen reader get all of it.
void showFileLabel(QPushButton* button, const QJsonObject& attachment) {
    constexpr int kNameWidth = 260;
    const QString full = fileRowLabel(attachment);
    // Only the label is shortened; the hint on the second line is added afterwards and stays
    // whole.
    button->setText(button->fontMetrics().elidedText(full, Qt::ElideMiddle, kNameWidth) +
                    QStringLiteral("\n点击保存文件"));
    button->setToolTip(full);
    button->setAccessibleName(full);
}

} // namespace

// The view is held weakly because it can be deleted while the download is pending; after the
// co_await it may be used only once the check below has passed.
QCoro::Task<> loadChatImage(QPointer<ChatAttachment> view, int load, QString id) {
    QByteArray bytes;
    bool failed = false;
    try {
        // Runs before the first suspension, while the view that called loadImage() still exists.
        QCoro::Task<QJsonObject> pending = view->m_onLoad(id);
        const QJsonObject content = co_await std::move(pending);
        const auto decoded = QByteArray::fromBase64Encoding(
            content.value(QStringLiteral("content_base64")).toString().toLatin1(),
            QByteArray::AbortOnBase64DecodingErrors);
        // Broken base64 counts as a failed load. A missing text decodes to no bytes without an
        // error and ends as Undecodable instead.
        if (decoded)
            bytes = *decoded;
        else
            failed = true;
    } catch (...) {
        failed = true;
    }
    // Gone, or showing another record by now.
    if (!view || view->m_load != load)
        co_return;
    if (failed) {
        view->showImageState(ChatAttachment::ImageState::Failed);
        co_return;
    }
    QImage image;
    if (!image.loadFromData(bytes)) {
        view->showImageState(ChatAttachment::ImageState::Undecodable);
        co_return;
    }
    // The full-size image is kept for the zoom dialog; the button gets only the scaled preview.
    view->m_image = image;
    const QPixmap preview = roundedPreview(image);
    view->m_picture->setIcon(QIcon(preview));
    view->m_picture->setIconSize(preview.size());
    view->showImageState(ChatAttachment::ImageState::Shown);
}

ChatAttachment::ChatAttachment(QJsonObject attachment, Loader onLoad, Action onSave, Action onPlay,
                               QWidget* parent)
    : QWidget(parent), m_attachment(std::move(attachment)), m_onLoad(std::move(onLoad)),
      m_onSave(std::move(onSave)), m_onPlay(std::move(onPlay)) {
    setObjectName(QStringLiteral("chatAttachment"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The pages must exist before loading starts, as loadImage() does nothing for a widget without
    // them.
    build();
    loadImage();
}

void ChatAttachment::setAttachment(QJsonObject attachment) {
    // Compared before the old record is overwritten. An unchanged id and kind keeps the picture or
    // the running load, so a refreshed record causes no second download.
    const bool sameImage =
        attachment.value(QStringLiteral("id")) == m_attachment.value(QStringLiteral("id")) &&
        kindOf(attachment) == kindOf(m_attachment);
    m_attachment = std::move(attachment);
    // After a rebuild the label updates below merely repeat what build() set; they matter when the
    // widgets are kept.
    if (kindOf(m_attachment) != m_builtKind)
        build();
    if (m_voice)
        m_voice->setText(voiceButtonLabel(m_attachment));
    if (m_file)
        showFileLabel(m_file, m_attachment);
    if (!sameImage)
        loadImage();
}

void ChatAttachment::save() {
    if (m_onSave)
        m_onSave(m_attachment);
}

void ChatAttachment::play() {
    if (m_onPlay)
        m_onPlay(m_attachment);
}

void ChatAttachment::build() {
    auto* column = static_cast<QVBoxLayout*>(layout());
    // takeAt() returns null once the column is empty, which ends the loop. Deleting a top widget
    // takes its children along, including the stacked pages and the buttons in the voice row.
    while (QLayoutItem* item = column->takeAt(0)) {
        if (QWidget* widget = item->widget())
            delete widget;
        delete item;
    }
    // These pointed into the widgets just deleted. The rest of the class tests them for null to
    // learn which kind is built, so all are cleared before one branch sets its own.
    m_imagePages = nullptr;
    m_picture = nullptr;
    m_voice = nullptr;
    m_file = nullptr;
    m_builtKind = kindOf(m_attachment);

    if (m_builtKind == QLatin1String("image")) {
        m_imagePages = new QStackedWidget(this);
        auto* loading = new QProgressBar(m_imagePages);
        loading->setObjectName(QStringLiteral("attachmentImageLoading"));
        // An empty range turns the bar into a busy indicator, as no progress is reported.
        loading->setRange(0, 0);
        loading->setTextVisible(false);
        loading->setFixedSize(kPreviewBox.width(), kLoadingHeight);
        auto* failed = flatButton(QStringLiteral("attachmentImageFailed"),
                                  QStringLiteral("图片加载失败，点击下载"), m_imagePages);
        connect(failed, &QPushButton::clicked, this, &ChatAttachment::save);
        m_picture = flatButton(QStringLiteral("attachmentPicture"), QString(), m_imagePages);
        m_picture->setAccessibleName(QStringLiteral("查看图片"));
        m_picture->setToolTip(QStringLiteral("查看图片"));
        connect(m_picture, &QPushButton::clicked, this, &ChatAttachment::openZoom);
        auto* undecodable = new QLabel(QStringLiteral("图片无法显示"), m_imagePages);
        undecodable->setObjectName(QStringLiteral("attachmentImageUndecodable"));
        // Pages are chosen by the numeric value of ImageState, so this order must agree with that
        // enum; a new state needs its page at the same position.
        for (QWidget* page : {static_cast<QWidget*>(loading), static_cast<QWidget*>(failed),
                              static_cast<QWidget*>(m_picture), static_cast<QWidget*>(undecodable)})
            m_imagePages->addWidget(page);
        column->addWidget(m_imagePages);
        return;
    }
    if (m_builtKind == QLatin1String("voice")) {
        auto* row = new QWidget(this);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        m_voice =
            flatButton(QStringLiteral("attachmentPlayVoice"), voiceButtonLabel(m_attachment), row);
        m_voice->setIcon(lineIcon(LineIcon::Play, theme::kPrimary));
        connect(m_voice, &QPushButton::clicked, this, &ChatAttachment::play);
        auto* saveVoice = new QToolButton(row);
        saveVoice->setObjectName(QStringLiteral("attachmentSaveVoice"));
        saveVoice->setIcon(lineIcon(LineIcon::Download, theme::kText));
        saveVoice->setToolTip(QStringLiteral("保存语音"));
        saveVoice->setAccessibleName(QStringLiteral("保存语音"));
        saveVoice->setAutoRaise(true);
        connect(saveVoice, &QToolButton::clicked, this, &ChatAttachment::save);
        line->addWidget(m_voice);
        line->addWidget(saveVoice);
        line->addStretch(1);
        column->addWidget(row);
        return;
    }
    // Any other kind, a missing one included, is offered as a file to save.
    m_file = flatButton(QStringLiteral("attachmentFile"), QString(), this);
    showFileLabel(m_file, m_attachment);
    m_file->setIcon(lineIcon(LineIcon::Document, theme::kPrimary));
    connect(m_file, &QPushButton::clicked, this, &ChatAttachment::save);
    column->addWidget(m_file);
}

void ChatAttachment::loadImage() {
    // Raised even when nothing is loaded below, so that an older answer is dropped as well: if
    // load 1 is pending and the record changes, the number becomes 2 and answer 1 finds it no
    // longer matches.
    ++m_load;
    m_image = QImage();
    if (!m_imagePages || !m_onLoad)
        return;
    showImageState(ImageState::Loading);
    // The returned task is not kept: a QCoro task starts at once and runs on without its handle.
    loadChatImage(QPointer<ChatAttachment>(this), m_load,
                  attachmentIdText(m_attachment.value(QStringLiteral("id"))));
}

void ChatAttachment::showImageState(ImageState state) {
    if (m_imagePages)
        m_imagePages->setCurrentIndex(int(state));
}

void ChatAttachment::openZoom() {
    // No image is held while loading or after a failure, so there is nothing to enlarge.
    if (m_image.isNull())
        return;
    QPointer<ChatAttachment> self(this);
    auto* dialog = new ImageZoomDialog(
        m_image,
        [self] {
            // The dialog belongs to the window, not to this widget, and can still be open when the
            // chat row is gone.
            if (self)
                self->save();
        },
        window());
    // Nobody waits for this dialog: it goes away once closed.
    connect(dialog, &QDialog::finished, dialog, &QObject::deleteLater);
    // open() returns at once, so the dialog has to live on the heap beyond this call.
    dialog->open();
}

} // namespace yvn
