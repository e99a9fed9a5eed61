#include "support/ModelFixture.h"

#include "editing/SkillFeatureStore.h"
#include "installs/FirstLaunchSkillMigrationService.h"
#include "library/AppStateStore.h"
#include "library/RootDiscoveryService.h"
#include "library/SkillFileService.h"
#include "library/SkillScanner.h"
#include "support/Fixtures.h"

std::unique_ptr<AppModel> makeTestModel(const TestEnvironment& env,
                                        std::shared_ptr<const Clock> clock,
                                        std::chrono::milliseconds backgroundRefreshInterval,
                                        bool showsCollaborationSurface) {
    const QString data = env.dataDirectory();
    const QCollator collator = Fixtures::englishCollator();
    AppModelEnvironment environment;
    environment.clock = clock;
    environment.collationLocale = collator.locale();
    environment.backgroundRefreshInterval = backgroundRefreshInterval;
    return std::make_unique<AppModel>(
        std::make_shared<AppStateStore>(data + "/Vesk/state.json", data + "/Trellik/state.json",
                                        clock),
        std::make_shared<RootDiscoveryService>(env.home(), collator),
        std::make_shared<SkillScanner>(env.home(), collator), std::make_shared<SkillFileService>(),
        nullptr,
        std::make_shared<SkillFeatureStore>(data + "/Vesk/skill-features.json",
                                            data + "/Trellik/skill-features.json", clock),
        std::make_shared<FirstLaunchSkillMigrationService>(env.home()),
        ProductSurfacePolicy{showsCollaborationSurface}, std::move(environment));
}
