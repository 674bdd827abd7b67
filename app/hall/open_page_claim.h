#pragma once

#include "state/home_page_state.h"

#include <QPointer>
#include <QString>

namespace yvn {

// One choice opens one page: a double-click reports a row two or three times (click,
// activation, click), and a card hears every release. The first request of a kind claims
// it until its page has closed, or its fetch has failed; the others return at once.
class OpenPageClaim {
public:
    OpenPageClaim(HomePageState& state, QString kind) : m_state(&state), m_kind(std::move(kind)) {
        m_claimed = !state.m_openPages.contains(m_kind);
        if (m_claimed)
            state.m_openPages.append(m_kind);
    }
    ~OpenPageClaim() {
        if (m_claimed && m_state)
            m_state->m_openPages.removeAll(m_kind);
    }
    OpenPageClaim(const OpenPageClaim&) = delete;
    OpenPageClaim& operator=(const OpenPageClaim&) = delete;
    explicit operator bool() const { return m_claimed; }

private:
    QPointer<HomePageState> m_state;
    QString m_kind;
    bool m_claimed = false;
};

} // namespace yvn
