#pragma once

#include "gui_driver.h"
#include "shell/home_page_state.h"
#include "state_fixture.h"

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

struct Run {
    bool done = false;
    std::exception_ptr error;
};

inline QCoro::Task<> runInto(QCoro::Task<> task, std::shared_ptr<Run> run) {
    try {
        co_await std::move(task);
    } catch (...) {
        run->error = std::current_exception();
    }
    run->done = true;
}

// Starts a task and tells when it has ended (its failure is kept, not thrown).
inline std::shared_ptr<Run> start(QCoro::Task<> task) {
    auto run = std::make_shared<Run>();
    runInto(std::move(task), run);
    return run;
}

// Chinese text arrives as an input method's commit, the way a user's IME delivers it.
inline void typeText(QWidget* field, const QString& text) {
    field->setFocus();
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QApplication::sendEvent(field, &commit);
}

template <typename T> T* openDialog() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* found = qobject_cast<T*>(widget); found && found->isVisible())
            return found;
    }
    return nullptr;
}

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
