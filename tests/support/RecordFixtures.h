#pragma once

#include "library/GitRepositoryModels.h"
#include "library/PersistedAppState.h"
#include "library/RepositoryInstallBinding.h"
#include "library/SkillModels.h"

#include <QString>

// Small builders of stored records for tests; every field not named keeps its default.
namespace Fixtures {

// A root with a new id.
SkillRoot skillRoot(const QString& name, const QString& path,
                    SkillRootKind kind = SkillRootKind::generic);

struct RootOptions {
    bool enabled = true;
    bool isWritable = true;
    bool isAutoDetected = true;
    QString name = {}; // empty: the folder's name
};

// A root of the folder at `path`: enabled, writable and auto-detected unless told otherwise.
SkillRoot makeRoot(const QString& path, SkillRootKind kind, const RootOptions& options = {});

SkillBinding skillBinding(const QString& workspaceSkillID, const QString& localPath);

// A manually reviewed source with a new id on the branch "main", whose checkout is its id in
// upper case inside `repositoriesDirectory`.
GitRepositorySource gitSource(const QString& name, const QString& remoteURL,
                              const QString& repositoriesDirectory,
                              std::optional<QString> trackedSubpath = std::nullopt);

RepositoryInstallBinding repositoryBinding(const QString& repositorySkillID,
                                           const QString& localPath);

} // namespace Fixtures
