/*
 * Builds and runs the form behind registration and password recovery. The button handlers check
 * the input locally, then start a coroutine that copies the fields into a request body, marks the
 * dialog busy and waits for the server. Failures end up in the status line and leave the dialog
 * open; a successful submit stores the answer and closes it as accepted. Handlers and setters
 * change a member and then call refresh(), which derives texts, visibility and enabled states from
 * the members, so the widgets hold no mode of their own.
 */
#include "account/account_access_dialog.h"

#include "account/account_access_rules.h"
#include "account/agreement_choices.h"
#include "base/request_errors.h"
#include "platform/platform.h"
#include "state/home_page_state.h"
#include "ui/category_grid_rules.h"
#include "ui/chevron_combo_box.h"
#include "ui/line_icon.h"
#include "ui/theme.h"

#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace yvn {

namespace {

constexpr int kCodeWaitSeconds = 60;
// The backend answers a code request the same whether or not a code went out (an address that
// already has an account, a name and address that do not match), so that the answer never tells
// which accounts exist; the text says as much instead of promising a code.
const QString kCodeSentForRegistration =
    QStringLiteral("如该邮箱可注册，验证码已发送，10分钟内有效。请查看收件箱或垃圾邮件。");
// refresh() compares the status with this text and the one above to choose the success colour, so
// a reworded copy passed to setStatus() would be shown as an error.
const QString kCodeSentForRecovery =
    QStringLiteral("如账号与邮箱匹配，验证码已发送，10分钟内有效。请查看收件箱或垃圾邮件。");

// The label serves as placeholder and as accessible name, because the form has no separate caption
// beside these edits. refresh() replaces both where the wording depends on the mode or the
// identity kind.
QLineEdit* field(const QString& label, const QString& objectName, QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(objectName);
    edit->setPlaceholderText(label);
    edit->setAccessibleName(label);
    return edit;
}

QString failureText(const std::exception_ptr& failure) {
    // errorText already drops the first "Exception: ".
    return errorText(failure);
}

} // namespace

// The dialog's two requests. They outlive a closed dialog only as far as their guard lets
// them: a late answer for a dialog that is gone changes nothing.
struct AccountAccessRequests {
    // The dialog must exist on entry, as it is read before the first check. The body is complete
    // before the await, so typing during the request does not alter what is sent.
    static QCoro::Task<> requestCode(QPointer<AccountAccessDialog> dialog) {
        QPointer<HomePageState> state = dialog->m_state._alive();
        if (!state)
            co_return;
        QJsonObject body = dialog->identityEntries();
        body.insert(QStringLiteral("purpose"), dialog->m_recovering
                                                   ? QStringLiteral("password_reset")
                                                   : QStringLiteral("register"));
        body.insert(QStringLiteral("username"), dialog->account());
        dialog->setBusy(true);
        // Kept until after the try block, so that success and failure pass the same test for a
        // closed dialog before either touches it.
        std::exception_ptr failure;
        try {
            const RequestOptions options = RequestOptions::post(body).unauthenticated();
            co_await state->_request(QStringLiteral("/verification/request"), options);
        } catch (...) {
            failure = std::current_exception();
        }
        // A closed dialog can still exist until its opener deletes it, so a hidden one is treated
        // like a deleted one.
        if (!dialog || !dialog->isVisible())
            co_return;
        if (failure) {
            // No countdown starts on failure, which lets the user ask again as soon as the busy
            // state ends.
            dialog->setStatus(failureText(failure));
        } else {
            dialog->setStatus(dialog->m_recovering ? kCodeSentForRecovery
                                                   : kCodeSentForRegistration);
            // Started before the busy state is lifted: the refresh in setBusy(false) then already
            // sees 60 seconds left and keeps the code button disabled. In the other order the
            // button would be enabled for a moment.
            dialog->startCountdown();
        }
        dialog->setBusy(false);
    }

