/*
 * Builds the page for one policy item and later fills in its related institutions. The constructor
 * lays out everything the item itself provides and leaves a progress bar, a hidden status line and
 * an empty layout for the directory. Then showDirectory() or showDirectoryFailure() hides the
 * progress bar and puts rows or a message in that place. Navigation is left to the callbacks in
 * Actions, each of which may be unset.
 */
#include "hall/article_page.h"

#include "ui/line_icon.h"
#include "ui/people_time.h"
#include "ui/small_widgets.h"
#include "ui/theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace yvn {

namespace {

// One related institution: avatar, name, categories and a chevron; the whole row opens it.
QPushButton* institutionRow(const InstitutionGroup& group, QWidget* parent) {
    // The group must hold at least one service, since first() needs a non-empty list. That service
    // names the institution, and the group's username stands in when it has no provider name.
    const QJsonObject& first = group.services.first();
    QString name = recordText(first, QStringLiteral("provider_name"));
    if (name.isEmpty())
        name = group.username;
    const QString categories = distinctCategories(group.services).join(QStringLiteral(" · "));
    auto* row = new QPushButton(parent);
    row->setObjectName(QStringLiteral("relatedInstitution"));
    // The button has no text of its own, only child labels, so assistive technology gets the name
    // and categories from here.
    row->setAccessibleName(name);
    row->setAccessibleDescription(categories);
    row->setCursor(Qt::PointingHandCursor);
    // QPushButton takes its size hint from its own text and icon, both empty here, and not from
    // the layout inside it. The minimum height makes room for the two lines of text.
    row->setMinimumHeight(60);
    auto* avatar = new QLabel(row);
    avatar->setPixmap(lineIcon(LineIcon::Building, theme::kPrimary).pixmap(28, 28));
    auto* title = new QLabel(name, row);
    title->setObjectName(QStringLiteral("relatedInstitutionName"));
    theme::setTextStyle(title, theme::TextStyle::TitleMedium);
    auto* subtitle = new QLabel(categories, row);
    subtitle->setObjectName(QStringLiteral("relatedInstitutionCategories"));
    theme::setRole(subtitle, "muted");
    auto* chevron = new QLabel(row);
    chevron->setPixmap(lineIcon(LineIcon::Chevron, theme::kMutedText).pixmap(18, 18));
    // Mouse events pass through the labels to the button, so the row reacts as one surface.
    for (QLabel* label : {avatar, title, subtitle, chevron})
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* text = new QVBoxLayout;
    text->setSpacing(2);
    text->addWidget(title);
    text->addWidget(subtitle);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->addWidget(avatar);
    // The stretch gives the text all spare width and keeps the chevron at the right edge.
    layout->addLayout(text, 1);
    layout->addWidget(chevron);
    return row;
}

} // namespace

// Joins category, source and date as "category · source · date"; the separators stay even when a
// part is empty. The creation time is used only when published_at is missing or null, so an empty
// string there does not fall back to it.
QString ArticlePage::metaLine(const QJsonObject& item) {
    QString date = peopleTime(item.value(QStringLiteral("published_at")));
    if (!item.contains(QStringLiteral("published_at")) ||
        item.value(QStringLiteral("published_at")).isNull())
        date = peopleTime(item.value(QStringLiteral("created_at")));
    return recordText(item, QStringLiteral("category")) + QStringLiteral(" · ") +
           recordText(item, QStringLiteral("source_name")) + QStringLiteral(" · ") + date;
}

