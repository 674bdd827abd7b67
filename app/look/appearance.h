#pragma once

#include "app_export.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace yvn {

class AppearanceSaveStep;

// One of the page background tints the user can choose.
struct BackgroundChoice {
    QString key;
    QString label;
    QColor color;
};

// The tints in the order of their chips.
YVN_APP_EXPORT const QList<BackgroundChoice>& backgroundChoices();
YVN_APP_EXPORT bool isBackgroundKey(const QString& key);
inline constexpr char kBackgroundPreferenceKey[] = "yvn_background";

// The process-wide background appearance. Its value is the key of the current tint;
// `changed` tells the listeners (the root view, the settings cards) once per change.
class YVN_APP_EXPORT AppearanceController : public QObject {
    Q_OBJECT
public:
    explicit AppearanceController(QObject* parent = nullptr);
    ~AppearanceController() override;

    // Reads the stored key; by default the preferences entry "yvn_background".
    std::function<QCoro::Task<std::optional<QString>>()> loadStored;
    // Writes the key; by default to the preferences entry "yvn_background".
    std::function<QCoro::Task<>(QString)> storeChoice;

    QString value() const { return m_value; }
    bool hasChoice() const { return m_hasChoice; }
    // The background now in force.
    QColor color() const;

    // Reads the stored choice; never fails.
    QCoro::Task<> restore();
    // Applies a tint at once and stores it after every earlier save; the result finishes
    // when this save has run. An unknown key changes and stores nothing.
    QCoro::Task<> select(QString key);
    // Finishes when the last save in the chain has run.
    QCoro::Task<> pendingSave() const;

signals:
    void changed();

private:
    QString m_value = QStringLiteral("gray");
    bool m_hasChoice = false;
    std::shared_ptr<AppearanceSaveStep> m_pendingSave;
};

// The single appearance object of the process, created on first use.
YVN_APP_EXPORT AppearanceController& appAppearance();

} // namespace yvn
