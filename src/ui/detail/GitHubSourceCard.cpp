/*
 * Builds the GitHub source card of a repository-indexed skill and refreshes it from the model. The
 * constructor lays out, top to bottom, the connection text, an install progress box and the
 * installed-locations block. Below these come three capped lists (incoming commits, affected
 * skills, changed files), each under its heading, and the approve button. syncWidgets does nothing
 * for an entry without a repository skill; otherwise showInstall fills the connection, progress
 * and location parts, and showPendingUpdate fills the lists. The rows of each list are reused
 * across refreshes, and m_source, captured in showPendingUpdate, is what the approve button hands
 * to the model.
 */
#include "ui/detail/GitHubSourceCard.h"

#include "model/AppModel.h"
#include "model/GitHubSources.h"
#include "model/SkillInstalls.h"
#include "ui/kit/BusyIndicator.h"
#include "ui/kit/CardFrame.h"
#include "ui/kit/DataLabel.h"
#include "ui/kit/Metrics.h"
#include "ui/kit/ModelTask.h"
#include "ui/kit/ReusedRows.h"
#include "ui/kit/SelectableText.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Caps on how many rows each list shows; items beyond a cap are not listed at all.
constexpr qsizetype kShownCommits = 4;
constexpr qsizetype kShownAffectedSkills = 6;
constexpr qsizetype kShownChangedFiles = 8;
// left() returns the whole commit id when it is shorter than this.
constexpr qsizetype kShortHashLength = 7;
// A long path wraps anywhere; beyond these lines the rest is reached by selecting it.
constexpr int kPathLines = 3;

// A selectable monospaced caption line in the secondary tone, used both for installed locations
// and for changed files.
SelectableText* makePathLine(const QString& objectName, QWidget* parent) {
    auto* line = new SelectableText(parent);
    line->setObjectName(objectName);
    line->setFont(Theme::monospacedFont(Theme::TextStyle::caption2));
    line->setMaximumLineCount(kPathLines);
    setTextTone(line, TextTone::secondary);
    return line;
}

// Hides the widget holding the list, so an empty list takes no space. parentWidget() must not be
// null, so the layout has to be installed on a widget already.
void hideWhenEmpty(QBoxLayout* list, qsizetype count) {
    list->parentWidget()->setVisible(count > 0);
}

} // namespace

// One incoming commit: its subject over its short hash and author.
class CommitRow : public QWidget {
public:
    // Subject over byline, a small gap apart; the object names let each part be found by name.
    explicit CommitRow(QWidget* parent)
        : QWidget(parent)
        , m_subject(makeTextLabel(Theme::TextStyle::caption, TextTone::primary, this))
        , m_byline(makeTextLabel(Theme::TextStyle::caption2, TextTone::secondary, this)) {
        setObjectName(QStringLiteral("incomingCommit"));
        auto* layout = Layout::column(Spacing::xxs, this);
        m_subject->setObjectName(QStringLiteral("commitSubject"));
        m_byline->setObjectName(QStringLiteral("commitByline"));
        layout->addWidget(m_subject);
        layout->addWidget(m_byline);
    }

    void display(const GitRepositoryCommitSummary& summary) {
        m_subject->setText(summary.subject);
        // The byline reads "<short hash> by <author>", the hash cut to kShortHashLength
        // characters.
        m_byline->setText(summary.commit.left(kShortHashLength) + QStringLiteral(" by ") +
                          summary.authorName);
    }

private:
    DataLabel* m_subject;
    DataLabel* m_byline;
};

