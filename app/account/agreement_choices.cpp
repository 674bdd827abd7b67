/*
 * Shows two consent boxes with links to the legal documents, plus notes on the state of those
 * documents. The ticks belong to the owner: a click goes out through a callback, and refresh()
 * then reads the value back through a getter and corrects the box. The same refresh runs when the
 * page state reports a change, which brings in newly loaded documents and the login lock.
 */
#include "account/agreement_choices.h"

#include "state/home_page_state.h"
#include "ui/theme.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace yvn {

namespace {

// The id becomes the link target and comes back unchanged in linkActivated(). The three arguments
// are replaced in one pass, so a percent sign in the text is not taken for a placeholder.
QString link(const QString& id, const QString& text) {
    return QStringLiteral("<a href=\"%1\" style=\"color:%2;text-decoration:none\">%3</a>")
        .arg(id, theme::kPrimary.name(), text.toHtmlEscaped());
}

QFont sized(int points) {
    QFont font = theme::font(theme::TextStyle::BodyMedium);
    font.setPointSize(points);
    return font;
}

} // namespace

AgreementChoices::AgreementChoices(HomePageState& state, Options options, QWidget* parent)
    : QWidget(parent), m_state(state), m_options(std::move(options)) {
    setObjectName(QStringLiteral("agreementChoices"));
    // Keeps the object names of the registration and login variants apart.
    const QString prefix =
        m_options.registration ? QStringLiteral("registration") : QStringLiteral("login");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);

    m_terms = new QCheckBox(this);
    m_terms->setObjectName(prefix + QStringLiteral("-terms"));
    layout->addWidget(row(m_terms,
                          QStringLiteral("我已阅读并同意") +
                              link(QStringLiteral("account"), QStringLiteral("《账号服务条款》")) +
                              QStringLiteral("及") +
                              link(QStringLiteral("service"), QStringLiteral("《用户服务协议》")),
                          QStringLiteral("我已阅读并同意《账号服务条款》及《用户服务协议》")));
    m_privacy = new QCheckBox(this);
    m_privacy->setObjectName(prefix + QStringLiteral("-privacy"));
    layout->addWidget(row(m_privacy,
                          QStringLiteral("我已阅读") +
                              link(QStringLiteral("privacy"), QStringLiteral("《隐私政策》")),
                          QStringLiteral("我已阅读《隐私政策》")));

    m_testingNote = new QLabel(QStringLiteral("当前协议为内测审阅稿，未正式发布。"), this);
    m_testingNote->setObjectName(prefix + QStringLiteral("-testing-note"));
    m_testingNote->setFont(sized(11));
    theme::setRole(m_testingNote, "muted");
    layout->addWidget(m_testingNote);

    // Only the registration variant gets the reload row, which is why refresh() tests the pointer
    // before using it.
    if (m_options.registration) {
        m_unavailable = new QWidget(this);
        auto* unavailableRow = new QHBoxLayout(m_unavailable);
        unavailableRow->setContentsMargins(0, 0, 0, 0);
        auto* text = new QLabel(QStringLiteral("协议暂不可用"), m_unavailable);
        text->setFont(sized(12));
        auto* reload = new QPushButton(QStringLiteral("重新加载"), m_unavailable);
        reload->setObjectName(QStringLiteral("reloadLegalDocumentsButton"));
        reload->setAccessibleName(reload->text());
        reload->setProperty("flat", true);
        connect(reload, &QPushButton::clicked, this,
                [this] { m_state._startQuietly(m_state._loadLegalDocuments()); });
        unavailableRow->addWidget(text);
        unavailableRow->addWidget(reload);
        unavailableRow->addStretch();
        layout->addWidget(m_unavailable);
    }

    // The state's value changes only through the callback; the refresh shows it.
    connect(m_terms, &QCheckBox::clicked, this, [this](bool checked) {
        if (m_options.onTerms)
            m_options.onTerms(checked);
        refresh();
    });
    // clicked() reports the user's clicks and not setChecked(), so the refresh cannot call itself.
    // Without a callback nothing is stored, and the refresh puts the box back to what the getter
    // says.
    connect(m_privacy, &QCheckBox::clicked, this, [this](bool checked) {
        if (m_options.onPrivacy)
            m_options.onPrivacy(checked);
        refresh();
    });
    connect(&m_state, &HomePageState::changed, this, &AgreementChoices::refresh);
    // Comes last, as it needs all the widgets above and gives them their first state.
    refresh();
}

// The sentence sits in a label beside the box because a check box cannot show links. Both get the
// plain sentence as accessible name, so assistive tools read no markup.
QWidget* AgreementChoices::row(QCheckBox* box, const QString& richText, const QString& plainText) {
    auto* line = new QWidget(this);
    auto* layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    box->setParent(line);
    box->setAccessibleName(plainText);
    auto* text = new QLabel(richText, line);
    text->setTextFormat(Qt::RichText);
    text->setWordWrap(true);
    text->setFont(sized(12));
    text->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    text->setAccessibleName(plainText);
    // The id is the link target written by link(), for example "privacy".
    connect(text, &QLabel::linkActivated, this,
            [this](const QString& id) { m_state._start(m_state._readLegalDocument(id)); });
    layout->addWidget(box, 0, Qt::AlignTop);
    layout->addWidget(text, 1);
    return line;
}

// A missing getter counts as not ticked.
void AgreementChoices::refresh() {
    const bool terms = m_options.terms && m_options.terms();
    const bool privacy = m_options.privacy && m_options.privacy();
    if (m_terms->isChecked() != terms)
        m_terms->setChecked(terms);
    if (m_privacy->isChecked() != privacy)
        m_privacy->setChecked(privacy);
    // While a login runs the boxes are locked, so the consent cannot change under it.
    m_terms->setEnabled(!m_state._loggingIn);
    m_privacy->setEnabled(!m_state._loggingIn);
    const QJsonObject& documents = m_state._legalDocuments;
    // The two flags treat a missing value in opposite ways: without "testing" the note stays
    // hidden, while without "configured" the reload row is shown. Documents that are not loaded
    // yet therefore count as unavailable.
    m_testingNote->setVisible(documents.value(QStringLiteral("testing")) == QJsonValue(true));
    if (m_unavailable)
        m_unavailable->setVisible(documents.value(QStringLiteral("configured")) !=
                                  QJsonValue(true));
}

} // namespace yvn
