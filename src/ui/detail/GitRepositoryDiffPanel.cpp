/*
 * Loads and shows the inline diffs of a repository skill's pending update. setRepositorySkill
 * builds a LoadKey from the skill id, its changed paths and the fetched update's target commit,
 * starts a new load only when that key changes, and then always redraws. A load runs loadPreviews
 * as a coroutine that fetches the first loadedFileCount previews one by one. Its result reaches
 * finishLoad, which keeps it only if no newer load or clear() has since bumped m_currentLoad.
 * showFilePreviews hides the panel when there is no pending update, and otherwise shows either the
 * diff panels or the not-loaded note.
 */
#include "ui/detail/GitRepositoryDiffPanel.h"

#include "model/GitHubSources.h"
#include "ui/detail/DiffPanel.h"
#include "ui/kit/DataLabel.h"
#include "ui/kit/Metrics.h"
#include "ui/kit/ReusedRows.h"

#include <QPointer>
#include <QVBoxLayout>

#include <exception>
#include <functional>

namespace {

// Fetches previews in path order, keeping only those that give a value. It takes the skill by
// value, so the coroutine keeps its own copy across suspensions.
QCoro::Task<> loadPreviews(QPointer<const GitHubSources> gitHub, GitRepositorySkill skill,
                           std::function<void(QList<GitRepositoryFilePreview>)> finished) {
    QList<GitRepositoryFilePreview> previews;
    for (const QString& path :
         skill.pendingChangedFilePaths.mid(0, GitRepositoryDiffPanel::loadedFileCount)) {
        // Checked before each fetch: once the sources object is gone the load ends without ever
        // calling finished.
        if (!gitHub)
            co_return;
        try {
            // A preview that throws is skipped and the remaining files are still tried.
            if (const auto preview = co_await gitHub->gitFilePreview(skill, path))
                previews.append(*preview);
        } catch (const std::exception&) {
            // A file git cannot show (one the update deletes) is left out like one the
            // checkout cannot give as text.
        }
    }
    // Called even when nothing loaded, with an empty list, so the panel can show its note.
    finished(previews);
}

} // namespace

GitRepositoryDiffPanel::GitRepositoryDiffPanel(const GitHubSources& gitHub, QWidget* parent)
    : QWidget(parent)
    , m_gitHub(gitHub)
    , m_filePanelList(new QWidget(this))
    , m_filePanelLayout(new QVBoxLayout(m_filePanelList))
    , m_notLoaded(makeTextLabel(Theme::TextStyle::caption, TextTone::secondary, this)) {
    setObjectName(QStringLiteral("gitRepositoryDiffPanel"));
    auto* layout = Layout::column(Spacing::none, this);
    m_filePanelList->setObjectName(QStringLiteral("gitFileDiffs"));
    m_filePanelLayout->setContentsMargins(0, 0, 0, 0);
    m_filePanelLayout->setSpacing(Spacing::m);
    layout->addWidget(m_filePanelList);
    m_notLoaded->setObjectName(QStringLiteral("gitDiffsNotLoaded"));
    m_notLoaded->setText(QStringLiteral("Vesk could not load inline text diffs for this repo "
                                        "update. The changed file list is still available "
                                        "below."));
    layout->addWidget(m_notLoaded);
    hide();
}

void GitRepositoryDiffPanel::setRepositorySkill(const GitRepositorySkill& skill) {
    m_repositorySkill = skill;
    const std::optional<GitRepositorySource> source = m_gitHub.gitSourceOfRepositorySkill(skill);
    // The update commit stays empty when the source or its fetched update is unknown.
    LoadKey key{skill.id, skill.pendingChangedFilePaths, std::nullopt};
    if (source && source->pendingUpdate)
        key.updateCommit = source->pendingUpdate->toCommit;
    // An equal key, such as the same skill redrawn after an unrelated change, reuses the loaded
    // previews.
    if (key != m_loadKey) {
        m_loadKey = key;
        loadFilePreviews();
    }
    // While a new load runs, the previews of the previous key stay shown until finishLoad replaces
    // them.
    showFilePreviews();
}

void GitRepositoryDiffPanel::clear() {
    m_repositorySkill.reset();
    m_loadKey.reset();
    // Bumping the counter makes any load still running drop its result.
    ++m_currentLoad;
    m_filePreviews.clear();
    showFilePreviews();
}

QList<DiffPanel*> GitRepositoryDiffPanel::shownFilePanels() const {
    // Empty while the panel or its diff list is hidden, even when panels exist.
    return isVisible() && m_filePanelList->isVisible() ? m_filePanels : QList<DiffPanel*>();
}

void GitRepositoryDiffPanel::loadFilePreviews() {
    // The number ties the result to this request; the previous value is never reused.
    const quint64 load = ++m_currentLoad;
    (void)loadPreviews(&m_gitHub, *m_repositorySkill,
                       [panel = QPointer<GitRepositoryDiffPanel>(this),
                        load](const QList<GitRepositoryFilePreview>& previews) {
                           // The weak pointer keeps a coroutine that outlives the panel from
                           // calling into a destroyed widget.
                           if (panel)
                               panel->finishLoad(load, previews);
                       });
}

void GitRepositoryDiffPanel::finishLoad(quint64 load,
                                        const QList<GitRepositoryFilePreview>& previews) {
    // A result from a superseded load is discarded and no signal is emitted.
    if (load != m_currentLoad)
        return;
    m_filePreviews = previews;
    showFilePreviews();
    emit filePreviewsLoaded();
}

void GitRepositoryDiffPanel::showFilePreviews() {
    // A skill whose update was applied or dropped hides the panel, whatever previews are held.
    if (!m_repositorySkill || !m_repositorySkill->hasPendingSourceUpdate) {
        hide();
        return;
    }
    // One diff panel per preview, reused between redraws, in the order of the previews.
    resizeRows(m_filePanels, m_filePreviews.size(), m_filePanelLayout,
               [this] { return new DiffPanel(m_filePanelList); });
    for (qsizetype i = 0; i < m_filePreviews.size(); ++i) {
        const GitRepositoryFilePreview& preview = m_filePreviews.at(i);
        m_filePanels.at(i)->setContent(QStringLiteral("GitHub Update Review: ") +
                                           preview.relativePath,
                                       QStringLiteral("Applied"), QStringLiteral("Incoming"),
                                       preview.appliedBody, preview.incomingBody);
    }
    // With no previews, the note takes the place of the diff list.
    m_filePanelList->setVisible(!m_filePreviews.isEmpty());
    m_notLoaded->setVisible(m_filePreviews.isEmpty());
    show();
}