// The progress bar and the institution layout are created in the initializer list but get their
// place in the page further down. The actions are moved into m_actions, so the code below must use
// the member and not the emptied parameter.
ArticlePage::ArticlePage(const QJsonObject& item, Actions actions, QWidget* parent)
    : HallPageDialog(QStringLiteral("政策信息"), 900, parent), m_item(item),
      m_actions(std::move(actions)), m_progress(thinProgress(this, "relatedProgress")),
      m_status(nullptr), m_institutions(new QVBoxLayout) {
    setObjectName(QStringLiteral("articlePage"));

    auto* title = new QLabel(recordText(item, QStringLiteral("title")), this);
    title->setObjectName(QStringLiteral("articleTitle"));
    title->setWordWrap(true);
    title->setTextInteractionFlags(Qt::TextSelectableByMouse);
    theme::setTextStyle(title, theme::TextStyle::HeadlineSmall);
    body()->addWidget(title);
    body()->addWidget(mutedNote(metaLine(item), this, "articleMeta"));

    const QString number = recordText(item, QStringLiteral("document_number"));
    if (!number.isEmpty()) {
        auto* line = new QLabel(QStringLiteral("文号：") + number, this);
        line->setObjectName(QStringLiteral("articleDocumentNumber"));
        line->setTextInteractionFlags(Qt::TextSelectableByMouse);
        body()->addWidget(line);
    }
    const QString summary = recordText(item, QStringLiteral("summary"));
    if (!summary.isEmpty()) {
        auto* text = new QLabel(summary, this);
        text->setObjectName(QStringLiteral("articleSummary"));
        text->setWordWrap(true);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        theme::setTextStyle(text, theme::TextStyle::BodyLarge);
        body()->addWidget(text);
    }
    body()->addWidget(mutedNote(QStringLiteral("本平台仅提供政策信息提醒，不生产政策原文。信息可能"
                                               "不完整或有延迟，一切以政府官网原文为准。"),
                                this, "articleDisclaimer"));

    const QString url = recordText(item, QStringLiteral("url"));
    auto* source = new QPushButton(lineIcon(LineIcon::ExternalLink, theme::kOnPrimary),
                                   QStringLiteral("前往政府官网查看原文"), this);
    source->setObjectName(QStringLiteral("articleSourceButton"));
    source->setAccessibleName(source->text());
    source->setProperty("filled", true);
    // The URL is captured by value because the click comes long after the constructor has
    // returned. It is handed on unchecked: HomePageState::_openPolicySource() tests it before
    // anything is opened. An unset callback is skipped, as calling an empty std::function throws.
    connect(source, &QPushButton::clicked, this, [this, url] {
        if (m_actions.openSource)
            m_actions.openSource(url);
    });
    body()->addWidget(source, 0, Qt::AlignLeft);
    auto* official = new QLabel(QStringLiteral("官方来源：") + url, this);
    official->setObjectName(QStringLiteral("articleSourceUrl"));
    official->setWordWrap(true);
    official->setTextInteractionFlags(Qt::TextSelectableByMouse);
    theme::setTextStyle(official, theme::TextStyle::BodySmall);
    theme::setRole(official, "muted");
    body()->addWidget(official);

    auto* rule = new QFrame(this);
    rule->setFrameShape(QFrame::HLine);
    theme::setRole(rule, "rule");
    body()->addWidget(rule);
    auto* heading = new QLabel(QStringLiteral("相关服务机构"), this);
    theme::setTextStyle(heading, theme::TextStyle::TitleLarge);
    body()->addWidget(heading);
    body()->addWidget(mutedNote(
        QStringLiteral("按政策主题查找服务机构，具体办理范围请与机构确认。"), this, "relatedNote"));
    body()->addWidget(m_progress);
    // Stays hidden until there is a message, so it takes no space while the directory loads or
    // when rows are listed.
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("relatedStatus"));
    m_status->hide();
    body()->addWidget(m_status);
    // Added while still empty to hold the place: rows that arrive later appear above the hall
    // button. Adding it also hands the layout's ownership to the page.
    body()->addLayout(m_institutions);

    auto* hall = new QPushButton(lineIcon(LineIcon::Storefront, theme::kPrimary),
                                 QStringLiteral("去服务大厅查找"), this);
    hall->setObjectName(QStringLiteral("articleHallButton"));
    hall->setAccessibleName(hall->text());
    theme::setRole(hall, "outline");
    // Closing comes first, so the page is gone when the hall is selected. reject() emits
    // finished(), which HomePageState::_showArticle() waits for; it frees the page with
    // deleteLater(), so m_actions is still there for the call that follows.
    connect(hall, &QPushButton::clicked, this, [this] {
        reject();
        if (m_actions.goToHall)
            m_actions.goToHall();
    });
    body()->addWidget(hall, 0, Qt::AlignLeft);
    body()->addStretch();
}

// Narrows the directory to services related to this item, then groups them so that each
// institution gets one row. Rows are appended without clearing earlier ones, so this is to be
// called once per page, as fillRelated() does.
void ArticlePage::showDirectory(const QList<QJsonObject>& services) {
    m_progress->hide();
    const QList<InstitutionGroup> groups =
        groupByInstitution(relatedPolicyServices(m_item, services), true);
    if (groups.isEmpty()) {
        m_status->setText(QStringLiteral("暂无相关机构"));
        m_status->show();
        return;
    }
    for (const InstitutionGroup& group : groups) {
        QPushButton* row = institutionRow(group, this);
        // The lambda keeps its own copy of the services, because the groups are local and end with
        // this call. QList shares its data, so the copy is cheap.
        connect(row, &QPushButton::clicked, this, [this, services = group.services] {
            if (m_actions.openInstitution)
                m_actions.openInstitution(services);
        });
        m_institutions->addWidget(row);
    }
}

// Uses the same status line as an empty result, with a different text, so the reader can tell a
// failed load from no match. The rest of the page stays usable.
void ArticlePage::showDirectoryFailure() {
    m_progress->hide();
    m_status->setText(QStringLiteral("暂时无法加载相关机构，请稍后重试。"));
    m_status->show();
}

} // namespace yvn