    static QCoro::Task<> submit(QPointer<AccountAccessDialog> dialog) {
        QPointer<HomePageState> state = dialog->m_state._alive();
        if (!state)
            co_return;
        // Copied once, so the path, the body and the handling of the answer after the await all
        // follow the same mode.
        const bool recovering = dialog->m_recovering;
        // Recovery passes false for both consents, since it hides the agreement rows and does not
        // ask for them.
        QJsonObject body = state->_legalPayload(recovering ? false : dialog->m_terms,
                                                recovering ? false : dialog->m_privacy);
        body.insert(QStringLiteral("username"), dialog->account());
        if (!recovering)
            body.insert(QStringLiteral("display_name"), dialog->m_displayName->text().trimmed());
        // insert() replaces a value already stored under the same key, so the identity entries win
        // over anything of that name in the legal payload.
        const QJsonObject identity = dialog->identityEntries();
        for (auto it = identity.begin(); it != identity.end(); ++it)
            body.insert(it.key(), it.value());
        body.insert(QStringLiteral("verification_code"), dialog->m_code->text().trimmed());
        if (recovering) {
            // Passwords go out untrimmed, unlike the other typed fields: leading and trailing
            // spaces are part of what accessPasswordProblem() compared and measured.
            body.insert(QStringLiteral("new_password"), dialog->m_password->text());
        } else {
            body.insert(QStringLiteral("password"), dialog->m_password->text());
            // Taken from the privacy status handed to the constructor, which was fetched before
            // the dialog opened.
            body.insert(QStringLiteral("privacy_version"),
                        dialog->m_privacyStatus.value(QStringLiteral("version")));
            // A constant is enough here, because AccountAccessDialog::submit() returns early for a
            // registration unless both boxes are ticked.
            body.insert(QStringLiteral("privacy_accepted"), true);
            body.insert(QStringLiteral("device_name"), QStringLiteral("windows"));
            body.insert(QStringLiteral("account_type"), dialog->m_accountType);
            body.insert(QStringLiteral("remember_me"), true);
        }
        const QString path =
            recovering ? QStringLiteral("/password-reset") : QStringLiteral("/register");
        dialog->setBusy(true);
        std::exception_ptr failure;
        QJsonValue answer;
        try {
            const RequestOptions options = RequestOptions::post(body).unauthenticated();
            answer = co_await state->_request(path, options);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!dialog || !dialog->isVisible())
            co_return;
        // Lifted before the outcome is looked at, so after a failure the form can be corrected and
        // sent again.
        dialog->setBusy(false);
        if (failure) {
            dialog->setStatus(failureText(failure));
            co_return;
        }
        // Must be set before done(), which emits finished() and thereby wakes the coroutine that
        // reads answer(). For a reset the server's body is dropped and a fixed object stands in
        // for it.
        dialog->m_answer =
            recovering ? QJsonObject{{QStringLiteral("reset"), true}} : answer.toObject();
        dialog->done(QDialog::Accepted);
    }
};

