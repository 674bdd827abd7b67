#pragma once

#include "app_export.h"

#include <QDialog>
#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QTimer;
class QPushButton;

namespace yvn {

class TextController;

// "选择城市": locate once, type a city or pick a quick choice. Closes with the chosen city
// (accepted) or without one.
class YVN_APP_EXPORT CityPickerDialog : public QDialog {
    Q_OBJECT
public:
    CityPickerDialog(TextController* name, std::optional<QString> status, bool locating,
                     std::function<void()> onLocate, QWidget* parent = nullptr);

    std::optional<QString> chosenCity() const { return m_chosen; }
    std::optional<QString> status() const { return m_status; }
    void setStatus(std::optional<QString> status);
    void setLocating(bool locating);
    bool spinnerTurning() const;
    // Puts a located city into the name field.
    void setCityText(const QString& city);

private:
    void choose(const QString& city);
    void confirmTyped();

    TextController* m_name;
    QPushButton* m_locate;
    // Turns the spinner drawn in place of the locate icon while a lookup runs.
    QTimer* m_spin;
    int m_spinAngle = 0;
    QLabel* m_statusLabel;
    QLineEdit* m_field;
    std::optional<QString> m_status;
    std::optional<QString> m_chosen;
};

} // namespace yvn
