#include "model/GitHubSources.h"

#include "installs/GitHubURLParser.h"
#include "installs/GitRepositoryStore.h"
#include "library/BackgroundWork.h"
#include "library/FileHelpers.h"
#include "library/TextUtilities.h"
#include "library/VeskError.h"
#include "model/AppModel.h"
#include "model/ModelOperation.h"
#include "model/Publish.h"
#include "model/SkillCatalog.h"

#include <QPointer>
#include <QScopeGuard>

#include <algorithm>

namespace {

std::optional<GitRepositorySource> sourceWithID(const QList<GitRepositorySource>& sources,
                                                const QUuid& id) {
    for (const GitRepositorySource& source : sources) {
        if (source.id == id)
            return source;
    }
    return std::nullopt;
}

// Holds the store for as long as the preview runs, so a model that goes away meanwhile takes
// nothing from under it.
QCoro::Task<std::optional<GitRepositoryFilePreview>>
previewFromStore(std::shared_ptr<GitRepositoryStore> store, GitRepositorySkill skill,
                 QString relativePath, std::optional<GitRepositorySource> source) {
    if (!source)
        co_return std::nullopt;
    co_return co_await store->filePreview(std::move(skill), std::move(relativePath),
                                          std::move(*source));
}

} // namespace

GitHubSources::GitHubSources(AppModel& model)
    : m_model(model) {}

const QList<GitRepositorySource>& GitHubSources::gitSources() const {
    return m_model.persistedState().gitSources;
}

void GitHubSources::setGitSources(const QList<GitRepositorySource>& sources) {
    m_model.updatePersistedState(&PersistedAppState::gitSources, sources, *this,
                                 &GitHubSources::gitSourcesChanged);
}

void GitHubSources::setGitRepositorySkills(const QList<GitRepositorySkill>& skills) {
    publish(*this, m_gitRepositorySkills, skills, &GitHubSources::gitRepositorySkillsChanged);
}

void GitHubSources::setRefreshingSources(bool refreshing) {
    publish(*this, m_isRefreshingSources, refreshing, &GitHubSources::isRefreshingSourcesChanged);
}

void GitHubSources::setPendingGitReviewPrompt(const std::optional<GitReviewPrompt>& prompt) {
    publish(*this, m_pendingGitReviewPrompt, prompt, &GitHubSources::pendingGitReviewPromptChanged);
}

// The operations on sources.

QCoro::Task<bool> GitHubSources::addGitHubSource(QString name, QString remoteURL, QString branch,
                                                 GitRepositorySyncPolicy syncPolicy) {
    QCoro::Task<ModelOperation> beginning = m_model.beginOperation();
    ModelOperation operation = co_await beginning;
    if (!operation)
        co_return false;
    const QString url = trimmedWhitespaceAndNewlines(remoteURL);
    const QString trimmedBranch = trimmedWhitespaceAndNewlines(branch);
    if (url.isEmpty()) {
        operation.fail(GitRepositoryStoreError::emptyRemoteURL().message());
        co_return false;
    }
    if (trimmedBranch.isEmpty()) {
        operation.fail(GitRepositoryStoreError::emptyBranch().message());
        co_return false;
    }
    const std::shared_ptr<GitRepositoryStore> store = m_model.services().gitRepositoryStore;
    const GitRepositorySource source =
        store->makeSource(name, parseGitHubURL(url, trimmedBranch), syncPolicy);
    // Nothing from the address or the branch may reach git as an option.
    QCoro::Task<StepResult<void>> checking = operation.settle(store->checkNewSource(source));
    const StepResult<void> checked = co_await checking;
    if (!checked)
        co_return false;
    QCoro::Task<StepResult<void>> preparing = operation.onWorker(
        [store] { ensureDirectoryExists(store->checkoutScanner().repositoriesDirectory()); });
    const StepResult<void> prepared = co_await preparing;
    if (!prepared)
        co_return false;
    if (GitRepositoryStore::isTrackedAlready(gitSources(), source)) {
        operation.fail(QStringLiteral("That GitHub source is already being tracked."));
        co_return false;
    }
    QList<GitRepositorySource> sources = gitSources();
    sources.append(source);
    setGitSources(sources);
    QCoro::Task<bool> finishing =
        operation.finish(QStringLiteral("Added GitHub source ") + source.name, true);
    if (!co_await finishing)
        co_return false;
    // The clone runs without the turn, like every clone and fetch.
    operation = ModelOperation();
    co_await m_model.refresh(std::nullopt, true, true);
    co_return true;
}

