#pragma once

#include <QJsonObject>
#include <QObject>

#include <exception>

namespace yvn {

// One download of an attachment's content, shared by everyone who asks for the same id while
// it stays in the cache. `settled` fires once, when the content or the failure is known.
struct PendingAttachmentDownload : public QObject {
    Q_OBJECT

public:
    // Insertion order in the cache: the oldest entry leaves first, whatever was used last.
    quint64 order = 0;
    bool done = false;
    QJsonObject content;
    std::exception_ptr error;

    void succeed(QJsonObject answer) {
        content = std::move(answer);
        done = true;
        emit settled();
    }
    void fail(std::exception_ptr failure) {
        error = std::move(failure);
        done = true;
        emit settled();
    }

signals:
    void settled();
};

} // namespace yvn
