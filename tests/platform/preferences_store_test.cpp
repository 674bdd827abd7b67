// Windows only: the preferences store without a file of its own keeps its values in the
// registry, under the current user's Software\Yorvane\Yorvane key, the way the program reads
// them at its next start. The values written here are removed again.
#include "platform/settings_preferences.h"

#include <QSettings>
#include <QUuid>
#include <QtTest>
#include <qcoro/qcorotask.h>

using namespace yvn;

namespace {

const QString kRegistryKey = QStringLiteral("HKEY_CURRENT_USER\\Software\\Yorvane\\Yorvane");

template <typename T> T awaitResult(QCoro::Task<T> task) {
    return QCoro::waitFor(std::move(task));
}

QVariant inRegistry(const QString& key) {
    return QSettings(kRegistryKey, QSettings::NativeFormat).value(key);
}

} // namespace

class PreferencesStoreTest : public QObject {
    Q_OBJECT
private slots:
    void keepsValuesInTheRegistry_data();
    void keepsValuesInTheRegistry();
};

void PreferencesStoreTest::keepsValuesInTheRegistry_data() {
    QTest::addColumn<QString>("value");
    QTest::newRow("empty") << QString();
    QTest::newRow("Chinese") << QStringLiteral("上海市 · 浦东新区");
    QTest::newRow("address") << QStringLiteral("http://127.0.0.1:8000/api?x=1&y=2");
    QTest::newRow("backslashes") << QStringLiteral("C:\\Users\\张三\\Documents");
    QTest::newRow("long") << QString(4000, QLatin1Char('k'));
}

void PreferencesStoreTest::keepsValuesInTheRegistry() {
    QFETCH(QString, value);
    const QString key =
        QStringLiteral("test_") + QUuid::createUuid().toString(QUuid::WithoutBraces).left(8);
    SettingsPreferences preferences;
    awaitResult(preferences.write(key, value));
    QCOMPARE(inRegistry(key).toString(), value);
    QCOMPARE(awaitResult(preferences.read(key)), std::optional<QString>(value));

    awaitResult(preferences.remove(key));
    QVERIFY(!inRegistry(key).isValid());
    QCOMPARE(awaitResult(preferences.read(key)), std::optional<QString>());
}

QTEST_MAIN(PreferencesStoreTest)
#include "preferences_store_test.moc"