QCoro::Task<> GitHubSources::removeGitHubSource(GitRepositorySource source) {
    QCoro::Task<ModelOperation> beginning = m_model.beginOperation();
    ModelOperation operation = co_await beginning;
    if (!operation)
        co_return;
    // Removing is local: a clone or fetch of the source that a stalled remote holds is ended,
    // not waited for. Its git works on the folders the listed record names.
    const std::optional<GitRepositorySource> listed = sourceWithID(gitSources(), source.id);
    // Held for as long as the removal runs, should the model go away meanwhile.
    const std::shared_ptr<GitRepositoryStore> store = m_model.services().gitRepositoryStore;
    QCoro::Task<StepResult<void>> removing =
        operation.settle(store->removeCheckout(listed.value_or(source)));
    const StepResult<void> removed = co_await removing;
    if (!removed)
        co_return;
    QList<GitRepositorySource> sources = gitSources();
    sources.removeIf([&](const GitRepositorySource& listed) { return listed.id == source.id; });
    setGitSources(sources);
    QCoro::Task<bool> finishing =
        operation.finish(QStringLiteral("Removed GitHub source ") + source.name, true);
    co_await finishing;
}

QCoro::Task<> GitHubSources::refreshGitHubSource(GitRepositorySource source) {
    if (!sourceWithID(gitSources(), source.id))
        co_return;
    co_await m_model.refresh(QStringLiteral("Refreshed GitHub source ") + source.name, true, true);
}

QCoro::Task<> GitHubSources::setGitHubSourceSyncPolicy(GitRepositorySource source,
                                                       GitRepositorySyncPolicy syncPolicy) {
    std::optional<GitRepositorySource> stored = sourceWithID(gitSources(), source.id);
    if (!stored || stored->syncPolicy == syncPolicy)
        co_return;
    m_model.setErrorMessage(std::nullopt);
    stored->syncPolicy = syncPolicy;
    upsertGitSource(*stored);
    co_await m_model.refresh(QStringLiteral("Set ") + stored->name + QStringLiteral(" to ") +
                                 title(syncPolicy).toLower(),
                             true, false);
}

QCoro::Task<> GitHubSources::approveGitHubUpdate(GitRepositorySource source) {
    // No refresh may fetch into the checkout while it is reset.
    QCoro::Task<ModelOperation> beginning = m_model.beginOperation();
    ModelOperation operation = co_await beginning;
    if (!operation)
        co_return;
    // The update the user reviewed is the listed one; a source no longer listed has none.
    const std::optional<GitRepositorySource> stored = sourceWithID(gitSources(), source.id);
    if (!stored) {
        operation.fail(GitRepositoryStoreError::missingPendingUpdate().message());
        co_return;
    }
    // Held for as long as git runs, should the model go away meanwhile.
    const std::shared_ptr<GitRepositoryStore> store = m_model.services().gitRepositoryStore;
    QCoro::Task<StepResult<GitRepositorySource>> approving =
        operation.settle(store->approvePendingUpdate(*stored));
    const StepResult<GitRepositorySource> approved = co_await approving;
    if (!approved)
        co_return;
    upsertGitSource(*approved);
    if (m_pendingGitReviewPrompt && m_pendingGitReviewPrompt->sourceID == approved->id)
        setPendingGitReviewPrompt(std::nullopt);
    QCoro::Task<bool> finishing =
        operation.finish(QStringLiteral("Approved GitHub update for ") + source.name, true);
    co_await finishing;
}

