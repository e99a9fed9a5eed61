/*
 * Builds AppModel instances over a TestEnvironment and reads back what they show or store.
 * makeTestModel wires the services to the temporary home, to Vesk and Trellik folders under the
 * data folder, to the given clock and to an English collator. The lookup helpers scan the model's
 * activity and catalog. The state-file helpers find state.json in the Vesk data folder and read it
 * only after the model reports its writes done. ModelEnvironmentFixture owns one test function's
 * environment, clock and desktop, and ModelFixture adds one started model, which it drops before
 * them.
 */
#include "support/ModelFixture.h"

#include "library/JsonSupport.h"
#include "model/SkillCatalog.h"
#include "support/Fixtures.h"
#include "support/ModelTestAccess.h"
#include "support/RecordingDesktopServices.h"
#include "support/TaskSupport.h"

std::unique_ptr<AppModel> makeTestModel(const TestEnvironment& env,
                                        std::shared_ptr<const Clock> clock,
                                        std::chrono::milliseconds backgroundRefreshInterval,
                                        bool showsCollaborationSurface,
                                        std::function<void(RefreshStep)> refreshStepHook,
                                        std::shared_ptr<DesktopServices> desktopServices) {
    const QString data = env.dataDirectory();
    // A null desktop gets a fresh recorder that the caller cannot reach afterwards; the fixtures
    // pass their own so tests can inspect it.
    if (!desktopServices)
        desktopServices = std::make_shared<RecordingDesktopServices>();
    const QCollator collator = Fixtures::englishCollator();
    AppModelEnvironment environment;
    environment.clock = clock;
    // The locale comes from the same collator handed to the services, so the model and the
    // services order names alike.
    environment.collationLocale = collator.locale();
    environment.backgroundRefreshInterval = backgroundRefreshInterval;
    environment.refreshStepHook = std::move(refreshStepHook);
    return std::make_unique<AppModel>(
        makeAppModelServices(env.home(), {data + "/Vesk", data + "/Trellik"}, clock, collator,
                             std::move(desktopServices)),
        ProductSurfacePolicy{showsCollaborationSurface}, std::move(environment));
}

QStringList activityMessages(const AppModel& model) {
    QStringList messages;
    // Keeps the order in which model.activity() returns the items.
    for (const ActivityItem& item : model.activity())
        messages.append(item.message);
    return messages;
}

std::optional<CatalogEntry> localEntry(const AppModel& model, const QString& folder) {
    // Matches containerPath as an exact string, so another spelling of the same folder finds
    // nothing; the first match in catalog order wins.
    for (const CatalogEntry& entry : model.catalog().catalogEntries()) {
        if (entry.localSkill && entry.localSkill->containerPath == folder)
            return entry;
    }
    return std::nullopt;
}

std::optional<CatalogEntry> repositoryEntry(const AppModel& model, const QString& name) {
    // Entries without a repository skill are skipped; when several share the name, the first in
    // catalog order is returned.
    for (const CatalogEntry& entry : model.catalog().catalogEntries()) {
        if (entry.repositorySkill && entry.repositorySkill->name == name)
            return entry;
    }
    return std::nullopt;
}

namespace {

// The same path that ModelEnvironmentFixture::stateFile() builds.
QString stateFilePath(const TestEnvironment& env) {
    return env.dataDirectory() + QStringLiteral("/Vesk/state.json");
}

} // namespace

QString localMemberProfileFile(const TestEnvironment& env) {
    return env.dataDirectory() + QStringLiteral("/Vesk/local-member-profile.json");
}

void writeStateFile(const TestEnvironment& env, const PersistedAppState& state) {
    // writeFile creates the Vesk folder when it is missing, so this works on a fresh environment.
    Fixtures::writeFile(stateFilePath(env), encodeJsonDocument(state.toJson()));
}

QByteArray storedStateBytes(const TestEnvironment& env, AppModel& model) {
    // Waits for the model's state writer first; an earlier read could miss the latest changes or
    // find no file at all. The model is non-const because waiting goes through its writer.
    Fixtures::awaitTask(ModelTestAccess::stateWritten(model));
    return Fixtures::readFile(stateFilePath(env));
}

QJsonObject storedStateFile(const TestEnvironment& env, AppModel& model) {
    return decodeJsonObject(storedStateBytes(env, model));
}

void ModelEnvironmentFixture::setUpFixture(const QDateTime& now) {
    // Each call replaces the previous environment, clock and desktop, and the clock starts at
    // `now`.
    env = std::make_unique<TestEnvironment>();
    clock = std::make_shared<FixedClock>(now);
    desktop = std::make_shared<RecordingDesktopServices>();
}

void ModelEnvironmentFixture::tearDownFixture() {
    // The shared pointers go before the environment, whose destruction deletes the temporary
    // folder and restores the process's variables.
    desktop.reset();
    clock.reset();
    env.reset();
}

std::unique_ptr<AppModel>
ModelEnvironmentFixture::makeModel(std::chrono::milliseconds backgroundRefreshInterval,
                                   bool showsCollaborationSurface,
                                   std::function<void(RefreshStep)> refreshStepHook) const {
    // Every model gets the fixture's own clock and desktop, so a test can move the clock and read
    // the recorder for all of them.
    return makeTestModel(*env, clock, backgroundRefreshInterval, showsCollaborationSurface,
                         std::move(refreshStepHook), desktop);
}

void ModelFixture::tearDownFixture() {
    // The model goes first because its files sit in the environment's folders, which the base
    // teardown deletes.
    model.reset();
    ModelEnvironmentFixture::tearDownFixture();
}

void ModelFixture::startNewModel(std::chrono::milliseconds backgroundRefreshInterval,
                                 bool showsCollaborationSurface,
                                 std::function<void(RefreshStep)> refreshStepHook) {
    // Assigned before start, so a refresh-step hook that reads `model` sees this model during the
    // first refresh.
    model =
        makeModel(backgroundRefreshInterval, showsCollaborationSurface, std::move(refreshStepHook));
    Fixtures::awaitTask(model->start());
}
