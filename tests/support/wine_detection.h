#pragma once

namespace yvn::test {

// True when this Windows build runs under Wine rather than on Windows; false on any other
// system. For the few places where Wine lacks what Windows has, so that a test checks what the
// program does there instead of failing for Wine's sake.
bool runsUnderWine();

} // namespace yvn::test
