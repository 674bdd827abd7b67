/*
 * Builds the application's exceptions and sorts a stored exception by type. The query functions
 * rethrow the pointer and let the catch clauses pick the answer, so they need a pointer that holds
 * an exception.
 */
#include "base/request_errors.h"

namespace yvn {

// The text is encoded once and kept, so the pointer what() returns lives as long as the object. It
// is read from the member because the parameter has been moved from by then.
AppError::AppError(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}

SessionHttpException::SessionHttpException(int status, QString message)
    : AppError(std::move(message)), m_status(status) {}

QString SessionHttpException::textForm() const {
    return QStringLiteral("Exception: ") + message();
}

SupersededRequest::SupersededRequest() : AppError(QStringLiteral("SupersededRequest")) {}

QString errorText(const std::exception_ptr& error) {
    QString text;
    try {
        std::rethrow_exception(error);
    } catch (const AppError& e) {
        // AppError derives from std::exception, so its clause has to stand first for textForm() to
        // be used.
        text = e.textForm();
    } catch (const std::exception& e) {
        text = QString::fromUtf8(e.what());
    } catch (...) {
        text = QStringLiteral("发生未知错误，请稍后重试。");
    }
    // Only a leading prefix goes: a server's own text may well contain the word.
    if (text.startsWith(QLatin1String("Exception: ")))
        text.remove(0, 11);
    return text;
}

bool isNetworkFailure(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const NetworkFailure&) {
        return true;
    } catch (...) {
        return false;
    }
}

bool isSuperseded(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const SupersededRequest&) {
        return true;
    } catch (...) {
        return false;
    }
}

int httpStatusOf(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const SessionHttpException& e) {
        return e.status();
    } catch (...) {
        return 0;
    }
}

} // namespace yvn
