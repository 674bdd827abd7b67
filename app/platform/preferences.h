#pragma once

#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

namespace yvn {

// Key-value store of text settings ("yvn_" keys). Every operation may fail by throwing.
class Preferences {
public:
    virtual ~Preferences() = default;
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    virtual QCoro::Task<> write(QString key, QString value) = 0;
    virtual QCoro::Task<> remove(QString key) = 0;
};

} // namespace yvn
