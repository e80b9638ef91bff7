#pragma once
// Tests that may send check that they run where no packet can leave the
// machine: a network namespace whose only interface is loopback.

#include <QString>

bool NetworkIsIsolated();

// For initTestCase of tests that may send: skips the whole test when the
// network is not isolated.
#define REQUIRE_ISOLATED_NETWORK()                                                                 \
    do {                                                                                           \
        if (!NetworkIsIsolated())                                                                  \
            QSKIP("run inside scripts/isolated-net: this test sends packets");                     \
    } while (0)
