#pragma once

#include <QString>

namespace yvn::shots {

class DemoApi;

// The sessions the pictures are taken in.
struct DemoSessions {
    QString customerToken;
    QString institutionToken;
};

// Plays the demo customer's story with the demonstration institution through the API, on top
// of the demo data: a consultation with a picture and a voice message, a quote still waiting
// for the customer, and one order in each state.
DemoSessions seedDemoStory(DemoApi& api);

} // namespace yvn::shots