AccountAccessDialog::AccountAccessDialog(HomePageState& state, bool recovering, QString accountType,
                                         QJsonObject privacyStatus, QStringList identityKinds,
                                         QWidget* parent)
    : QDialog(parent), m_state(state), m_recovering(recovering),
      m_accountType(std::move(accountType)), m_privacyStatus(std::move(privacyStatus)),
      m_identityKinds(std::move(identityKinds)) {
    setObjectName(QStringLiteral("accountAccessDialog"));
    setModal(true);
    // Chosen before buildForm(), which selects the matching entry of the kind list from it.
    m_identityKind = initialIdentityKind(m_identityKinds);
    auto* layout = new QVBoxLayout(this);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QWidget* form = buildForm();
    form->setFixedWidth(420);
    scroll->setWidget(form);
    // The horizontal scroll bar is off, so the area has to stay wider than the form or its right
    // edge could not be reached: 420 + 24 = 444 pixels at least.
    scroll->setMinimumWidth(420 + 24);
    layout->addWidget(scroll, 1);

    auto* buttons = new QDialogButtonBox(this);
    m_back = buttons->addButton(QStringLiteral("返回登录"), QDialogButtonBox::RejectRole);
    m_back->setObjectName(QStringLiteral("backToLoginButton"));
    m_back->setAccessibleName(m_back->text());
    m_submit = buttons->addButton(QStringLiteral("立即注册"), QDialogButtonBox::AcceptRole);
    m_submit->setObjectName(QStringLiteral("submitAccessButton"));
    m_submit->setProperty("filled", true);
    connect(m_back, &QPushButton::clicked, this, &QDialog::reject);
    // The accept role alone closes nothing, as the box's accepted() signal is not connected. The
    // dialog is accepted only after the server has answered without an error.
    connect(m_submit, &QPushButton::clicked, this, &AccountAccessDialog::submit);
    layout->addWidget(buttons);

    // Four ticks a second keep the label within about a quarter second of the clock, where a
    // one-second timer could skip or hold a number.
    m_ticker.setInterval(std::chrono::milliseconds(250));
    connect(&m_ticker, &QTimer::timeout, this, [this] {
        // The refresh after the stop is still needed: it swaps the last number for the button's
        // normal text and enables it again.
        if (countdown() <= 0)
            m_ticker.stop();
        refresh();
    });
    resize(480, 720);
    // The first refresh has to wait until here, since it also writes to m_back and m_submit, which
    // buildForm() does not create.
    refresh();
}

AccountAccessDialog::~AccountAccessDialog() {
    m_ticker.stop();
}

