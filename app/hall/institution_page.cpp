/*
 * Shows an institution's profile at once and its services when they arrive. The constructor fills
 * the profile card from a single record and leaves a busy bar running below it. The caller later
 * reports the outcome through showServices or showFailure, and both stop the bar. An empty result
 * and a failure share one status line, which stays hidden until either needs it.
 */
#include "hall/institution_page.h"

#include "hall/policy_services.h"
#include "ui/line_icon.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace yvn {

namespace {

QLabel* mutedLine(const QString& text, QWidget* parent, const char* name) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setWordWrap(true);
    theme::setRole(label, "muted");
    return label;
}

// Only an empty string is replaced; text made of spaces is returned as it is.
QString orFallback(const QString& text, const QString& fallback) {
    return text.isEmpty() ? fallback : text;
}

} // namespace

// The status label is created in the body, so its pointer starts as null. The services layout has
// no owner until it is added to the page body.
InstitutionPage::InstitutionPage(const QJsonObject& institution, const QString& regionLabel,
                                 QWidget* parent)
    : HallPageDialog(QStringLiteral("机构详情"), 900, parent), m_progress(new QProgressBar(this)),
      m_status(nullptr), m_services(new QVBoxLayout) {
    setObjectName(QStringLiteral("institutionPage"));

    auto* card = new QFrame(this);
    card->setObjectName(QStringLiteral("institutionProfile"));
    card->setProperty("card", true);
    auto* icon = new QLabel(card);
    icon->setPixmap(lineIcon(LineIcon::Building, theme::kPrimary).pixmap(48, 48));
    auto* name = new QLabel(orFallback(recordText(institution, QStringLiteral("provider_name")),
                                       QStringLiteral("服务机构")),
                            card);
    name->setObjectName(QStringLiteral("institutionName"));
    name->setWordWrap(true);
    theme::setTextStyle(name, theme::TextStyle::HeadlineSmall);
    auto* nameRow = new QHBoxLayout;
    // The stretch gives the name the spare width, so a long name wraps while the chip keeps its
    // natural size.
    nameRow->addWidget(name, 1);
    if (institution.value(QStringLiteral("is_demo")).toBool()) {
        auto* demo = new QLabel(QStringLiteral("演示机构"), card);
        demo->setObjectName(QStringLiteral("demoChip"));
        nameRow->addWidget(demo, 0, Qt::AlignVCenter);
    }
    // A record without a city reads "所在城市：未填写", so the line never ends in a bare colon.
    auto* city = new QLabel(QStringLiteral("所在城市：") +
                                orFallback(recordText(institution, QStringLiteral("provider_city")),
                                           QStringLiteral("未填写")),
                            card);
    city->setObjectName(QStringLiteral("institutionCity"));
    // The region text arrives ready for display from the caller, so no fallback is applied here.
    auto* regions = new QLabel(QStringLiteral("服务范围：") + regionLabel, card);
    regions->setObjectName(QStringLiteral("institutionRegions"));
    regions->setWordWrap(true);
    auto* summary =
        new QLabel(orFallback(recordText(institution, QStringLiteral("provider_summary")),
                              QStringLiteral("机构暂未填写介绍。")),
                   card);
    summary->setObjectName(QStringLiteral("institutionSummary"));
    summary->setWordWrap(true);
    // Lets the user select the introduction with the mouse, for example to copy part of it.
    summary->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* cardText = new QVBoxLayout;
    cardText->addLayout(nameRow);
    cardText->addWidget(city);
    cardText->addWidget(regions);
    cardText->addWidget(summary);
    auto* cardLayout = new QHBoxLayout(card);
    cardLayout->setContentsMargins(16, 16, 16, 16);
    cardLayout->addWidget(icon, 0, Qt::AlignTop);
    cardLayout->addLayout(cardText, 1);

    auto* heading = new QLabel(QStringLiteral("提供的服务"), this);
    theme::setTextStyle(heading, theme::TextStyle::TitleLarge);

    m_progress->setObjectName(QStringLiteral("institutionServicesProgress"));
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setMaximumHeight(4);
    m_status = mutedLine(QString(), this, "institutionServicesStatus");
    // Hidden widgets take no space in a layout, so the empty line leaves no gap under the bar.
    m_status->hide();

    body()->addWidget(card);
    body()->addWidget(heading);
    body()->addWidget(mutedLine(QStringLiteral("服务范围由机构填写，办理条件请咨询确认。"), this,
                                "institutionServicesNote"));
    body()->addWidget(m_progress);
    body()->addWidget(m_status);
    // The layout is still empty, but its place is fixed now: cards added later appear above the
    // final stretch, which keeps everything at the top.
    body()->addLayout(m_services);
    body()->addStretch();
}

// Cards are appended and earlier ones are not removed, so a page takes one result. The factory
// supplies each card, which keeps this page unaware of what its buttons do.
void InstitutionPage::showServices(const QList<QJsonObject>& services,
                                   const std::function<QWidget*(const QJsonObject&)>& card) {
    m_progress->hide();
    if (services.isEmpty()) {
        m_status->setText(QStringLiteral("暂无公开服务。"));
        m_status->show();
        return;
    }
    // Adding the card to the layout also gives it a parent within this dialog, so it is destroyed
    // with the page.
    for (const QJsonObject& service : services)
        m_services->addWidget(card(service));
}

void InstitutionPage::showFailure() {
    m_progress->hide();
    m_status->setText(QStringLiteral("服务加载失败，请返回后重试。"));
    m_status->show();
}

} // namespace yvn
