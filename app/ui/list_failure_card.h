#pragma once

#include "app_export.h"

#include <QFrame>
#include <functional>
#include <optional>

class QBoxLayout;
class QLabel;
class QPushButton;

namespace yvn {

// The inline failure card of a list: the message with "重试" and, while older results are
// still shown below it, a grey line saying so. Lists keep one card and update it in place.
class YVN_APP_EXPORT ListFailureCard : public QFrame {
    Q_OBJECT
public:
    ListFailureCard(const QString& message, std::function<void()> retry, bool stale,
                    bool policy = false, QWidget* parent = nullptr);

    void setMessage(const QString& message);
    void setStale(bool stale);
    // Both at once, for a list whose load failed again.
    void setFailure(const QString& message, bool stale) {
        setMessage(message);
        setStale(stale);
    }
    void setRetry(std::function<void()> retry) { m_retry = std::move(retry); }

    QString message() const;
    bool isStale() const { return m_stale; }
    bool isPolicy() const { return m_policy; }

    static QString staleText();

private:
    QLabel* m_message;
    QPushButton* m_retryButton;
    QLabel* m_staleLine;
    std::function<void()> m_retry;
    bool m_stale = false;
    bool m_policy = false;
};

// Keeps a list's failure card in step with its error: made on first need right after
// `anchor` in `column`, updated in place while `error` is set, hidden once it clears.
YVN_APP_EXPORT void syncListFailure(ListFailureCard*& card, QBoxLayout* column, QWidget* anchor,
                                    const std::optional<QString>& error, bool stale,
                                    std::function<void()> retry, bool policy = false);

} // namespace yvn
