#include "model/AppModel.h"

void AppModel::setGitSources(const QList<GitRepositorySource>& sources) {
    publish(m_gitSources, sources, &AppModel::gitSourcesChanged);
}

void AppModel::setGitRepositorySkills(const QList<GitRepositorySkill>& skills) {
    publish(m_gitRepositorySkills, skills, &AppModel::gitRepositorySkillsChanged);
}

void AppModel::setPendingGitReviewPrompt(const std::optional<GitReviewPrompt>& prompt) {
    publish(m_pendingGitReviewPrompt, prompt, &AppModel::pendingGitReviewPromptChanged);
}

// GitHub sources join the refresh with their own store; until then the step does what it does
// with the feature switched off: no repository skills.
void AppModel::refreshGitSources(bool) {
    setGitRepositorySkills({});
}
