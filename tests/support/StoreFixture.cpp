/*
 * Creates and drops one test function's temporary environment and fixed clock, releasing the clock
 * before the environment.
 */
#include "support/StoreFixture.h"

void StoreFixture::setUpFixture(const QDateTime& now) {
    env = std::make_unique<TestEnvironment>();
    clock = std::make_shared<FixedClock>(now);
}

void StoreFixture::tearDownFixture() {
    clock.reset();
    env.reset();
}
