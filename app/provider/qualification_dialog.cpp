/*
 * Collects an institution's qualification details and leaves every request to its owner. Typed
 * text goes through the caller's controllers, while clicks call the functions in Actions. The
 * owner reads agreed() and documentCount(), and reports back with setError() and addDocument().
 * The busy state of the base class makes the upload and submit handlers ignore further clicks
 * while a request runs.
 */
#include "provider/qualification_dialog.h"

#include "provider/provider_form.h"
#include "ui/line_icon.h"
#include "ui/small_widgets.h"
#include "ui/theme.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace yvn {

QualificationDialog::QualificationDialog(TextController* organization, TextController* expiresAt,
                                         TextController* summary,
                                         const QList<QJsonObject>& documents, Actions actions,
                                         QWidget* parent)
    : BusyDialog(parent) {
    setObjectName(QStringLiteral("qualificationDialog"));
    setWindowTitle(QStringLiteral("机构入驻资料"));
    auto* content = new QWidget;
    content->setFixedWidth(520);
    auto* column = new QVBoxLayout(content);
    column->setSpacing(8);
    formLine(column, content, QStringLiteral("机构名称"), 200, organization,
             "qualificationNameField");
    formLine(column, content, QStringLiteral("资质有效至 YYYY-MM-DD（无到期日可留空）"), 0,
             expiresAt, "qualificationExpiresField");
    formText(column, content, QStringLiteral("机构介绍及资质说明"), 4, 2000, summary,
             "qualificationSummaryField");

    // The visible text stops before the name of the terms because the link button beside it shows
    // that. The accessible name carries the full sentence, since a screen reader meets the box on
    // its own.
    m_agree = new QCheckBox(QStringLiteral("我已阅读并同意"), content);
    m_agree->setObjectName(QStringLiteral("qualificationTermsBox"));
    m_agree->setAccessibleName(QStringLiteral("我已阅读并同意《账号认证服务条款》"));
    auto* terms =
        dialogButton(QStringLiteral("《账号认证服务条款》"), content, "qualificationTermsLink");
    // An empty function is allowed and makes the click do nothing. There is no busy check here, as
    // reading the terms does not start an upload or a submission.
    connect(terms, &QPushButton::clicked, this, [read = actions.readTerms] {
        if (read)
            read();
    });
    auto* agreement = new QHBoxLayout;
    agreement->setSpacing(0);
    agreement->addWidget(m_agree);
    agreement->addWidget(terms);
    agreement->addStretch(1);
    column->addLayout(agreement);
    column->addWidget(
        mutedNote(QStringLiteral("可上传营业执照及相关资质，资料仅本人和审核人员可查看。"), content,
                  "qualificationNote"));

    // Must be in place before the loop below, because addDocument() appends to this layout.
    m_documents = new QVBoxLayout;
    m_documents->setSpacing(4);
    column->addLayout(m_documents);
    for (const QJsonObject& document : documents)
        addDocument(document);

    m_upload = new QPushButton(lineIcon(LineIcon::PaperClip, theme::kText),
                               QStringLiteral("上传入驻资料"), content);
    m_upload->setObjectName(QStringLiteral("qualificationUploadButton"));
    m_upload->setAccessibleName(m_upload->text());
    // Push buttons in a dialog are auto-default, so without this Enter in a field could open the
    // upload.
    m_upload->setAutoDefault(false);
    m_upload->setVisible(bool(actions.upload));
    connect(m_upload, &QPushButton::clicked, this, [this, upload = actions.upload] {
        if (!isBusy() && upload)
            upload();
    });
    column->addWidget(m_upload, 0, Qt::AlignLeft);

    m_error = new QLabel(content);
    m_error->setObjectName(QStringLiteral("qualificationError"));
    // Error text may contain angle brackets; plain text shows them literally instead of as markup.
    m_error->setTextFormat(Qt::PlainText);
    m_error->setWordWrap(true);
    theme::setRole(m_error, "error");
    m_error->hide();
    column->addWidget(m_error);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(content);
    // 24 pixels wider than the content's fixed 520, so the form is not cut off sideways at the
    // smallest size.
    scroll->setMinimumWidth(544);
    scroll->setMinimumHeight(420);

    auto* cancel = dialogButton(QStringLiteral("取消"), this, "qualificationCancelButton");
    auto* submitButton =
        dialogButton(QStringLiteral("提交审核"), this, "qualificationSubmitButton", true);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Neither the agreement nor the fields are checked here, and the dialog stays open; both are
    // up to the submit function, which can read agreed().
    connect(submitButton, &QPushButton::clicked, this, [this, submit = actions.submit] {
        if (!isBusy() && submit)
            submit();
    });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addWidget(submitButton);
    auto* layout = new QVBoxLayout(this);
    // The buttons stay outside the scroll area, so they remain visible however many documents are
    // listed.
    layout->addWidget(scroll, 1);
    layout->addLayout(buttons);
}

// Reads the box directly, so the answer is current at the moment of the call.
bool QualificationDialog::agreed() const {
    return m_agree->isChecked();
}

// Changes only the caption of the upload button; the click handlers ask isBusy() themselves.
void QualificationDialog::showBusy(bool busy) {
    m_upload->setText(busy ? QStringLiteral("正在上传…") : QStringLiteral("上传入驻资料"));
}

// Empty text clears the line and hides it, so it takes up no space.
void QualificationDialog::setError(const QString& text) {
    m_error->setText(text);
    m_error->setVisible(!text.isEmpty());
}

// Appends one row, both for the documents given at construction and for later uploads. Duplicates
// are not merged: the same document passed twice gives two rows and a count of 2.
void QualificationDialog::addDocument(const QJsonObject& document) {
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("qualificationDocument"));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    auto* icon = new QLabel(row);
    icon->setPixmap(lineIcon(LineIcon::Document, theme::kPrimary).pixmap(20, 20));
    auto* name = new QLabel(row);
    name->setObjectName(QStringLiteral("qualificationDocumentName"));
    name->setTextFormat(Qt::PlainText);
    // A missing or non-text filename leaves the label empty, but the document still counts.
    name->setText(document.value(QStringLiteral("filename")).toString());
    line->addWidget(icon);
    line->addWidget(name, 1);
    m_documents->addWidget(row);
    ++m_documentCount;
}

} // namespace yvn
