#pragma once
// QtTest's waits give up after five seconds, which a sanitized GUI test on a busy machine can
// need for an ordinary step. The waits end as soon as their condition holds, so a longer limit
// costs nothing when the program works; it only keeps a slow machine from reading as a fault.
#include <QTest>

namespace yvn::test {
inline constexpr int kPatientWaitMs = 20000;
}

#undef QTRY_VERIFY
#define QTRY_VERIFY(expr) QTRY_VERIFY_WITH_TIMEOUT(expr, yvn::test::kPatientWaitMs)
#undef QTRY_VERIFY2
#define QTRY_VERIFY2(expr, messageExpression)                                                      \
    QTRY_VERIFY2_WITH_TIMEOUT(expr, messageExpression, yvn::test::kPatientWaitMs)
#undef QTRY_COMPARE
#define QTRY_COMPARE(expr, expected)                                                               \
    QTRY_COMPARE_WITH_TIMEOUT(expr, expected, yvn::test::kPatientWaitMs)
