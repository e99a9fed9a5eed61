/*
 * Fills stored records for tests with fresh random ids and the given names and paths, leaving each
 * struct's defaults for the rest. makeRoot builds on skillRoot and copies the option flags.
 * gitSource takes its checkout folder from its own new id.
 */
#include "support/RecordFixtures.h"

#include "library/FileHelpers.h"

#include <QUuid>

namespace Fixtures {

SkillRoot skillRoot(const QString& name, const QString& path, SkillRootKind kind) {
    SkillRoot root;
    // A new random id on each call, so two roots made with the same name and path still differ.
    root.id = QUuid::createUuid();
    root.name = name;
    root.path = path;
    root.kind = kind;
    return root;
}

SkillRoot makeRoot(const QString& path, SkillRootKind kind, const RootOptions& options) {
    SkillRoot root =
        skillRoot(options.name.isEmpty() ? lastPathComponent(path) : options.name, path, kind);
    root.enabled = options.enabled;
    root.isWritable = options.isWritable;
    root.isAutoDetected = options.isAutoDetected;
    return root;
}

GitRepositorySource gitSource(const QString& name, const QString& remoteURL,
                              const QString& repositoriesDirectory,
                              std::optional<QString> trackedSubpath) {
    GitRepositorySource source;
    source.id = QUuid::createUuid();
    source.name = name;
    source.remoteURL = remoteURL;
    source.branch = QStringLiteral("main");
    source.trackedSubpath = std::move(trackedSubpath);
    // The checkout folder is the id without braces, in upper case, under repositoriesDirectory.
    // Because every source gets a new id, each one gets its own folder.
    source.checkoutPath =
        childPath(repositoriesDirectory, source.id.toString(QUuid::WithoutBraces).toUpper());
    source.authStrategyNote = QStringLiteral("Uses the system git credentials.");
    return source;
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
