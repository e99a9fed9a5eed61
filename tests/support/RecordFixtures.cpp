#include "support/RecordFixtures.h"

#include <QUuid>

namespace Fixtures {

SkillRoot skillRoot(const QString& name, const QString& path, SkillRootKind kind) {
    SkillRoot root;
    root.id = QUuid::createUuid();
    root.name = name;
    root.path = path;
    root.kind = kind;
    return root;
}

SkillBinding skillBinding(const QString& workspaceSkillID, const QString& localPath) {
    SkillBinding binding;
    binding.workspaceSkillID = workspaceSkillID;
    binding.localPath = localPath;
    return binding;
}

RepositoryInstallBinding repositoryBinding(const QString& repositorySkillID,
                                           const QString& localPath) {
    RepositoryInstallBinding binding;
    binding.repositorySkillID = repositorySkillID;
    binding.localPath = localPath;
    return binding;
}

} // namespace Fixtures