// The three list layouts start null and are made by addList() in the body, after their headings
// are added.
GitHubSourceCard::GitHubSourceCard(AppModel& model, GitHubSources& gitHub,
                                   const SkillInstalls& installs, QWidget* parent)
    : DetailSection(Form::card, Spacing::m, parent)
    , m_model(model)
    , m_gitHub(gitHub)
    , m_installs(installs)
    , m_connection(makeTextLabel(Theme::TextStyle::caption, TextTone::secondary, body()))
    , m_progress(new CardFrame(body()))
    , m_installed(new QWidget(body()))
    , m_locationList(new QVBoxLayout)
    , m_conflict(makeTextLabel(Theme::TextStyle::caption, TextTone::red, m_installed))
    , m_commitsHeading(
          makeTextLabel(Theme::TextStyle::caption, TextTone::primary, body(), QFont::DemiBold))
    , m_commitList(nullptr)
    , m_affectedHeading(
          makeTextLabel(Theme::TextStyle::caption, TextTone::primary, body(), QFont::DemiBold))
    , m_affectedList(nullptr)
    , m_filesHeading(
          makeTextLabel(Theme::TextStyle::caption, TextTone::primary, body(), QFont::DemiBold))
    , m_fileList(nullptr)
    , m_approve(new QPushButton(QStringLiteral("Approve Source Update"), body())) {
    rows()->addWidget(makeTitle(QStringLiteral("GitHub Source")));
    m_connection->setObjectName(QStringLiteral("sourceConnection"));
    rows()->addWidget(m_connection);

    // The running install: a small spinner beside what is being done, on a faint accent box.
    m_progress->setObjectName(QStringLiteral("installProgress"));
    // A faint accent fill with small corners marks the box; showInstall shows it only while this
    // skill installs.
    m_progress->setFill(Theme::ColorRole::accent, TintOpacity::panel);
    m_progress->setRadius(Radius::small);
    auto* progressLayout = Layout::row(Spacing::s, m_progress, Spacing::around(Spacing::m));
    progressLayout->addWidget(new BusyIndicator(16, m_progress), 0, Qt::AlignVCenter);
    auto* progressLines = Layout::column(Spacing::xxs);
    auto* progressTitle =
        makeTextLabel(Theme::TextStyle::caption, TextTone::primary, m_progress, QFont::DemiBold);
    progressTitle->setText(QStringLiteral("Installing skill locally"));
    progressLines->addWidget(progressTitle);
    auto* progressDetail =
        makeTextLabel(Theme::TextStyle::caption2, TextTone::secondary, m_progress);
    progressDetail->setText(QStringLiteral("Creating the editable local copy and linking the "
                                           "other app directories to it."));
    progressLines->addWidget(progressDetail);
    // Stretch 1 gives the text column all the width beside the spinner.
    progressLayout->addLayout(progressLines, 1);
    // Across the card: its second line wraps in a narrow column instead of being cut off.
    rows()->addWidget(m_progress);

    m_installed->setObjectName(QStringLiteral("installedLocations"));
    // Heading, one row per location, the conflict line and the renaming note, all in one block
    // that showInstall hides when there is no binding.
    auto* installed = Layout::column(Spacing::s, m_installed);
    auto* installedHeading =
        makeTextLabel(Theme::TextStyle::caption, TextTone::primary, m_installed, QFont::DemiBold);
    installedHeading->setText(QStringLiteral("Installed Locations"));
    installed->addWidget(installedHeading);
    m_locationList->setSpacing(Spacing::s);
    installed->addLayout(m_locationList);
    m_conflict->setObjectName(QStringLiteral("installConflict"));
    installed->addWidget(m_conflict);
    auto* renamingNote =
        makeTextLabel(Theme::TextStyle::caption2, TextTone::secondary, m_installed);
    renamingNote->setObjectName(QStringLiteral("renamingNote"));
    renamingNote->setText(QStringLiteral("Path renaming is disabled for linked GitHub installs so "
                                         "the cross-app references stay intact."));
    installed->addWidget(renamingNote);
    rows()->addWidget(m_installed);

    m_commitsHeading->setObjectName(QStringLiteral("incomingCommitsHeading"));
    m_commitsHeading->setText(QStringLiteral("Incoming commits:"));
    rows()->addWidget(m_commitsHeading);
    // Each addList() call comes right after its heading, so the order of these calls sets the
    // order of heading and list on the card.
    m_commitList = addList();
    m_affectedHeading->setObjectName(QStringLiteral("affectedSkillsHeading"));
    m_affectedHeading->setText(QStringLiteral("Affected skills:"));
    rows()->addWidget(m_affectedHeading);
    m_affectedList = addList();
    m_filesHeading->setObjectName(QStringLiteral("changedFilesHeading"));
    m_filesHeading->setText(QStringLiteral("Fetched updates touch the following files:"));
    rows()->addWidget(m_filesHeading);
    m_fileList = addList();
    m_approve->setObjectName(QStringLiteral("approveSourceUpdateButton"));
    // Left-aligned, the button keeps its natural width instead of spanning the card.
    rows()->addWidget(m_approve, 0, Qt::AlignLeft);

    // m_source is empty unless an update was pending at the last refresh, so a click then does
    // nothing.
    connect(m_approve, &QPushButton::clicked, this, [this] {
        // Each click starts its own approval, which runs on after the card has gone.
        if (m_source)
            runModelTask(m_model, m_gitHub.approveGitHubUpdate(*m_source));
    });
}

void GitHubSourceCard::syncWidgets(const SelectedSkill& selected) {
    const CatalogEntry& entry = selected.entry;
    // An entry without a repository skill returns early and leaves the card as it was last drawn.
    if (!entry.repositorySkill)
        return;
    const GitRepositorySkill& skill = *entry.repositorySkill;
    // The progress box shows only when the skill being installed is this one; another skill's
    // install or none hides it.
    const std::optional<QString>& installing = m_installs.installingRepositorySkillID();
    showInstall(entry, installing && *installing == skill.id);
    showPendingUpdate(skill);
}

