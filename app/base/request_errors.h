#pragma once

#include "app_export.h"

#include <QByteArray>
#include <QString>
#include <exception>

namespace yvn {

// Base of every failure the application raises; carries the Chinese text for the user.
class YVN_APP_EXPORT AppError : public std::exception {
public:
    explicit AppError(QString message);
    const QString& message() const { return m_message; }
    // The failure's text form, before the "Exception: " prefix is dropped for display.
    virtual QString textForm() const { return m_message; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// A failure that is nothing but its message.
class YVN_APP_EXPORT PlainError : public AppError {
public:
    using AppError::AppError;
};

// The backend answered with a status outside 200..299.
class YVN_APP_EXPORT SessionHttpException : public AppError {
public:
    SessionHttpException(int status, QString message);
    int status() const { return m_status; }
    QString textForm() const override;

private:
    int m_status;
};

// The server could not be reached or did not answer in time: worth trying again later,
// unlike an answer that refused.
class YVN_APP_EXPORT NetworkFailure : public PlainError {
public:
    using PlainError::PlainError;
};

// The answer belongs to an older session, token or API base; it is never shown.
class YVN_APP_EXPORT SupersededRequest : public AppError {
public:
    SupersededRequest();
};

// The backend runs a data schema this client cannot work with.
class YVN_APP_EXPORT BackendCompatibilityError : public AppError {
public:
    using AppError::AppError;
};

// The answer was not valid UTF-8 or not JSON.
class YVN_APP_EXPORT FormatError : public AppError {
public:
    using AppError::AppError;
};

// The text a user sees for any failure: its text form without a leading "Exception: ".
YVN_APP_EXPORT QString errorText(const std::exception_ptr& error);
YVN_APP_EXPORT bool isSuperseded(const std::exception_ptr& error);
YVN_APP_EXPORT bool isNetworkFailure(const std::exception_ptr& error);
// The status of a SessionHttpException, or 0 for any other failure.
YVN_APP_EXPORT int httpStatusOf(const std::exception_ptr& error);

} // namespace yvn
