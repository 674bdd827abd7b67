#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

namespace yvn::dev {

struct LegalDocument {
    QString id; // "account", "service", "privacy", "authentication"
    QString title;
    QString body;
    QString status; // "draft": a review version not yet in force
    QString version;
    QString sha256; // of the UTF-8 body; the client echoes it as proof of what was shown
};

// The agreements, in the order the client lists them.
const QList<LegalDocument>& legalDocuments();
// While the texts are review drafts the client shows its "内测审阅稿" note.
bool legalDocumentsInTesting();

QString privacyNoticeTitle();
QString privacyNoticeText();

// Checks the consent entries of a login or registration body ("terms_accepted",
// "privacy_read", "document_digests"): both boxes ticked, and the digest of each document the
// user must have seen equal to the current one. Throws the refusal otherwise.
void requireConsent(const QJsonObject& body);
// The same check for a form that shows other documents: `required` lists the ids whose
// current digest must be sent.
void requireConsent(const QJsonObject& body, const QStringList& required);

} // namespace yvn::dev
