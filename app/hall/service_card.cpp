/*
 * Builds a service card from a JSON record and fits its contact row to the viewer. The page method
 * at the end derives the viewer from the session and supplies the click actions. The card is
 * filled once in its constructor and doesn't follow later changes, so a login or a changed record
 * needs a new card. Guests get a login button, customers a price note and a consult button, and
 * other accounts just the note.
 */
#include "hall/service_card.h"

#include "hall/policy_services.h"
#include "state/home_page_state.h"
#include "ui/elided_label.h"
#include "ui/line_icon.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace yvn {

namespace {

QLabel* chip(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("demoChip"));
    theme::setTextStyle(label, theme::TextStyle::BodySmall);
    return label;
}

} // namespace

// The callbacks are called without an emptiness test, so `onLogin` must be set for a guest and
// `onConsult` for a customer. The other one is never used for that viewer.
ServiceCard::ServiceCard(const QJsonObject& service, ServiceCardViewer viewer,
                         std::function<void()> onLogin, std::function<void()> onConsult,
                         QWidget* parent)
    : QFrame(parent) {
    setObjectName(QStringLiteral("serviceCard"));
    setProperty("card", true);
    // recordText() yields an empty text for a missing field, so an incomplete record still gives a
    // card, with blank labels.
    const QString title = recordText(service, QStringLiteral("title"));
    setAccessibleName(title);

    auto* titleLabel = new QLabel(title, this);
    titleLabel->setObjectName(QStringLiteral("serviceTitle"));
    titleLabel->setWordWrap(true);
    theme::setTextStyle(titleLabel, theme::TextStyle::TitleMedium);
    auto* titleRow = new QHBoxLayout;
    // The stretch gives the title all spare width. The chip keeps its own size and, being aligned
    // to the top, stays beside the first line when the title wraps.
    titleRow->addWidget(titleLabel, 1);
    // toBool() is true only for a JSON true; a record with the number 1 here shows no chip.
    if (service.value(QStringLiteral("is_demo")).toBool())
        titleRow->addWidget(chip(QStringLiteral("演示"), this), 0, Qt::AlignTop);

    auto* category = new QLabel(recordText(service, QStringLiteral("category")), this);
    category->setObjectName(QStringLiteral("serviceCategory"));
    theme::setTextStyle(category, theme::TextStyle::BodySmall);
    theme::setRole(category, "secondary");

    auto* description =
        new ElidedLabel(recordText(service, QStringLiteral("description")), 2, this);
    description->setObjectName(QStringLiteral("serviceDescription"));
    description->setColor(theme::kMutedText);

    auto* actions = new QHBoxLayout;
    if (viewer == ServiceCardViewer::Guest) {
        auto* login = new QPushButton(QStringLiteral("登录后联系机构"), this);
        login->setObjectName(QStringLiteral("serviceLoginButton"));
        login->setAccessibleName(login->text());
        login->setProperty("flat", true);
        connect(login, &QPushButton::clicked, this, [onLogin] { onLogin(); });
        actions->addWidget(login);
    } else {
        auto* note = new QLabel(QStringLiteral("沟通后报价"), this);
        note->setObjectName(QStringLiteral("servicePriceNote"));
        QFont bold = theme::font(theme::TextStyle::BodyMedium);
        bold.setWeight(QFont::Bold);
        note->setFont(bold);
        actions->addWidget(note);
    }
    // Keeps the login button or price note at the left and pushes a consult button, if there is
    // one, to the right edge.
    actions->addStretch();
    if (viewer == ServiceCardViewer::Customer) {
        auto* consult = new QPushButton(lineIcon(LineIcon::ChatBubble, theme::kOnPrimaryContainer),
                                        QStringLiteral("咨询报价"), this);
        consult->setObjectName(QStringLiteral("serviceConsultButton"));
        consult->setAccessibleName(consult->text());
        connect(consult, &QPushButton::clicked, this, [onConsult] { onConsult(); });
        actions->addWidget(consult);
    }

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 12, 14, 12);
    layout->setSpacing(6);
    layout->addLayout(titleRow);
    layout->addWidget(category);
    layout->addWidget(description);
    layout->addLayout(actions);
    // The terms line goes with the price note: both appear for every signed-in viewer and neither
    // for a guest.
    if (viewer != ServiceCardViewer::Guest) {
        auto* terms =
            new QLabel(QStringLiteral("具体内容、范围和费用以双方沟通确认结果为准。"), this);
        terms->setObjectName(QStringLiteral("serviceTermsNote"));
        terms->setWordWrap(true);
        theme::setTextStyle(terms, theme::TextStyle::BodySmall);
        theme::setRole(terms, "muted");
        layout->addWidget(terms);
    }
}

// Returns a card without a parent, so the caller must place it in a layout or otherwise take
// ownership. `beforeAction` may be empty; if set, it runs ahead of either action, for instance to
// close a dialog that holds the card.
QWidget* HomePageState::_serviceCard(const QJsonObject& service,
                                     std::function<void()> beforeAction) {
    ServiceCardViewer viewer = ServiceCardViewer::Guest;
    // The token alone decides whether somebody is signed in. With a token but no user record yet,
    // the viewer counts as another account and gets no consult button until a card is built anew.
    if (_token) {
        const bool customer =
            _user && _user->value(QStringLiteral("role")).toString() == QLatin1String("customer");
        viewer = customer ? ServiceCardViewer::Customer : ServiceCardViewer::OtherAccount;
    }
    // Copied out now, so the click handler doesn't have to keep the whole record.
    const QString username = recordText(service, QStringLiteral("provider_username"));
    auto alive = _alive();
    return new ServiceCard(
        service, viewer,
        [alive, beforeAction] {
            if (beforeAction)
                beforeAction();
            // Tested after `beforeAction` has run, so a page destroyed by that time isn't touched.
            if (alive)
                alive->_goToLogin();
        },
        [alive, beforeAction, username] {
            if (beforeAction)
                beforeAction();
            if (alive)
                alive->_consultInstitution(username);
        });
}

} // namespace yvn
