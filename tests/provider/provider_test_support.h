#pragma once

#include "gui_driver.h"
#include "state/home_page_state.h"
#include "state_fixture.h"
#include "task_run.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QJsonArray>
#include <QTest>
#include <memory>
#include <qcoro/qcorotask.h>

namespace yvn::test {

inline QJsonObject ownerRecord() {
    return QJsonObject{{"id", 5},
                       {"role", "provider"},
                       {"username", "vendor"},
                       {"display_name", QStringLiteral("云帆")}};
}

// A state signed in as `user` against the scripted backend, which serves empty lists for
// the hall and the given institution profile and services.
struct WorkbenchFixture : StateFixture {
    explicit WorkbenchFixture(QJsonObject user = ownerRecord()) {
        backend.on("GET", "/api/services", Reply::json(QJsonArray{}));
        backend.on("GET", "/api/content", Reply::json(QJsonArray{}));
        backend.on("GET", "/api/provider/services", Reply::json(QJsonArray{}));
        backend.on("GET", "/api/provider/profile", Reply::json(QJsonObject{}));
        if (startState()) {
            state->_token = QStringLiteral("token-1");
            state->_user = user;
        }
    }
};

// The named child of the given type, or null (also when there is no parent).
template <typename T> T* child(QWidget* parent, const char* name) {
    return parent ? parent->findChild<T*>(QString::fromLatin1(name)) : nullptr;
}

// The JSON bodies posted to `path`.
inline QList<QJsonObject> posted(const TestBackend& backend, const QString& path) {
    QList<QJsonObject> bodies;
    for (const RecordedRequest& request : backend.requestsTo(path)) {
        if (request.method == "POST")
            bodies.append(request.json());
    }
    return bodies;
}

} // namespace yvn::test
