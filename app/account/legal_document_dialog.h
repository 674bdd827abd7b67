#pragma once

#include <QDialog>

namespace yvn {

// Shows one legal document: its title, a draft warning when the version is not yet in
// force, and the selectable body.
class LegalDocumentDialog : public QDialog {
    Q_OBJECT
public:
    LegalDocumentDialog(const QString& title, const QString& body, bool draft,
                        QWidget* parent = nullptr);
};

} // namespace yvn
