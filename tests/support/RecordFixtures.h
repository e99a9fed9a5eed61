#pragma once

#include "library/PersistedAppState.h"
#include "library/RepositoryInstallBinding.h"
#include "library/SkillModels.h"

#include <QString>

// Small builders of stored records for tests; every field not named keeps its default.
namespace Fixtures {

// A root with a new id.
SkillRoot skillRoot(const QString& name, const QString& path,
                    SkillRootKind kind = SkillRootKind::generic);

SkillBinding skillBinding(const QString& workspaceSkillID, const QString& localPath);

RepositoryInstallBinding repositoryBinding(const QString& repositorySkillID,
                                           const QString& localPath);

} // namespace Fixtures
