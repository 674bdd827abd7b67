#pragma once

#include <QWidget>
#include <functional>

class QCheckBox;
class QLabel;
class QPushButton;

namespace yvn {

class HomePageState;

// The two agreement rows of the login page and the registration dialog: accept the
// account terms and the user agreement; confirm the privacy policy was read. The values
// come from getters, read again on every refresh; ticking reports the new value through
// the callbacks. The links open the documents.
class AgreementChoices : public QWidget {
    Q_OBJECT
public:
    struct Options {
        std::function<bool()> terms;
        std::function<bool()> privacy;
        std::function<void(bool)> onTerms;
        std::function<void(bool)> onPrivacy;
        bool registration = false;
    };
    AgreementChoices(HomePageState& state, Options options, QWidget* parent = nullptr);
    // Shows the current values, the review note and, for registration, the reload row.
    void refresh();

private:
    QWidget* row(QCheckBox* box, const QString& richText, const QString& plainText);

    HomePageState& m_state;
    Options m_options;
    QCheckBox* m_terms;
    QCheckBox* m_privacy;
    QLabel* m_testingNote;
    QWidget* m_unavailable = nullptr;
};

} // namespace yvn
