#pragma once

#include "app_export.h"

#include <QObject>

namespace yvn {

// An integer that open sheets watch to rebuild themselves.
class YVN_APP_EXPORT ObservableInt : public QObject {
    Q_OBJECT
public:
    explicit ObservableInt(int value = 0, QObject* parent = nullptr)
        : QObject(parent), m_value(value) {}
    int value() const { return m_value; }
    void setValue(int value) {
        m_value = value;
        emit valueChanged(value);
    }
    void increment() { setValue(m_value + 1); }

signals:
    void valueChanged(int value);

private:
    int m_value;
};

} // namespace yvn
