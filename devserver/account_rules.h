#pragma once

#include <QString>

namespace yvn::dev {

// The account rules, enforced on the server as well as in the client.
bool isValidAccountName(const QString& username); // ^[A-Za-z0-9_.-]{3,64}$
bool isValidEmail(const QString& email);
// 12 to 256 characters, counted as the client counts them (UTF-16 code units).
bool isValidPasswordLength(const QString& password);

// Throws the fitting refusal when a new password breaks a rule.
void requireAcceptablePassword(const QString& password, const QString& username);

} // namespace yvn::dev
