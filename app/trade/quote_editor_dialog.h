#pragma once

#include "app_export.h"

#include <QDialog>
#include <QJsonObject>
#include <QList>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace yvn {

class TextController;

// "提交服务报价" / "修改报价": the institution owner's quote editor. "保存报价" asks the owner
// of the dialog to save (saveRequested); the dialog stays open with its buttons disabled
// until told how the save went.
class YVN_APP_EXPORT QuoteEditorDialog : public QDialog {
    Q_OBJECT
public:
    struct Holders {
        TextController* content;
        TextController* scope;
        TextController* amount;
        TextController* validUntil;
    };
    QuoteEditorDialog(bool revising, const QList<QJsonObject>& services, qint64 serviceId,
                      Holders holders, QWidget* parent = nullptr);

    qint64 serviceId() const;
    void setSaving(bool saving);
    void setError(const std::optional<QString>& error);
    // Sets the valid-until field from a chosen local date and time: UTC, ISO 8601 with
    // milliseconds and "Z".
    void setValidUntil(const QDateTime& local);

signals:
    void saveRequested();

private:
    void chooseValidUntil();

    bool m_saving = false;
    QComboBox* m_service;
    QPlainTextEdit* m_content;
    QPlainTextEdit* m_scope;
    QLineEdit* m_validUntil;
    QPushButton* m_calendar;
    QLineEdit* m_amount;
    QLabel* m_error;
    QPushButton* m_cancel;
    QPushButton* m_save;
    Holders m_holders;
};

} // namespace yvn
