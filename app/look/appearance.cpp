/*
 * Holds the chosen background tint, tells listeners when it changes and writes choices one after
 * another. select changes the state and emits at once, then appends a save to a chain in which
 * each step finishes after its write and releases the next. m_pendingSave is the end of that
 * chain. restore goes the other way, from the stored key to the state.
 */
#include "look/appearance.h"

#include "platform/platform.h"
#include "ui/theme.h"

#include <QPointer>
#include <qcoro/qcorosignal.h>

namespace yvn {

const QList<BackgroundChoice>& backgroundChoices() {
    static const QList<BackgroundChoice> choices{
        {QStringLiteral("gray"), QStringLiteral("浅灰"), theme::kBackgroundGray},
        {QStringLiteral("blue"), QStringLiteral("浅蓝"), theme::kBackgroundBlue},
        {QStringLiteral("cream"), QStringLiteral("米白"), theme::kBackgroundCream},
        {QStringLiteral("green"), QStringLiteral("浅绿"), theme::kBackgroundGreen},
        {QStringLiteral("pink"), QStringLiteral("浅粉"), theme::kBackgroundPink},
    };
    return choices;
}

bool isBackgroundKey(const QString& key) {
    for (const BackgroundChoice& choice : backgroundChoices()) {
        if (choice.key == key)
            return true;
    }
    return false;
}

// One save in the chain; the next save waits for `finished`.
class AppearanceSaveStep : public QObject {
    Q_OBJECT
public:
    // Needed besides the signal: a waiter that arrives after the emit would otherwise wait
    // forever. It is set before the emit, so woken code already finds it true.
    bool done = false;
    void finish() {
        done = true;
        emit finished();
    }
signals:
    void finished();
};

namespace {

// A null step counts as finished. The shared_ptr parameter lives in the coroutine frame and keeps
// the sender alive during the wait.
QCoro::Task<> waitFor(std::shared_ptr<AppearanceSaveStep> step) {
    if (step && !step->done)
        co_await qCoro(step.get(), &AppearanceSaveStep::finished);
}

// The step finishes even when the write throws, or every later save would hang. Choosing "blue"
// and then "pink" quickly writes pink only after blue has ended.
QCoro::Task<> runSave(std::shared_ptr<AppearanceSaveStep> previous,
                      std::shared_ptr<AppearanceSaveStep> step,
                      std::function<QCoro::Task<>(QString)> store, QString key) {
    co_await waitFor(previous);
    try {
        if (store)
            co_await store(key);
    } catch (...) {
        // A failed write keeps the choice for this run only.
    }
    step->finish();
}

} // namespace

AppearanceController::AppearanceController(QObject* parent)
    : QObject(parent), m_pendingSave(std::make_shared<AppearanceSaveStep>()) {
    // The chain begins with a finished step, so the first save does not wait.
    m_pendingSave->done = true;
    loadStored = []() -> QCoro::Task<std::optional<QString>> {
        co_return co_await Platform::instance().prefs().read(
            QString::fromLatin1(kBackgroundPreferenceKey));
    };
    storeChoice = [](QString key) -> QCoro::Task<> {
        co_await Platform::instance().prefs().write(QString::fromLatin1(kBackgroundPreferenceKey),
                                                    key);
    };
}

AppearanceController::~AppearanceController() = default;

QColor AppearanceController::color() const {
    // Without a choice the value is "gray" too, yet the default tint applies, not the gray of the
    // list.
    if (!m_hasChoice)
        return theme::kDefaultBackground;
    for (const BackgroundChoice& choice : backgroundChoices()) {
        if (choice.key == m_value)
            return choice.color;
    }
    return theme::kDefaultBackground;
}

QCoro::Task<> AppearanceController::restore() {
    QPointer<AppearanceController> alive(this);
    std::optional<QString> stored;
    bool readFailed = false;
    try {
        if (loadStored)
            stored = co_await loadStored();
    } catch (...) {
        readFailed = true;
    }
    // The controller may be deleted during the read; no member may be touched then.
    if (!alive)
        co_return;
    const QString before = m_value;
    const bool hadChoice = m_hasChoice;
    if (readFailed) {
        m_value = QStringLiteral("gray");
    } else {
        const bool known = stored && isBackgroundKey(*stored);
        m_hasChoice = known;
        m_value = known ? *stored : QStringLiteral("gray");
    }
    // A stored "gray" can leave m_value as it was but set m_hasChoice, which changes what color()
    // looks up, so both are compared.
    if (m_value != before || m_hasChoice != hadChoice)
        emit changed();
}

QCoro::Task<> AppearanceController::select(QString key) {
    if (!isBackgroundKey(key))
        return waitFor(nullptr);
    m_hasChoice = true;
    m_value = key;
    // Exactly one notification, also when the key was already current: the first choice
    // of the current key still switches from the default tint.
    emit changed();

    // The old end is taken before the new step replaces it; in the reverse order the save would
    // wait for itself.
    auto previous = m_pendingSave;
    auto step = std::make_shared<AppearanceSaveStep>();
    m_pendingSave = step;
    runSave(previous, step, storeChoice, key);
    return waitFor(step);
}

QCoro::Task<> AppearanceController::pendingSave() const {
    return waitFor(m_pendingSave);
}

AppearanceController& appAppearance() {
    // Lives for the whole process; deliberately never destroyed so late saves stay valid.
    static auto* instance = new AppearanceController;
    return *instance;
}

} // namespace yvn

#include "appearance.moc"
