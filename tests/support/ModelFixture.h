#pragma once

#include "library/DesktopServices.h"
#include "model/AppModel.h"
#include "support/RecordingDesktopServices.h"
#include "support/TestEnvironment.h"

#include <chrono>
#include <functional>
#include <memory>

// A headless model on the test's temporary home and data folders, with the given clock and an
// English collation; without desktop services it gets a RecordingDesktopServices. Nothing runs
// until the test calls start or an operation.
std::unique_ptr<AppModel>
makeTestModel(const TestEnvironment& env, std::shared_ptr<const Clock> clock,
              std::chrono::milliseconds backgroundRefreshInterval = std::chrono::seconds(300),
              bool showsCollaborationSurface = false,
              std::function<void(RefreshStep)> refreshStepHook = {},
              std::shared_ptr<DesktopServices> desktopServices = nullptr);

// The model's activity lines, newest first.
QStringList activityMessages(const AppModel& model);

// The catalog row of the local skill at `folder`, if the catalog has one.
std::optional<CatalogEntry> localEntry(const AppModel& model, const QString& folder);

// The first catalog row that holds the repository skill named `name`, if the catalog has one.
std::optional<CatalogEntry> repositoryEntry(const AppModel& model, const QString& name);

// The state file that models made by makeTestModel over `env` read and write; it is read once
// `model` has written every change made so far.
void writeStateFile(const TestEnvironment& env, const PersistedAppState& state);
QByteArray storedStateBytes(const TestEnvironment& env, AppModel& model);
QJsonObject storedStateFile(const TestEnvironment& env, AppModel& model);

// The local member's workspace profile of models made by makeTestModel over `env`.
QString localMemberProfileFile(const TestEnvironment& env);

// What model tests arrange for every test function: a fresh temporary environment, a clock that
// stays where the test puts it, and a recording desktop that every model made here reports to.
// A test class derives from it beside QObject, calls setUpFixture() from init() and
// tearDownFixture() from cleanup(), and makes its models itself.
class ModelEnvironmentFixture {
protected:
    void setUpFixture(const QDateTime& now = QDateTime(QDate(2026, 12, 1), QTime(10, 0), Qt::UTC));
    void tearDownFixture();

    // A path under the temporary home.
    QString home(const QString& relative) const { return env->home() + "/" + relative; }
    // The state file that the models made here read and write.
    QString stateFile() const { return env->dataDirectory() + "/Vesk/state.json"; }

    // A model over the environment on the clock, as makeTestModel makes it; not started.
    std::unique_ptr<AppModel>
    makeModel(std::chrono::milliseconds backgroundRefreshInterval = std::chrono::seconds(300),
              bool showsCollaborationSurface = false,
              std::function<void(RefreshStep)> refreshStepHook = {}) const;

    std::unique_ptr<TestEnvironment> env;
    std::shared_ptr<FixedClock> clock;
    std::shared_ptr<RecordingDesktopServices> desktop;
};

// The same, with the one model under test that the test functions share as `model`.
class ModelFixture : public ModelEnvironmentFixture {
protected:
    // Drops the model before the environment its files live in.
    void tearDownFixture();

    // Makes the model under test and waits for its first refresh. The model is in place before
    // that refresh begins, so a refresh-step hook can reach it.
    void
    startNewModel(std::chrono::milliseconds backgroundRefreshInterval = std::chrono::seconds(300),
                  bool showsCollaborationSurface = false,
                  std::function<void(RefreshStep)> refreshStepHook = {});

    std::unique_ptr<AppModel> model;
};