void GitHubSourceCard::showInstall(const CatalogEntry& entry, bool isInstalling) {
    const QString& sourceName = entry.repositorySkill->sourceName;
    // The text depends only on whether a binding exists: without one the skill is only indexed
    // from the checkout.
    if (!entry.repositoryBinding)
        m_connection->setText(QStringLiteral("This skill is indexed from the app-managed checkout "
                                             "for ") +
                              sourceName +
                              QStringLiteral(". Use Install Skill Locally to create one editable "
                                             "local copy and link it into your tool "
                                             "directories."));
    else
        m_connection->setText(QStringLiteral("This skill stays connected to ") + sourceName +
                              QStringLiteral(" through one editable local install. Codex, Claude, "
                                             "and Cursor point at that same copy through managed "
                                             "links."));
    m_progress->setVisible(isInstalling);

    // Without a binding the rows and conflict text keep their old content, but their block is
    // hidden.
    m_installed->setVisible(entry.repositoryBinding.has_value());
    if (!entry.repositoryBinding)
        return;
    const RepositoryInstallBinding& binding = *entry.repositoryBinding;
    const QStringList locations = binding.installedLocations();
    // Brings m_locations to one row per location, making any missing rows through the factory,
    // before they are indexed below.
    resizeRows(m_locations, locations.size(), m_locationList,
               [this] { return makePathLine(QStringLiteral("installedLocation"), m_installed); });
    for (qsizetype i = 0; i < locations.size(); ++i) {
        // Each path is shown as the installs describe it, not as the raw string.
        m_locations[i]->setText(m_installs.locationDescription(locations[i]));
        // The editable copy stands out from the links that point at it.
        setTextTone(m_locations[i],
                    locations[i] == binding.localPath ? TextTone::primary : TextTone::secondary);
    }
    // An absent summary hides the label and also clears its text.
    m_conflict->setVisible(binding.conflictSummary.has_value());
    m_conflict->setText(binding.conflictSummary.value_or(QString()));
}

void GitHubSourceCard::showPendingUpdate(const GitRepositorySkill& skill) {
    const bool pending = skill.hasPendingSourceUpdate;
    // m_source is set only when the skill reports a pending update and is cleared otherwise, so a
    // stale source is never approved.
    m_source = pending ? m_gitHub.gitSourceOfRepositorySkill(skill) : std::nullopt;
    // A source without a fetched pendingUpdate leaves both the commit and affected-skill lists
    // empty.
    const std::optional<GitRepositoryPendingUpdate>& update =
        m_source ? m_source->pendingUpdate : std::nullopt;

    // mid(0, n) keeps at most the first n: 10 commits show 4, and 2 show both.
    const QList<GitRepositoryCommitSummary> commits =
        update ? update->commitSummaries.mid(0, kShownCommits)
               : QList<GitRepositoryCommitSummary>();
    // Heading and list hide together when there are no commits.
    m_commitsHeading->setVisible(!commits.isEmpty());
    resizeRows(m_commits, commits.size(), m_commitList,
               [this] { return new CommitRow(m_commitList->parentWidget()); });
    for (qsizetype i = 0; i < commits.size(); ++i)
        m_commits[i]->display(commits[i]);
    hideWhenEmpty(m_commitList, commits.size());

    const QStringList affected =
        update ? update->affectedSkillNames().mid(0, kShownAffectedSkills) : QStringList();
    m_affectedHeading->setVisible(!affected.isEmpty());
    resizeRows(m_affected, affected.size(), m_affectedList, [this] {
        auto* line = makeTextLabel(Theme::TextStyle::caption2, TextTone::secondary,
                                   m_affectedList->parentWidget());
        line->setObjectName(QStringLiteral("affectedSkill"));
        return line;
    });
    for (qsizetype i = 0; i < affected.size(); ++i)
        m_affected[i]->setText(affected[i]);
    hideWhenEmpty(m_affectedList, affected.size());

    // The skill's own changed files show even when its source is no longer tracked.
    m_filesHeading->setVisible(pending);
    // Changed files come from the skill itself, capped at eight: 12 paths show the first 8. The
    // heading follows pending alone, so it can show over an empty list.
    const QStringList files =
        pending ? skill.pendingChangedFilePaths.mid(0, kShownChangedFiles) : QStringList();
    resizeRows(m_files, files.size(), m_fileList, [this] {
        return makePathLine(QStringLiteral("changedFile"), m_fileList->parentWidget());
    });
    for (qsizetype i = 0; i < files.size(); ++i)
        m_files[i]->setText(files[i]);
    // The approve button below also needs the experiment flag, besides a fetched update.
    hideWhenEmpty(m_fileList, files.size());

    // Without a fetched update there is nothing to approve, so no button that can only fail.
    m_approve->setVisible(update.has_value() &&
                          m_model.isExperimentEnabled(ExperimentFlag::githubReviewQueue));
}
