/*
 * Holds the action buttons for the selected skill in one FitRow. Each click goes to the model
 * object that owns the action: SkillCatalog, SkillEditor, SkillInstalls or the workspace session.
 * syncWidgets sets each button's visibility, enabled state and label from the entry and those
 * objects, and records the entry for the actions that need it. Saving runs asynchronously, and
 * m_isSaving keeps Save disabled until the save finishes, even if a sync arrives meanwhile.
 */
#include "ui/detail/SkillActionsBar.h"

#include "model/AppModel.h"
#include "model/SkillCatalog.h"
#include "model/SkillEditor.h"
#include "model/SkillInstalls.h"
#include "model/WorkspaceSession.h"
#include "ui/detail/InstallMenuButton.h"
#include "ui/kit/ButtonRole.h"
#include "ui/kit/FitRow.h"
#include "ui/kit/Metrics.h"
#include "ui/kit/ModelTask.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Wraps the editor's save in a QCoro task so it can be handed to runModelTask.
QCoro::Task<> saveDraft(SkillEditor& editor) {
    co_await editor.saveEditorDraft();
}

} // namespace

SkillActionsBar::SkillActionsBar(AppModel& model, SkillCatalog& catalog, SkillEditor& editor,
                                 SkillInstalls& installs, QWidget* parent)
    : DetailSection(Form::card, Spacing::m, parent)
    , m_model(model)
    , m_catalog(catalog)
    , m_editor(editor)
    , m_installs(installs)
    , m_buttons(new FitRow(10, body())) {
    rows()->addWidget(makeTitle(QStringLiteral("Actions")));
    m_buttons->setObjectName(QStringLiteral("actionButtons"));
    m_save = addButton(QStringLiteral("Save"), QStringLiteral("saveButton"));
    m_revert = addButton(QStringLiteral("Revert"), QStringLiteral("revertButton"));
    m_rename = addButton(QStringLiteral("Rename Path"), QStringLiteral("renamePathButton"));
    m_delete = addButton(QStringLiteral("Delete Skill"), QStringLiteral("deleteSkillButton"));
    setButtonRole(m_delete, ButtonRole::destructive);
    m_share = addButton(QString(), QStringLiteral("shareButton"));
    m_install = new InstallMenuButton(m_buttons);
    m_buttons->addWidget(m_install);
    m_installLocally = addButton(QString(), QStringLiteral("installLocallyButton"));
    m_approve = addButton(QStringLiteral("Approve Shared Update"),
                          QStringLiteral("approveSharedUpdateButton"));
    m_reveal = addButton(QStringLiteral("Show in Folder"), QStringLiteral("revealButton"));
    // One row of buttons while it fits, the space after them empty.
    auto* line = new QHBoxLayout;
    line->setContentsMargins(0, 0, 0, 0);
    line->addWidget(m_buttons);
    line->addStretch(1);
    rows()->addLayout(line);

    connect(m_save, &QPushButton::clicked, this, &SkillActionsBar::save);
    connect(m_revert, &QPushButton::clicked, this, [this] { m_catalog.applySelection(); });
    connect(m_rename, &QPushButton::clicked, this,
            [this] { m_editor.requestRenameSelectedSkill(); });
    connect(m_delete, &QPushButton::clicked, this,
            [this] { m_editor.requestDeleteSelectedSkill(); });
    connect(m_reveal, &QPushButton::clicked, this,
            [this] { m_editor.revealSelectedSkillInFinder(); });
    connect(m_installLocally, &QPushButton::clicked, this,
            [this] { m_installs.requestInstallSelectedRepositorySkill(); });
    connect(m_share, &QPushButton::clicked, this, [this] {
        // Share and the install menu ask the session and do nothing while no workspace session
        // exists.
        if (WorkspaceSession* session = m_model.workspaceSession())
            session->requestPublishSelectedSkill();
    });
    connect(m_install, &InstallMenuButton::installRequested, this,
            [this](const SkillRoot& destination) {
                if (WorkspaceSession* session = m_model.workspaceSession())
                    session->requestInstallSelectedWorkspaceSkill(destination);
            });
    connect(m_install, &InstallMenuButton::addManagedDirectoryRequested, this, [this] {
        // Choosing a managed directory needs an entry, so it is ignored until the first sync has
        // recorded one.
        if (WorkspaceSession* session = m_model.workspaceSession(); session && m_shownEntry)
            runModelTask(m_model, session->chooseManagedInstallDirectory(*m_shownEntry));
    });
    // Each click starts its own approval of the entry shown at that moment.
    connect(m_approve, &QPushButton::clicked, this, [this] {
        if (WorkspaceSession* session = m_model.workspaceSession(); session && m_shownEntry)
            runModelTask(m_model, session->approveWorkspaceUpdate(*m_shownEntry));
    });
}

