/*
 * These are the GitHub-source parts of the model. The setters pass each new value, with its change
 * signal, to publish. refreshGitSources empties the repository skills. The two queries read the
 * stored sources: one lists those with a pending update in display order, and one finds the source
 * that the pending review prompt names.
 */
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

QList<GitRepositorySource> AppModel::pendingGitHubUpdates() const {
    QList<GitRepositorySource> pending;
    std::copy_if(m_gitSources.cbegin(), m_gitSources.cend(), std::back_inserter(pending),
                 [](const GitRepositorySource& source) { return source.hasPendingUpdate(); });
    // Unread updates come first, then the newest fetchedAt. For example, read at 9:00, unread at
    // 8:00 and unread at 10:00 sort as unread 10:00, unread 8:00, read 9:00. Ties keep their
    // m_gitSources order because the sort is stable.
    std::stable_sort(pending.begin(), pending.end(),
                     [](const GitRepositorySource& a, const GitRepositorySource& b) {
                         if (a.pendingUpdate->isUnread != b.pendingUpdate->isUnread)
                             return a.pendingUpdate->isUnread;
                         return a.pendingUpdate->fetchedAt > b.pendingUpdate->fetchedAt;
                     });
    return pending;
}

std::optional<GitRepositorySource> AppModel::pendingGitReviewSource() const {
    // The result is nullopt when there is no prompt, and also when the prompt's sourceID no longer
    // matches any listed source.
    if (!m_pendingGitReviewPrompt)
        return std::nullopt;
    for (const GitRepositorySource& source : m_gitSources) {
        if (source.id == m_pendingGitReviewPrompt->sourceID)
            return source;
    }
    return std::nullopt;
}
