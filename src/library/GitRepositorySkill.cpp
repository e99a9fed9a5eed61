/*
 * Hashes a GitRepositorySkill over all twenty of its fields, so values equal under the defaulted
 * operator== hash equal. Each step feeds the previous seed into the next, so the field order here
 * fixes the result.
 */
#include "library/GitRepositorySkill.h"

#include "library/RecordSupport.h"

size_t qHash(const GitRepositorySkill& skill, size_t seed) {
    seed = qHashMulti(seed, skill.id, skill.sourceID, skill.sourceName, skill.remoteURL,
                      skill.branch, toString(skill.tool), skill.containerPath, skill.documentPath,
                      skill.name, skill.slug, skill.summary, skill.body);
    seed = hashMap(skill.frontmatter, seed);
    seed = qHashMulti(seed, skill.rawContent, skill.contentHash);
    seed = hashOptional(skill.lastModifiedAt, seed);
    seed = qHashMulti(seed, skill.supportingFiles);
    seed = hashOptional(skill.appliedCommit, seed);
    return qHashMulti(seed, skill.hasPendingSourceUpdate, skill.pendingChangedFilePaths);
}
