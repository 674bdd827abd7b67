#pragma once

#include "app_export.h"

#include <QDialog>
#include <QJsonObject>
#include <QList>
#include <functional>

class QCheckBox;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace yvn {

class TextController;

// "机构入驻资料": organisation name, validity date, description, the certification terms,
// the uploaded documents and "提交审核". The dialog keeps its own agreed flag, busy flag,
// error line and document list; the owner runs the requests.
class YVN_APP_EXPORT QualificationDialog : public QDialog {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> readTerms;
        // Empty: this build offers no document upload.
        std::function<void()> upload;
        std::function<void()> submit;
    };

    QualificationDialog(TextController* organization, TextController* expiresAt,
                        TextController* summary, const QList<QJsonObject>& documents,
                        Actions actions, QWidget* parent = nullptr);

    bool agreed() const;
    bool isBusy() const { return m_busy; }
    void setBusy(bool busy);
    void setError(const QString& text);
    void addDocument(const QJsonObject& document);
    int documentCount() const { return m_documentCount; }

private:
    QCheckBox* m_agree;
    QVBoxLayout* m_documents;
    QPushButton* m_upload;
    QLabel* m_error;
    QPushButton* m_cancel;
    QPushButton* m_submit;
    bool m_busy = false;
    int m_documentCount = 0;
};

} // namespace yvn
