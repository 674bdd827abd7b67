#pragma once

#include "app_export.h"

#include <QStringList>

class QWidget;

// What the host program finds in the app library. All of it runs on the UI thread after
// the host has created the QApplication.
extern "C" {
// Registers the native half of a platform component by its name: "audio_player",
// "file_dialogs", "secure_credential_store", "location", "audio_recorder", "url_launcher".
// Returns false for an unknown name.
YVN_APP_EXPORT bool yvnRegisterComponent(const char* name);
// The application's entry: restores the saved appearance, then builds the root view.
// The caller owns the result; null when the application cannot run.
YVN_APP_EXPORT QWidget* yvnCreateRootView(const QStringList* arguments);
// Lets go of the registered components once the root view is gone, while the QApplication
// still exists. Optional for hosts: one that never calls it leaves them to the process end.
YVN_APP_EXPORT void yvnReleaseComponents();
}

namespace yvn {
// The same entry for code that links the library directly (tests).
YVN_APP_EXPORT QWidget* createRootView();
} // namespace yvn
