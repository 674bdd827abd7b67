#pragma once

namespace yvn {

// Whose transactions view is shown: the customer's own page, the institution owner's
// workbench, or a staff member's workbench (sees everything assigned, acts on nothing).
enum class TransactionsSide { Customer, Institution, Staff };

} // namespace yvn