void GitHubSources::upsertGitSource(const GitRepositorySource& source) {
    QList<GitRepositorySource> sources = gitSources();
    const auto listed =
        std::find_if(sources.begin(), sources.end(),
                     [&](const GitRepositorySource& each) { return each.id == source.id; });
    if (listed == sources.end())
        sources.append(source);
    else
        *listed = source;
    setGitSources(sources);
}

std::optional<GitRepositorySource>
GitHubSources::gitSourceOfRepositorySkill(const GitRepositorySkill& skill) const {
    return sourceWithID(gitSources(), skill.sourceID);
}

QCoro::Task<std::optional<GitRepositoryFilePreview>>
GitHubSources::gitFilePreview(const GitRepositorySkill& skill, const QString& relativePath) const {
    return previewFromStore(m_model.services().gitRepositoryStore, skill, relativePath,
                            gitSourceOfRepositorySkill(skill));
}

// The refresh step.

bool GitHubSources::hasSourcesToRefresh() const {
    return m_model.isExperimentEnabled(ExperimentFlag::githubSources) && !gitSources().isEmpty();
}

QCoro::Task<> GitHubSources::fetchGitSources(bool forceFetch) {
    if (!hasSourcesToRefresh())
        co_return;
    QPointer<GitHubSources> self(this);
    setRefreshingSources(true);
    const std::shared_ptr<GitRepositoryStore> store = m_model.services().gitRepositoryStore;
    const QList<GitRepositorySource> sources = gitSources();
    // Git works in processes of its own, several sources at once; the window stays responsive.
    QCoro::Task<QList<GitRepositoryFetchResult>> fetching =
        store->fetchSources(sources, forceFetch);
    const QList<GitRepositoryFetchResult> results = co_await fetching;
    // A clone left staged by a model that went away is cleared by the next clone of its source.
    if (!self)
        co_return;
    for (qsizetype i = 0; i < sources.size(); ++i)
        m_fetched.insert(sources[i].id, results[i]);
}

QCoro::Task<> GitHubSources::refreshGitSources() {
    QPointer<GitHubSources> self(this);
    const std::shared_ptr<GitRepositoryStore> store = m_model.services().gitRepositoryStore;
    QHash<QUuid, GitRepositoryFetchResult> fetched = std::exchange(m_fetched, {});
    // Cleared also when git throws or the task is dropped midway.
    const auto endRefreshing = qScopeGuard([self] {
        if (self)
            self->setRefreshingSources(false);
    });
    if (!hasSourcesToRefresh()) {
        setGitRepositorySkills({});
        QCoro::Task<> discarding = store->discardStagedClones(fetched.values());
        co_await discarding;
        co_return;
    }
    const QList<GitRepositorySource> previous = gitSources();
    // A source removed since its fetch takes nothing in.
    QList<GitRepositoryFetchResult> orphaned;
    for (auto result = fetched.cbegin(); result != fetched.cend(); ++result) {
        if (!sourceWithID(previous, result.key()))
            orphaned.append(result.value());
    }
    QCoro::Task<> discarding = store->discardStagedClones(orphaned);
    co_await discarding;
    if (!self)
        co_return;
    QCoro::Task<QList<GitRepositoryRefreshResult>> refreshing = store->refreshCheckouts(
        previous, fetched, m_model.isExperimentEnabled(ExperimentFlag::githubAutoApply));
    QList<GitRepositoryRefreshResult> results = co_await refreshing;
    if (!self)
        co_return;
    // Git stopped because the model is ending tells nothing of a source: it keeps what it
    // showed, rather than a failure the next start would show until its own fetch ends. Only a
    // checkout the stopped step may have left unverified says so, for the installs steps left.
    if (m_model.isEnding()) {
        for (qsizetype i = 0; i < results.size() && i < previous.size(); ++i) {
            if (results[i].source.scanError &&
                results[i].source.scanError != previous[i].scanError) {
                GitRepositorySource kept = previous[i];
                kept.isCheckoutUnverified = results[i].source.isCheckoutUnverified;
                results[i] = GitRepositoryRefreshResult{kept, {}};
            }
        }
    }
    for (const GitRepositoryRefreshResult& result : results) {
        for (const QString& message : result.activityMessages)
            m_model.recordActivity(message);
    }
    // The user may have changed a source's policy or review marks while git ran.
    setGitSources(GitRepositoryStore::sourcesAfterRefresh(previous, results, gitSources()));
    // Git is done once its results are listed; the scan that follows reads local folders.
    setRefreshingSources(false);

    QCoro::Task<QList<GitRepositorySkill>> scanning =
        runInBackground(AppModel::workerThreads(), [store, sources = gitSources()] {
            return store->checkoutScanner().scanSkills(sources);
        });
    const QList<GitRepositorySkill> skills = co_await scanning;
    if (!self)
        co_return;
    setGitRepositorySkills(skills);
    updateGitReviewPrompt(previous, gitSources());
}

