#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace yvn::test {

// One way a secret can end up in a file: its bytes in some encoding, named for the report.
struct SecretForm {
    QString name;
    QByteArray bytes;
};

// The forms a text secret takes when a program writes it: UTF-8 and UTF-16 as they are, in a
// URL (percent-encoded in either case of hex digit), inside JSON with \u escapes, and base64
// or base64url at each of the three places it can start within a longer encoded run (as in
// "Basic " + base64(user ":" password)), plus hex of its UTF-8. `label` names the secret in
// the report.
QList<SecretForm> textSecretForms(const QString& label, const QString& secret);

// A bearer token: its text forms, the bytes it stands for when it is base64url, and every
// run of `pieceLength` characters of it, so that a token cut short in a log line is found too.
QList<SecretForm> tokenForms(const QString& label, const QString& token, int pieceLength = 16);

struct SecretHit {
    QString file;
    QString form;
    qsizetype count = 0;
};

// The forms found in `content`, reported under `name`.
QList<SecretHit> findSecretsIn(const QString& name, const QByteArray& content,
                               const QList<SecretForm>& forms);

// Every regular file under the given files and folders (recursively, hidden ones included,
// symbolic links not followed), searched for every form.
QList<SecretHit> findSecrets(const QStringList& places, const QList<SecretForm>& forms);

// The regular files that findSecrets reads for these places.
QStringList filesUnder(const QStringList& places);

QString describeHits(const QList<SecretHit>& hits);

} // namespace yvn::test
