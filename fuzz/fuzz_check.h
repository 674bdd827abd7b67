#pragma once

// A broken promise of the code under test ends the run like a crash, so that libFuzzer keeps
// the input that shows it.

#include <cstdio>
#include <cstdlib>

#define YVN_FUZZ_CHECK(condition)                                                                  \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "%s:%d: broken: %s\n", __FILE__, __LINE__, #condition);           \
            std::abort();                                                                          \
        }                                                                                          \
    } while (false)