// Creates the widgets of both modes once. Whatever depends on mode, account type or identity kind
// is left to refresh(), so switching modes hides fields instead of rebuilding them and keeps what
// was typed.
QWidget* AccountAccessDialog::buildForm() {
    auto* form = new QWidget(this);
    auto* column = new QVBoxLayout(form);
    column->setSpacing(10);

    auto* titleRow = new QHBoxLayout;
    m_titleIcon = new QLabel(form);
    m_titleIcon->setFixedSize(28, 28);
    titleRow->addWidget(m_titleIcon);
    m_title = new QLabel(form);
    m_title->setObjectName(QStringLiteral("accessTitle"));
    QFont titleFont = theme::font(theme::TextStyle::TitleLarge);
    titleFont.setPointSizeF(20);
    titleFont.setWeight(QFont::DemiBold);
    m_title->setFont(titleFont);
    titleRow->addWidget(m_title, 1);
    column->addLayout(titleRow);
    m_subtitle = new QLabel(form);
    m_subtitle->setObjectName(QStringLiteral("accessSubtitle"));
    theme::setTextStyle(m_subtitle, theme::TextStyle::BodySmall);
    theme::setRole(m_subtitle, "muted");
    column->addWidget(m_subtitle);

    // Large text turns the two segments into chips that may wrap.
    const bool chips = 14.0 * systemTextScale() > 18.0;
    // A text scale of 1.25 gives 14 × 1.25 = 17.5 and keeps the segments; 1.3 gives 18.2 and turns
    // them into chips. The scale is read once, so an open dialog keeps its form.
    m_typeRow = new QWidget(form);
    auto* typeLayout = new QHBoxLayout(m_typeRow);
    typeLayout->setContentsMargins(0, 0, 0, 0);
    typeLayout->setSpacing(chips ? 8 : 0);
    const auto typeButton = [&](const QString& label, const QString& value, LineIcon icon,
                                const char* position) {
        auto* button = new QPushButton(lineIcon(icon, theme::kText), label, m_typeRow);
        button->setObjectName(value + QStringLiteral("TypeButton"));
        button->setAccessibleName(label);
        button->setCheckable(true);
        button->setProperty(chips ? "moduleChip" : "moduleSegment", true);
        button->setProperty("segmentPosition", position);
        // Qt toggles a checkable button by itself on a click. refresh() then sets both buttons
        // from m_accountType, so clicking the chosen one again leaves it checked.
        connect(button, &QPushButton::clicked, this, [this, value] {
            m_accountType = value;
            refresh();
        });
        typeLayout->addWidget(button, chips ? 0 : 1);
        return button;
    };
    m_customerType = typeButton(QStringLiteral("用户注册"), QStringLiteral("customer"),
                                LineIcon::Person, "first");
    m_providerType = typeButton(QStringLiteral("机构入驻"), QStringLiteral("provider"),
                                LineIcon::Building, "last");
    if (chips)
        typeLayout->addStretch(1);
    column->addWidget(m_typeRow);

    m_kindRow = new QWidget(form);
    auto* kindLayout = new QHBoxLayout(m_kindRow);
    kindLayout->setContentsMargins(0, 0, 0, 0);
    kindLayout->addWidget(new QLabel(QStringLiteral("验证方式"), m_kindRow));
    m_kind = new ChevronComboBox(m_kindRow);
    m_kind->setObjectName(QStringLiteral("identityKindCombo"));
    m_kind->setAccessibleName(QStringLiteral("验证方式"));
    // The raw kind travels as item data, because the labels are not unique: identityKindLabel()
    // gives the same word for each kind other than "email".
    for (const QString& kind : m_identityKinds)
        m_kind->addItem(identityKindLabel(kind), kind);
    // With no kinds offered, indexOf() returns -1 and is raised to 0; the list is empty then and
    // nothing gets selected.
    m_kind->setCurrentIndex(qMax(0, m_identityKinds.indexOf(m_identityKind)));
    // activated() fires for a choice by the user and not for setCurrentIndex(), so the selection
    // above does not run this handler.
    connect(m_kind, &QComboBox::activated, this, [this](int index) {
        m_identityKind = m_kind->itemData(index).toString();
        refresh();
    });
    kindLayout->addWidget(m_kind, 1);
    m_kindRow->setVisible(m_identityKinds.size() > 1);
    column->addWidget(m_kindRow);

    m_account = field(QStringLiteral("登录账号"), QStringLiteral("accessAccountEdit"), form);
    m_account->setToolTip(QStringLiteral("3–64位字母、数字或 _ . -"));
    // Replaces the placeholder only. The accessible name stays the short label set by field().
    m_account->setPlaceholderText(QStringLiteral("登录账号（3–64位字母、数字或 _ . -）"));
    // Counts the typed text before trimming, so surrounding spaces use up part of the 64.
    m_account->setMaxLength(64);
    m_account->addAction(lineIcon(LineIcon::Person, theme::kMutedText), QLineEdit::LeadingPosition);
    column->addWidget(m_account);

    m_displayName = field(QStringLiteral("你的称呼"), QStringLiteral("displayNameEdit"), form);
    m_displayName->setMaxLength(100);
    m_displayName->addAction(lineIcon(LineIcon::Badge, theme::kMutedText),
                             QLineEdit::LeadingPosition);
    column->addWidget(m_displayName);

    m_identity = field(QStringLiteral("邮箱地址"), QStringLiteral("identityEdit"), form);
    m_identity->setMaxLength(254);
    // Has no icon yet; refresh() gives it an envelope or a phone according to the identity kind.
    m_identityIcon = new QAction(m_identity);
    m_identity->addAction(m_identityIcon, QLineEdit::LeadingPosition);
    column->addWidget(m_identity);

    // The ticks are stored in this dialog and reached through the four callbacks. They outlast a
    // switch to recovery and back, since the rows are only hidden meanwhile. The final true
    // selects the registration variant, which can reload the documents.
    m_agreements = new AgreementChoices(
        m_state,
        AgreementChoices::Options{[this] { return m_terms; }, [this] { return m_privacy; },
                                  [this](bool value) { m_terms = value; },
                                  [this](bool value) { m_privacy = value; }, true},
        form);
    column->addWidget(m_agreements);

    auto* codeRow = new QHBoxLayout;
    m_code = field(QStringLiteral("邮箱验证码"), QStringLiteral("codeEdit"), form);
    // Only a hint for on-screen keyboards; it does not keep letters out of the field.
    m_code->setInputMethodHints(Qt::ImhDigitsOnly);
    m_code->setMaxLength(12);
    m_code->addAction(lineIcon(LineIcon::Shield, theme::kMutedText), QLineEdit::LeadingPosition);
    m_codeButton = new QPushButton(form);
    m_codeButton->setObjectName(QStringLiteral("requestCodeButton"));
    m_codeButton->setProperty("outlined", true);
    m_codeButton->setMinimumWidth(110);
    connect(m_codeButton, &QPushButton::clicked, this, &AccountAccessDialog::requestCode);
    codeRow->addWidget(m_code, 1);
    codeRow->addWidget(m_codeButton);
    column->addLayout(codeRow);

    m_password = field(QStringLiteral("设置密码"), QStringLiteral("accessPasswordEdit"), form);
    m_password->addAction(lineIcon(LineIcon::Lock, theme::kMutedText), QLineEdit::LeadingPosition);
    m_visibility = new QAction(m_password);
    m_visibility->setObjectName(QStringLiteral("accessPasswordVisibility"));
    m_password->addAction(m_visibility, QLineEdit::TrailingPosition);
    connect(m_visibility, &QAction::triggered, this, [this] {
        m_showPassword = !m_showPassword;
        refresh();
    });
    column->addWidget(m_password);
    m_confirmation = field(QStringLiteral("确认密码"), QStringLiteral("accessConfirmEdit"), form);
    m_confirmation->setPlaceholderText(QStringLiteral("确认密码（再输入一次密码）"));
    m_confirmation->addAction(lineIcon(LineIcon::Lock, theme::kMutedText),
                              QLineEdit::LeadingPosition);
    column->addWidget(m_confirmation);

    m_providerNote =
        new QLabel(QStringLiteral("注册后请提交机构资料，审核通过后才会公开展示服务。"), form);
    m_providerNote->setObjectName(QStringLiteral("providerNote"));
    m_providerNote->setWordWrap(true);
    column->addWidget(m_providerNote);

    m_statusLine = new QLabel(form);
    m_statusLine->setObjectName(QStringLiteral("accessStatus"));
    // Failure texts are shown literally. Left to its automatic detection, the label could take a
    // message containing tags for rich text.
    m_statusLine->setTextFormat(Qt::PlainText);
    m_statusLine->setWordWrap(true);
    QFont statusFont = theme::font(theme::TextStyle::BodySmall);
    statusFont.setPointSizeF(12);
    m_statusLine->setFont(statusFont);
    column->addWidget(m_statusLine);

    m_switchMode = new QPushButton(form);
    m_switchMode->setObjectName(QStringLiteral("switchAccessModeButton"));
    m_switchMode->setProperty("flat", true);
    // Clears only the status. The typed text, the ticks and a running countdown carry over, so
    // after a code request in one mode the other mode waits out the same 60 seconds.
    connect(m_switchMode, &QPushButton::clicked, this, [this] {
        m_recovering = !m_recovering;
        m_status.clear();
        refresh();
    });
    column->addWidget(m_switchMode, 0, Qt::AlignLeft);
    column->addStretch(1);
    return form;
}

