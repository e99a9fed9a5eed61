/*
 * Serializes a repository install binding, lists where its skill is installed, and hashes it
 * consistently with its defaulted equality. Reading requires every plain member and takes each
 * optional one as absent when its key is missing or null.
 */
#include "library/RepositoryInstallBinding.h"

#include "library/JsonSupport.h"
#include "library/RecordSupport.h"

#include <algorithm>

// The links are copied, so the stored order of linkedPaths is left untouched.
QStringList RepositoryInstallBinding::installedLocations() const {
    QStringList links = linkedPaths;
    // By character codes, not the locale: the order must not change with the user's language.
    std::sort(links.begin(), links.end());
    // The managed copy always comes first, whatever its path, and the sorted links follow it.
    return QStringList{localPath} + links;
}

QJsonObject RepositoryInstallBinding::toJson() const {
    // linkedPaths is written in its stored order, not sorted, so a round trip keeps that order.
    QJsonObject object{
        {QStringLiteral("repositorySkillID"), repositorySkillID},
        {QStringLiteral("localPath"), localPath},
        {QStringLiteral("linkedPaths"), QJsonArray::fromStringList(linkedPaths)},
        {QStringLiteral("syncEnabled"), syncEnabled},
    };
    insertOptional(object, QStringLiteral("lastAppliedSourceHash"), lastAppliedSourceHash);
    insertOptional(object, QStringLiteral("lastAppliedSourceFolderHash"),
                   lastAppliedSourceFolderHash);
    insertOptional(object, QStringLiteral("lastAppliedSourceCommit"), lastAppliedSourceCommit);
    insertOptional(object, QStringLiteral("conflictSummary"), conflictSummary);
    insertOptional(object, QStringLiteral("lastSyncAt"), lastSyncAt);
    return object;
}

RepositoryInstallBinding RepositoryInstallBinding::fromJson(const QJsonObject& object) {
    const JsonReader reader(object, QStringLiteral("RepositoryInstallBinding"));
    RepositoryInstallBinding binding;
    binding.repositorySkillID = reader.string(QStringLiteral("repositorySkillID"));
    binding.localPath = reader.string(QStringLiteral("localPath"));
    // The array is required, but it may be empty; every element must be a text.
    binding.linkedPaths = reader.stringList(QStringLiteral("linkedPaths"));
    binding.syncEnabled = reader.boolean(QStringLiteral("syncEnabled"));
    binding.lastAppliedSourceHash = reader.optionalString(QStringLiteral("lastAppliedSourceHash"));
    binding.lastAppliedSourceFolderHash =
        reader.optionalString(QStringLiteral("lastAppliedSourceFolderHash"));
    binding.lastAppliedSourceCommit =
        reader.optionalString(QStringLiteral("lastAppliedSourceCommit"));
    binding.conflictSummary = reader.optionalString(QStringLiteral("conflictSummary"));
    binding.lastSyncAt = reader.optionalDate(QStringLiteral("lastSyncAt"));
    return binding;
}

// Covers all nine members. The list is hashed as a whole, so the same paths in another order give
// a different hash, just as operator== treats them as different.
size_t qHash(const RepositoryInstallBinding& binding, size_t seed) {
    seed = qHashMulti(seed, binding.repositorySkillID, binding.localPath, binding.linkedPaths,
                      binding.syncEnabled);
    seed = hashOptional(binding.lastAppliedSourceHash, seed);
    seed = hashOptional(binding.lastAppliedSourceFolderHash, seed);
    seed = hashOptional(binding.lastAppliedSourceCommit, seed);
    seed = hashOptional(binding.conflictSummary, seed);
    return hashOptional(binding.lastSyncAt, seed);
}
