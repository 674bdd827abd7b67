/*
 * Provides the settings row that checks for a new version, along with the helpers that read the
 * build number and resolve the download address. A click starts _check(), which fetches the
 * version answer, shows it in a dialog and waits for that dialog to close; a download request from
 * the dialog runs openDownload(). Both coroutines can outlive the tile, so they hold a QPointer to
 * it and test that after waiting before they touch members. Failures reach the user through the
 * notify callback.
 */
#include "look/app_update.h"

#include "base/request_errors.h"
#include "look/app_update_dialog.h"
#include "platform/platform.h"
#include "ui/line_icon.h"
#include "ui/theme.h"

#include <QJsonObject>
#include <QPainter>
#include <QRegularExpression>
#include <qcoro/qcorosignal.h>

namespace yvn {

namespace {
constexpr int kIconSize = 22;
constexpr int kPadding = 16;
const QString kCheckFailed = QStringLiteral("检查更新失败，请确认服务连接后重试。");
const QString kDownloadFailed = QStringLiteral("无法打开下载页面，请稍后重试。");
} // namespace

// Accepts plain digits and turns anything else into 0: "20" gives 20, while "1.2" and an empty
// text give 0. Eighteen digits always fit in a qint64, so the conversion cannot overflow.
qint64 updateBuildNumber(const QString& buildNumber) {
    static const QRegularExpression whole(QStringLiteral("^[0-9]{1,18}$"));
    return whole.match(buildNumber).hasMatch() ? buildNumber.toLongLong() : 0;
}

// Resolves an address against the API base, so the backend may send a relative one: "files/a"
// under a base path of "/api/" becomes "/api/files/a". The base must be valid even when the
// address is absolute.
std::optional<QUrl> resolveDownloadAddress(const QString& apiBaseText, const QString& address) {
    const QUrl base(apiBaseText.trimmed(), QUrl::StrictMode);
    const QUrl reference(address.trimmed(), QUrl::StrictMode);
    if (!base.isValid() || !reference.isValid() || address.trimmed().isEmpty())
        return std::nullopt;
    const QUrl resolved = base.resolved(reference);
    // Checked after resolving, because an absolute address brings its own scheme and host. What
    // remains is http or https with a host and no user name or password.
    const QString scheme = resolved.scheme().toLower();
    if ((scheme != QLatin1String("http") && scheme != QLatin1String("https")) ||
        resolved.host().isEmpty() || !resolved.userInfo().isEmpty())
        return std::nullopt;
    return resolved;
}

AppUpdateTile::AppUpdateTile(FetchJson fetchJson, std::function<QString()> apiBaseText,
                             std::function<void(const QString&)> notify, QWidget* parent)
    : QAbstractButton(parent), m_fetchJson(std::move(fetchJson)),
      m_apiBaseText(std::move(apiBaseText)), m_notify(std::move(notify)) {
    setObjectName(QStringLiteral("appUpdateTile"));
    setText(QStringLiteral("检查更新"));
    setAccessibleName(text());
    setAccessibleDescription(m_summaryLine);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Thirty degrees every 60 ms makes a full turn in 12 steps, or 720 ms.
    m_spinner.setInterval(60);
    connect(&m_spinner, &QTimer::timeout, this, [this] {
        m_spinAngle = (m_spinAngle + 30) % 360;
        update();
    });
    connect(this, &QAbstractButton::clicked, this, [this] {
        QPointer<AppUpdateTile> alive(this);
        // The lambda captures nothing and takes the pointer as a parameter, because parameters are
        // copied into the coroutine and captures are not. The coroutine can then continue after
        // this click handler has returned.
        [](QPointer<AppUpdateTile> tile) -> QCoro::Task<> {
            if (tile)
                co_await tile->_check();
        }(alive);
    });
}

QSize AppUpdateTile::sizeHint() const {
    const QFontMetrics title(theme::font(theme::TextStyle::BodyLarge));
    const QFontMetrics line(theme::font(theme::TextStyle::BodySmall));
    // The 26 pixels are the 2 between the two lines plus 12 above and 12 below, which matches the
    // centring in paintEvent.
    return {kPadding * 3 + kIconSize * 2 + title.horizontalAdvance(text()),
            title.height() + line.height() + 26};
}

// Switches flag, button and spinner together. The description is set again here because _check()
// changes the summary line just before calling this.
void AppUpdateTile::setChecking(bool checking) {
    m_checking = checking;
    setEnabled(!checking);
    if (checking)
        m_spinner.start();
    else
        m_spinner.stop();
    setAccessibleDescription(m_summaryLine);
    update();
}

QCoro::Task<> AppUpdateTile::_check() {
    if (m_checking)
        co_return;
    QPointer<AppUpdateTile> alive(this);
    setChecking(true);
    try {
        const VersionInfo& info = Platform::instance().versionInfo();
        const QString version = info.version();
        const QString build = info.buildNumber();
        const QString path = QStringLiteral("/app/version?platform=windows&build_number=") +
                             QString::number(updateBuildNumber(build));
        // A local copy keeps the callable alive during the wait, even if the tile and its member
        // are destroyed meanwhile.
        const FetchJson fetch = m_fetchJson;
        const QJsonValue answer = co_await fetch(path);
        if (!alive)
            co_return;
        m_summaryLine = QStringLiteral("当前版本 ") + version + QStringLiteral(" · ") + build;
        // The spinner stops before the dialog opens, since the check itself is done and the dialog
        // may stay open for long.
        setChecking(false);
        if (!answer.isObject())
            throw FormatError(kCheckFailed);
        // The dialog's resolver gets its own copy of the callback and does not depend on the tile.
        const std::function<QString()> base = m_apiBaseText;
        auto* dialog = new AppUpdateDialog(
            answer.toObject(), version, build,
            [base](const QString& address) {
                return resolveDownloadAddress(base ? base() : QString(), address);
            },
            window());
        // The dialog is a child of the window and may be deleted with it. The guard is then null,
        // and deleting null does nothing.
        QPointer<AppUpdateDialog> guard(dialog);
        connect(dialog, &AppUpdateDialog::downloadRequested, this, [this](const QString& address) {
            QPointer<AppUpdateTile> tile(this);
            [](QPointer<AppUpdateTile> t, QString a) -> QCoro::Task<> {
                if (t)
                    co_await t->openDownload(a);
            }(tile, address);
        });
        dialog->open();
        co_await qCoro(dialog, &QDialog::finished);
        delete guard.data();
    } catch (...) {
        if (alive && m_notify)
            m_notify(kCheckFailed);
    }
    if (alive)
        setChecking(false);
}

// An address that cannot be resolved, a launcher that returns false and one that throws all end in
// the same notice.
QCoro::Task<> AppUpdateTile::openDownload(QString address) {
    QPointer<AppUpdateTile> alive(this);
    const std::optional<QUrl> url =
        resolveDownloadAddress(m_apiBaseText ? m_apiBaseText() : QString(), address);
    bool opened = false;
    if (url) {
        try {
            const QUrl target = *url;
            opened = co_await Platform::instance().launcher().open(target);
        } catch (...) {
            opened = false;
        }
    }
    if (!opened && alive && m_notify)
        m_notify(kDownloadFailed);
}

void AppUpdateTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The tile is disabled during a check, so the title is drawn muted for that time.
    const QColor color = isEnabled() ? theme::kText : theme::kMutedText;
    const qreal middle = height() / 2.0;
    paintLineIcon(painter, LineIcon::Update,
                  QRectF(kPadding, middle - kIconSize / 2.0, kIconSize, kIconSize),
                  theme::kPrimary);
    const QRectF end(width() - kPadding - kIconSize, middle - kIconSize / 2.0, kIconSize,
                     kIconSize);
    if (m_checking) {
        painter.setPen(QPen(theme::kPrimary, 2.2, Qt::SolidLine, Qt::RoundCap));
        // Qt counts arcs in sixteenths of a degree, counter-clockwise. The negative start
        // therefore turns the arc clockwise, and the span of 270 degrees leaves a quarter open.
        painter.drawArc(end.adjusted(3, 3, -3, -3), -m_spinAngle * 16, 270 * 16);
    } else {
        paintLineIcon(painter, LineIcon::Chevron, end, theme::kMutedText);
    }
    const int textLeft = kPadding * 2 + kIconSize;
    // Leaves room for the end icon with padding on both sides: a tile 400 wide has its text start
    // at 54 and gives it 292.
    const int textWidth = width() - textLeft - kPadding * 2 - kIconSize;
    const QFont titleFont = theme::font(theme::TextStyle::BodyLarge);
    const QFont lineFont = theme::font(theme::TextStyle::BodySmall);
    const QFontMetrics titleMetrics(titleFont);
    const QFontMetrics lineMetrics(lineFont);
    // Centres the two lines and the 2 pixels between them as one block.
    const int top = (height() - titleMetrics.height() - lineMetrics.height() - 2) / 2;
    painter.setPen(color);
    painter.setFont(titleFont);
    painter.drawText(QRect(textLeft, top, textWidth, titleMetrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, text());
    painter.setPen(theme::kMutedText);
    painter.setFont(lineFont);
    painter.drawText(
        QRect(textLeft, top + titleMetrics.height() + 2, textWidth, lineMetrics.height()),
        Qt::AlignLeft | Qt::AlignVCenter,
        lineMetrics.elidedText(m_summaryLine, Qt::ElideRight, textWidth));
}

} // namespace yvn