// The review queue.

QList<GitRepositorySource> GitHubSources::pendingGitHubUpdates() const {
    return ::pendingGitHubUpdates(gitSources());
}

std::optional<GitRepositorySource> GitHubSources::pendingGitReviewSource() const {
    if (!m_pendingGitReviewPrompt)
        return std::nullopt;
    return sourceWithID(gitSources(), m_pendingGitReviewPrompt->sourceID);
}

std::optional<GitRepositorySource> GitHubSources::storeReviewMarks(const QUuid& sourceID,
                                                                   ReviewMarking marking) {
    const std::optional<GitRepositorySource> source = sourceWithID(gitSources(), sourceID);
    if (!source)
        return std::nullopt;
    const std::optional<GitRepositorySource> marked = marking(*source, m_model.clock().now());
    if (!marked)
        return std::nullopt;
    upsertGitSource(*marked);
    if (m_pendingGitReviewPrompt && m_pendingGitReviewPrompt->sourceID == sourceID)
        setPendingGitReviewPrompt(std::nullopt);
    return marked;
}

void GitHubSources::markGitHubUpdateReviewed(const QUuid& sourceID) {
    storeReviewMarks(sourceID, markedGitHubUpdateReviewed);
}

void GitHubSources::deferGitHubReview(const QUuid& sourceID) {
    if (const std::optional<GitRepositorySource> deferred =
            storeReviewMarks(sourceID, deferredGitHubReview))
        m_model.recordActivity(QStringLiteral("Deferred GitHub review for ") + deferred->name);
}

void GitHubSources::reviewGitHubUpdateNow(const QUuid& sourceID) {
    if (!sourceWithID(gitSources(), sourceID))
        return;
    markGitHubUpdateReviewed(sourceID);
    setPendingGitReviewPrompt(std::nullopt);
    SkillCatalog& catalog = m_model.catalog();
    for (const CatalogEntry& entry : std::as_const(catalog.catalogEntries())) {
        if (entry.repositorySkill && entry.repositorySkill->sourceID == sourceID &&
            entry.repositorySkill->hasPendingSourceUpdate) {
            catalog.revealEntry(entry);
            return;
        }
    }
    m_model.setSelectedSidebarDestination(SidebarDestination::githubSources);
}

void GitHubSources::updateGitReviewPrompt(const QList<GitRepositorySource>& previous,
                                          const QList<GitRepositorySource>& current) {
    // With the queue off a prompt is neither raised nor cleared.
    if (!m_model.isExperimentEnabled(ExperimentFlag::githubReviewQueue))
        return;
    setPendingGitReviewPrompt(
        gitReviewPromptAfterRefresh(m_pendingGitReviewPrompt, previous, current));
}
