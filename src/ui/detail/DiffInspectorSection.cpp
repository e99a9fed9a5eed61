/*
 * Fills the Diff Inspector section from the selected skill. The constructor lays out a title, a
 * caption and three panels. On each sync, syncWidgets decides which panels show. The draft panel
 * compares the saved local body with the effective content while there are unsaved changes. The
 * workspace panel compares the local and workspace bodies when they differ, and the GitHub panel
 * follows the entry's repository skill.
 */
#include "ui/detail/DiffInspectorSection.h"

#include "ui/detail/DiffPanel.h"
#include "ui/detail/GitRepositoryDiffPanel.h"
#include "ui/kit/DataLabel.h"
#include "ui/kit/Metrics.h"

#include <QHideEvent>
#include <QVBoxLayout>

DiffInspectorSection::DiffInspectorSection(const GitHubSources& gitHub, QWidget* parent)
    : DetailSection(Form::plain, Spacing::m, parent)
    , m_draftPanel(new DiffPanel(body()))
    , m_workspacePanel(new DiffPanel(body()))
    , m_gitHubPanel(new GitRepositoryDiffPanel(gitHub, body())) {
    rows()->addWidget(makeTitle(QStringLiteral("Diff Inspector")));
    auto* caption = makeTextLabel(Theme::TextStyle::caption, TextTone::secondary, body());
    caption->setObjectName(QStringLiteral("diffInspectorCaption"));
    caption->setText(QStringLiteral("Review changed lines before you save, approve, or publish. "
                                    "The inspector is read-only in this build."));
    rows()->addWidget(caption);
    // Both text panels start hidden, so nothing shows until a syncWidgets call finds bodies to
    // compare.
    m_draftPanel->setObjectName(QStringLiteral("draftDiffPanel"));
    m_draftPanel->hide();
    rows()->addWidget(m_draftPanel);
    m_workspacePanel->setObjectName(QStringLiteral("workspaceDiffPanel"));
    m_workspacePanel->hide();
    rows()->addWidget(m_workspacePanel);
    rows()->addWidget(m_gitHubPanel);
}

void DiffInspectorSection::syncWidgets(const SelectedSkill& selected) {
    const CatalogEntry& entry = selected.entry;
    // A draft diff needs a saved local body to compare against, so unsaved changes on an entry
    // without a local skill show no draft panel.
    const bool showsDraft = entry.hasLocalSkill() && selected.hasUnsavedChanges;
    // setContent runs only when the panel will show, so a hidden panel keeps its last rows until
    // it is needed again.
    if (showsDraft)
        m_draftPanel->setContent(QStringLiteral("Unsaved Local Draft"), QStringLiteral("Saved"),
                                 QStringLiteral("Draft"), entry.localSkill->body,
                                 selected.effectiveContent.body);
    m_draftPanel->setVisible(showsDraft);

    // Equal bodies would only show "No changed lines.", so the panel hides instead, as it does
    // when either copy is missing.
    const bool showsWorkspace = entry.localSkill && entry.workspaceSkill &&
                                entry.localSkill->body != entry.workspaceSkill->body;
    if (showsWorkspace)
        m_workspacePanel->setContent(QStringLiteral("Workspace Update Review"),
                                     QStringLiteral("Local"), QStringLiteral("Workspace"),
                                     entry.localSkill->body, entry.workspaceSkill->body);
    m_workspacePanel->setVisible(showsWorkspace);

    // Without a repository skill the panel is cleared; this method never hides it.
    if (entry.repositorySkill)
        m_gitHubPanel->setRepositorySkill(*entry.repositorySkill);
    else
        m_gitHubPanel->clear();
}

// Leaving the column ends what the GitHub panel loaded; it loads afresh when the column syncs
// the section on showing it again. A screen switch or a hidden window only hides an ancestor:
// nothing syncs the section when it comes back, so it keeps its files.
void DiffInspectorSection::hideEvent(QHideEvent* event) {
    DetailSection::hideEvent(event);
    // isHidden is true only when this section itself was hidden, not when an ancestor was, so only
    // leaving the column drops what was loaded.
    if (isHidden())
        m_gitHubPanel->clear();
}
