#include "support/ModelFixture.h"

#include "support/Fixtures.h"

std::unique_ptr<AppModel> makeTestModel(const TestEnvironment& env,
                                        std::shared_ptr<const Clock> clock,
                                        std::chrono::milliseconds backgroundRefreshInterval,
                                        bool showsCollaborationSurface,
                                        std::function<void(RefreshStep)> refreshStepHook) {
    const QString data = env.dataDirectory();
    const QCollator collator = Fixtures::englishCollator();
    AppModelEnvironment environment;
    environment.clock = clock;
    environment.collationLocale = collator.locale();
    environment.backgroundRefreshInterval = backgroundRefreshInterval;
    environment.refreshStepHook = std::move(refreshStepHook);
    return std::make_unique<AppModel>(
        makeAppModelServices(env.home(), {data + "/Vesk", data + "/Trellik"}, clock, collator),
        ProductSurfacePolicy{showsCollaborationSurface}, std::move(environment));
}
