#pragma once

#include "library/DesktopServices.h"
#include "model/AppModel.h"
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
