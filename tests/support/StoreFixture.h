#pragma once

#include "support/TestEnvironment.h"

#include <QDateTime>

#include <memory>

// What store tests arrange for every test function: a fresh temporary environment and a clock
// that stays where the test puts it. A test class derives from it beside QObject, calls
// setUpFixture() from init() and tearDownFixture() from cleanup(), after dropping whatever it
// made over the environment.
class StoreFixture {
protected:
    void setUpFixture(const QDateTime& now);
    void tearDownFixture();

    std::unique_ptr<TestEnvironment> env;
    std::shared_ptr<FixedClock> clock;
};
