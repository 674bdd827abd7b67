#pragma once

#include "app_export.h"
#include "ui/busy_dialog.h"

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
// the uploaded documents and "提交审核". The dialog keeps its own agreed flag, error line
// and document list; the owner runs the requests.
class YVN_APP_EXPORT QualificationDialog : public BusyDialog {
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
    void setError(const QString& text);
    void addDocument(const QJsonObject& document);
    int documentCount() const { return m_documentCount; }

protected:
    void showBusy(bool busy) override;

private:
    QCheckBox* m_agree;
    QVBoxLayout* m_documents;
    QPushButton* m_upload;
    QLabel* m_error;
    int m_documentCount = 0;
};

} // namespace yvn