QString AccountAccessDialog::account() const {
    return m_account->text().trimmed();
}

int AccountAccessDialog::countdown() const {
    // Zero marks that no code has been sent yet from this dialog.
    if (m_countdownEndsAt == 0)
        return 0;
    // With 59,000,001 microseconds left the result is 60, with 59,000,000 it is 59, and with 1 it
    // is still 1. Zero therefore appears only once the wait is truly over.
    const qint64 left = m_countdownEndsAt - Platform::instance().time().nowMicros();
    // Whole seconds still to wait, rounded up, so a fresh countdown shows 60.
    return left <= 0 ? 0 : static_cast<int>((left + 999'999) / 1'000'000);
}

// Both requests take their identity from here, so the code is checked against the same kind and
// trimmed address it was asked for, provided the fields were not edited in between.
QJsonObject AccountAccessDialog::identityEntries() const {
    return QJsonObject{{QStringLiteral("identity_kind"), m_identityKind},
                       {QStringLiteral("identity"), m_identity->text().trimmed()}};
}

void AccountAccessDialog::setStatus(const QString& status) {
    m_status = status;
    refresh();
}

void AccountAccessDialog::setBusy(bool busy) {
    m_busy = busy;
    refresh();
}

void AccountAccessDialog::startCountdown() {
    // Stored as an end time in microseconds: started at 5,000,000, the wait ends at 65,000,000.
    // The product is computed in 64 bits.
    m_countdownEndsAt =
        Platform::instance().time().nowMicros() + qint64(kCodeWaitSeconds) * 1'000'000;
    m_ticker.start();
    refresh();
}

// Repeats the conditions that disable the button, because the method is public and can be called
// without a click.
void AccountAccessDialog::requestCode() {
    if (m_busy || countdown() > 0)
        return;
    if (!isValidAccountName(m_account->text())) {
        setStatus(QStringLiteral("请先填写符合要求的账号名"));
        return;
    }
    // Registration needs both consents before even a code is requested; recovery skips this check.
    if (!m_recovering && (!m_terms || !m_privacy)) {
        setStatus(QStringLiteral("请先阅读并接受隐私告知"));
        return;
    }
    // The task starts at once and runs on although its handle is dropped. It sets the busy flag
    // before its first await, so a second call right after this one returns early.
    AccountAccessRequests::requestCode(QPointer<AccountAccessDialog>(this));
}

void AccountAccessDialog::submit() {
    if (m_busy)
        return;
    // Checked locally first, so a mismatch or a wrong length costs no request.
    const QString problem = accessPasswordProblem(m_password->text(), m_confirmation->text());
    if (!problem.isEmpty()) {
        setStatus(problem);
        return;
    }
    if (!m_recovering && (!m_terms || !m_privacy)) {
        setStatus(QStringLiteral("请接受隐私告知"));
        return;
    }
    AccountAccessRequests::submit(QPointer<AccountAccessDialog>(this));
}

// Can be called at any time after construction and as often as needed: it only reads members and
// sets widget properties, and none of these setters trigger the clicked() handlers. The text
// fields stay editable while busy, as the request body has already been built.
void AccountAccessDialog::refresh() {
    const bool email = m_identityKind == QLatin1String("email");
    const bool provider = m_accountType == QLatin1String("provider");
    const QString title = m_recovering ? QStringLiteral("找回密码") : QStringLiteral("加入Yorvane");
    setWindowTitle(title);
    m_title->setText(title);
    m_titleIcon->setPixmap(
        lineIcon(m_recovering ? LineIcon::LockReset : LineIcon::PersonAdd, theme::kPrimary)
            .pixmap(26, 26));
    m_subtitle->setText(m_recovering
                            ? (email ? QStringLiteral("通过绑定邮箱验证，设置新的登录密码")
                                     : QStringLiteral("通过绑定手机号验证，设置新的登录密码"))
                            : QStringLiteral("查政策、找机构，轻松办理企业服务"));
    m_typeRow->setVisible(!m_recovering);
    for (QPushButton* button : {m_customerType, m_providerType}) {
        // Checks exactly one of the two. For a provider the comparison is true for m_providerType
        // only; for any other account type it is true for m_customerType only.
        button->setChecked((button == m_providerType) == provider);
        button->setEnabled(!m_busy);
    }
    m_displayName->setVisible(!m_recovering);
    const QString nameLabel = provider ? QStringLiteral("联系人姓名") : QStringLiteral("你的称呼");
    m_displayName->setPlaceholderText(nameLabel);
    m_displayName->setAccessibleName(nameLabel);
    const QString identityLabel = email ? QStringLiteral("邮箱地址") : QStringLiteral("手机号");
    m_identity->setPlaceholderText(identityLabel);
    m_identityIcon->setIcon(
        lineIcon(email ? LineIcon::Envelope : LineIcon::Phone, theme::kMutedText));
    m_identity->setAccessibleName(identityLabel);
    m_identity->setInputMethodHints(email ? Qt::ImhEmailCharactersOnly
                                          : Qt::ImhDialableCharactersOnly);
    const QString codeLabel = email ? QStringLiteral("邮箱验证码") : QStringLiteral("手机验证码");
    m_code->setPlaceholderText(codeLabel);
    m_code->setAccessibleName(codeLabel);
    m_agreements->setVisible(!m_recovering);
    m_agreements->refresh();

    const int left = countdown();
    m_codeButton->setText(left > 0 ? QStringLiteral("%1s").arg(left)
                                   : QStringLiteral("获取验证码"));
    m_codeButton->setAccessibleName(m_codeButton->text());
    // Both conditions count: a running request blocks the button, and so does the wait after a
    // successful one.
    m_codeButton->setEnabled(!m_busy && left == 0);

    const QString passwordLabel =
        m_recovering ? QStringLiteral("新密码") : QStringLiteral("设置密码");
    m_password->setPlaceholderText(passwordLabel + QStringLiteral("（至少12个字符）"));
    m_password->setAccessibleName(passwordLabel);
    m_confirmation->setAccessibleName(QStringLiteral("确认密码"));
    // One switch governs both password fields, so they can be compared by eye.
    const QLineEdit::EchoMode echo = m_showPassword ? QLineEdit::Normal : QLineEdit::Password;
    m_password->setEchoMode(echo);
    m_confirmation->setEchoMode(echo);
    const QString tip = m_showPassword ? QStringLiteral("隐藏密码") : QStringLiteral("显示密码");
    m_visibility->setIcon(
        lineIcon(m_showPassword ? LineIcon::EyeOff : LineIcon::Eye, theme::kMutedText));
    m_visibility->setToolTip(tip);
    m_visibility->setText(tip);
    // The line edit shows the action through a tool button of its own, which has no visible text.
    // The cast picks that button out of the associated objects, and it gets the spoken name.
    for (QObject* associated : m_visibility->associatedObjects()) {
        if (auto* button = qobject_cast<QToolButton*>(associated))
            button->setAccessibleName(tip);
    }

    m_providerNote->setVisible(!m_recovering && provider);
    m_statusLine->setVisible(!m_status.isEmpty());
    m_statusLine->setText(m_status);
    theme::setRole(m_statusLine,
                   m_status == kCodeSentForRegistration || m_status == kCodeSentForRecovery
                       ? "success"
                       : "error");

    m_switchMode->setText(m_recovering ? QStringLiteral("返回注册")
                                       : QStringLiteral("已有账号？找回密码"));
    m_switchMode->setAccessibleName(m_switchMode->text());
    m_switchMode->setEnabled(!m_busy);
    // Escape or the window's close button can still close a busy dialog; the coroutines handle
    // that by testing isVisible().
    m_back->setEnabled(!m_busy);
    // Busy wins over the mode, and recovery wins over the account type, so a provider choice left
    // from registration does not show in recovery.
    m_submit->setText(m_busy         ? QStringLiteral("请稍候…")
                      : m_recovering ? QStringLiteral("重置密码")
                      : provider     ? QStringLiteral("注册并入驻")
                                     : QStringLiteral("立即注册"));
    m_submit->setAccessibleName(m_submit->text());
    m_submit->setEnabled(!m_busy);
}

} // namespace yvn
