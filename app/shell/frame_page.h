#pragma once

namespace yvn {

// The pages the frame can show in its content area.
enum class FramePage : int {
    Home,
    Policies,
    Services,
    Conversations,
    Profile,  // the customer's personal page
    Provider, // the institution workbench
    Staff,    // the staff workbench
    GuestPrompt,
    Chat, // the open conversation, over whichever destination is selected
};

} // namespace yvn
