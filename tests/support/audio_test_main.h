#pragma once

#include <QApplication>
#include <QtTest>
#include <cstdio>
#include <cstdlib>

namespace yvn::test {

// Ends a test program that used the sound server the way the program itself ends: past the
// toolkit's exit-time destructors, where Qt 6.4's PulseAudio engine tears down its server
// connection without the lock of its audio thread (see host/main.cpp).
[[noreturn]] inline void endPastAudioTeardown(int code) {
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(code);
}

} // namespace yvn::test

// QTEST_MAIN for tests that play or record through the real audio back end.
#define YVN_AUDIO_TEST_MAIN(TestObject)                                                            \
    int main(int argc, char** argv) {                                                              \
        int code = 0;                                                                              \
        {                                                                                          \
            QApplication application(argc, argv);                                                  \
            application.setAttribute(Qt::AA_Use96Dpi, true);                                       \
            TestObject test;                                                                       \
            QTEST_SET_MAIN_SOURCE_PATH                                                             \
            code = QTest::qExec(&test, argc, argv);                                                \
        }                                                                                          \
        yvn::test::endPastAudioTeardown(code);                                                     \
    }