QPushButton* SkillActionsBar::addButton(const QString& text, const QString& objectName) {
    auto* button = new QPushButton(text, m_buttons);
    button->setObjectName(objectName);
    m_buttons->addWidget(button);
    return button;
}

void SkillActionsBar::save() {
    // Save is disabled at once, so a second click cannot start another save. When the task
    // completes, the callback clears the flag and re-enables Save only if the editor can still
    // save.
    m_isSaving = true;
    m_save->setEnabled(false);
    runModelTask(m_model, saveDraft(m_editor), this, [this] {
        m_isSaving = false;
        m_save->setEnabled(m_editor.canSaveDraft());
    });
}

void SkillActionsBar::showDraftState(const SelectedSkill& selected) {
    // A sync that arrives while a save runs keeps Save disabled through m_isSaving.
    m_save->setEnabled(m_editor.canSaveDraft() && !m_isSaving);
    m_revert->setEnabled(selected.hasUnsavedChanges);
    m_rename->setEnabled(m_editor.canRenameSelectedSkill());
    m_share->setEnabled(m_editor.canPublishSelectedSkill());
}

void SkillActionsBar::syncWidgets(const SelectedSkill& selected) {
    const CatalogEntry& entry = selected.entry;
    showDraftState(selected);
    // Delete shows only for entries with a local skill and is enabled only when the editor allows
    // it.
    m_delete->setVisible(entry.hasLocalSkill());
    m_delete->setEnabled(m_editor.canDeleteSelectedSkill());

    const bool collaboration = m_model.surfacePolicy().showsCollaborationSurface;
    const WorkspaceSession* session = m_model.workspaceSession();
    // The share label depends on the session's workspace transport, and hostedHub gets the hosted
    // wording. With no session or no workspace, the plain label is used.
    const bool hosted = session && session->workspace() &&
                        session->workspace()->transport == WorkspaceTransportKind::hostedHub;
    m_share->setText(hosted ? QStringLiteral("Share to Hosted Workspace")
                            : QStringLiteral("Share to Workspace"));
    m_share->setVisible(collaboration);

    m_install->setVisible(entry.isWorkspaceOnly());
    // Install destinations are recomputed only for workspace-only entries, the only case in which
    // the menu is visible.
    if (entry.isWorkspaceOnly())
        m_install->setTargets(m_installs.installDestinations(entry));

    // While the installs model reports this entry's repository skill as installing, the label
    // reads "Installing…" and the button is disabled. An entry without a repository skill never
    // counts as installing.
    const bool installing = entry.repositorySkill &&
                            m_installs.installingRepositorySkillID() == entry.repositorySkill->id;
    m_installLocally->setText(installing ? QStringLiteral("Installing…")
                                         : QStringLiteral("Install Skill Locally"));
    m_installLocally->setVisible(entry.isRepositoryOnly());
    m_installLocally->setEnabled(!installing);

    // Approve shows only with the collaboration surface and a pending review, and is enabled only
    // with the session's permission.
    m_approve->setVisible(collaboration && entry.binding &&
                          entry.binding->pendingWorkspaceReview.has_value());
    m_approve->setEnabled(session && session->canApproveWorkspaceUpdate(entry));
    // The entry is recorded last, after the buttons reflect it, for the approve and
    // managed-directory actions.
    m_shownEntry = entry;
}
