#pragma once

#include "patient_waits.h"
#include "state/home_page_state.h"
#include "test_backend.h"
#include "test_platform.h"

#include <QTest>
#include <memory>

namespace yvn::test {

// A running test backend with a healthy schema, controllable platform services and a
// HomePageState launched against the backend. `startState()` waits until start-up ends.
struct StateFixture {
    TestPlatform platform;
    TestBackend backend;
    std::unique_ptr<LaunchAddress> launch;
    std::unique_ptr<HomePageState> state;

    StateFixture() {
        backend.start();
        backend.serveHealth(16);
        launch = std::make_unique<LaunchAddress>(backend.baseUrl());
    }

    // Returns false when start-up did not end within the time limit.
    bool startState(int timeoutMs = 10000) {
        state = std::make_unique<HomePageState>();
        return QTest::qWaitFor([this] { return !state->_booting; }, timeoutMs);
    }
};

} // namespace yvn::test
