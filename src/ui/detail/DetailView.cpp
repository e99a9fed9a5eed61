/*
 * Shows the selected catalog entry as a scrolling column of sections, or an empty state when
 * nothing is selected. The constructor builds one hidden section per slot and connects each model
 * signal to refreshFromModel with the kind of change it stands for; the catalog's signals pass
 * none, which refreshes everything. Each refresh decides for every slot whether it shows and
 * whether it must sync, then switches to the column and resets the scroll only for a new entry.
 * m_shownEntryID links the refreshes: it tells the same entry apart from a new one.
 */
#include "ui/detail/DetailView.h"

#include "model/AppModel.h"
#include "model/GitHubSources.h"
#include "model/SkillCatalog.h"
#include "model/SkillEditor.h"
#include "model/SkillExtras.h"
#include "model/SkillInstalls.h"
#include "model/WorkspaceSession.h"
#include "ui/detail/DiffInspectorSection.h"
#include "ui/detail/ExamplePromptsSection.h"
#include "ui/detail/GitHubSourceCard.h"
#include "ui/detail/MaintenanceStatusSection.h"
#include "ui/detail/MissingDirectoryNotice.h"
#include "ui/detail/PrivateNotesSection.h"
#include "ui/detail/PublishGuardrailsCard.h"
#include "ui/detail/QualityScoreCard.h"
#include "ui/detail/RunbookChecklistSection.h"
#include "ui/detail/SelectedSkill.h"
#include "ui/detail/SharedUpdateReviewSection.h"
#include "ui/detail/SkillActionsBar.h"
#include "ui/detail/SkillCollectionsSection.h"
#include "ui/detail/SkillDependenciesSection.h"
#include "ui/detail/SkillEditorCard.h"
#include "ui/detail/SkillHeaderView.h"
#include "ui/detail/SnapshotHistoryCard.h"
#include "ui/detail/SyncSettingsSection.h"
#include "ui/detail/TemplateVariablesSection.h"
#include "ui/detail/WorkspaceContextSection.h"
#include "ui/kit/EmptyStateWidget.h"
#include "ui/kit/Metrics.h"
#include "ui/kit/ModelTask.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// The column's maximum width in points; in a wider pane the column stays at the leading edge.
constexpr int kMaximumContentWidth = 980;

} // namespace

DetailView::DetailView(AppModel& model, qreal editorVisibleLineCount, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_catalog(model.catalog())
    , m_editor(model.editor())
    , m_extras(model.extras())
    , m_installs(model.installs())
    , m_pages(new QStackedWidget(this))
    , m_emptyState(new EmptyStateWidget(m_pages))
    , m_scrollArea(new QScrollArea(m_pages))
    , m_column(new QWidget)
    , m_actions(nullptr) {
    setObjectName(QStringLiteral("detailView"));
    SkillCatalog& catalog = model.catalog();
    SkillEditor& editor = model.editor();
    SkillExtras& extras = model.extras();
    SkillInstalls& installs = model.installs();
    GitHubSources& gitHub = model.gitHub();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pages);

    m_emptyState->setObjectName(QStringLiteral("detailEmptyState"));
    m_emptyState->setContent(QStringLiteral("sidebar.right"), QStringLiteral("Select a skill"),
                             QStringLiteral("The detail column will show metadata and editing "
                                            "controls."));
    m_pages->addWidget(m_emptyState);

    // The sections stand at the leading edge, at most 980 points wide, 24 points inside the
    // scrolling area; wider panes leave the trailing side empty.
    m_scrollArea->setObjectName(QStringLiteral("detailScrollArea"));
    m_scrollArea->setFrameShape(QFrame::NoFrame);
    // Resizable content tracks the viewport's width, and with horizontal scrolling off the column
    // narrows instead of scrolling sideways.
    m_scrollArea->setWidgetResizable(true);
    m_scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scrollArea->viewport()->setBackgroundRole(QPalette::Window);
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("detailContent"));
    // The column gets stretch 1 and is followed by a stretch of 0, so it takes the width up to its
    // 980-point cap and the trailing stretch takes whatever is left.
    auto* frame = Layout::row(Spacing::none, content, Spacing::around(Spacing::xl));
    m_column->setObjectName(QStringLiteral("detailColumn"));
    m_column->setMaximumWidth(kMaximumContentWidth);
    auto* column = Layout::column(Spacing::l, m_column);
    // The closing stretch keeps the sections at the top; addSection inserts each section before it
    // by index.
    column->addStretch(1);
    frame->addWidget(m_column, 1);
    frame->addStretch(0);
    m_scrollArea->setWidget(content);
    m_pages->addWidget(m_scrollArea);

    // Some sections are built out of slot order, such as diffInspector before examplePrompts;
    // addSection sorts them by slot, so the order of these calls does not decide the column's
    // order.
    addSection(DetailSlot::header, new SkillHeaderView(model, extras));
    // m_actions stays nullptr until this line; refreshFromModel calls showDraftState on it, and
    // the first refresh runs only after this assignment.
    m_actions = new SkillActionsBar(model, catalog, editor, installs);
    addSection(DetailSlot::actions, m_actions);
    addSection(DetailSlot::qualityScore, new QualityScoreCard(extras));
    addSection(DetailSlot::publishGuardrails, new PublishGuardrailsCard(extras));
    addSection(DetailSlot::editor, new SkillEditorCard(editor, editorVisibleLineCount));
    addSection(DetailSlot::snapshotHistory, new SnapshotHistoryCard(extras));
    addSection(DetailSlot::diffInspector, new DiffInspectorSection(gitHub));
    addSection(DetailSlot::examplePrompts,
               new ExamplePromptsSection(extras, model.clock(), *model.services().desktopServices));
    addSection(DetailSlot::runbookChecklist, new RunbookChecklistSection(extras, model.clock()));
    addSection(DetailSlot::skillDependencies, new SkillDependenciesSection(extras, catalog));
    addSection(DetailSlot::templateVariables, new TemplateVariablesSection(extras));
    addSection(DetailSlot::maintenanceStatus, new MaintenanceStatusSection(extras));
    addSection(DetailSlot::gitHubSource, new GitHubSourceCard(model, gitHub, installs));
    addSection(DetailSlot::skillCollections, new SkillCollectionsSection(extras));
    addSection(DetailSlot::privateNotes, new PrivateNotesSection(extras));
    addSection(DetailSlot::sharedUpdateReview, new SharedUpdateReviewSection(model));
    addSection(DetailSlot::workspaceContext, new WorkspaceContextSection(model));
    auto* missingDirectoryNotice = new MissingDirectoryNotice;
    addSection(DetailSlot::missingDirectoryNotice, missingDirectoryNotice);
    addSection(DetailSlot::syncSettings, new SyncSettingsSection(model));
    addSection(DetailSlot::conflictNextSteps, new ConflictNextStepsSection(model));

    // The notice only sends the request; the view looks up the entry selected at the click and
    // hands it to the session.
    connect(missingDirectoryNotice, &MissingDirectoryNotice::addManagedDirectoryRequested, this,
            [this] {
                const std::optional<CatalogEntry> entry =
                    m_catalog.catalogEntry(m_catalog.selectedEntryID());
                // The session is fetched at the click, since the model keeps one only while the
                // collaboration surface shows; without a session or a selection nothing happens.
                if (WorkspaceSession* session = m_model.workspaceSession(); session && entry)
                    runModelTask(m_model, session->chooseManagedInstallDirectory(*entry));
            });

    const auto refreshAll = [this] { refreshFromModel(); };
    const auto refreshAfter = [this](ModelChange change) {
        return [this, change] { refreshFromModel(change); };
    };
    // Selection and catalog signals call refreshFromModel with no change, which treats the entry
    // as shown afresh and syncs every shown section.
    for (auto changed : {&SkillCatalog::selectedEntryIDChanged,
                         &SkillCatalog::catalogEntriesChanged, &SkillCatalog::localSkillsChanged})
        connect(&catalog, changed, this, refreshAll);
    connect(&editor, &SkillEditor::editorDraftChanged, this, refreshAfter(ModelChange::draft));
    connect(&extras, &SkillExtras::skillFeatureStateChanged, this,
            refreshAfter(ModelChange::extras));
    for (auto changed : {&SkillInstalls::installingRepositorySkillIDChanged,
                         &SkillInstalls::rootsChanged, &SkillInstalls::repositoryBindingsChanged})
        connect(&installs, changed, this, refreshAfter(ModelChange::installs));
    connect(&gitHub, &GitHubSources::gitSourcesChanged, this, refreshAfter(ModelChange::sources));
    connect(&m_model, &AppModel::experimentOverridesChanged, this,
            refreshAfter(ModelChange::experiments));
    // Workspace signals are connected only when a session exists at construction; each of the four
    // counts as a workspace change.
    if (const WorkspaceSession* session = m_model.workspaceSession()) {
        for (auto changed :
             {&WorkspaceSession::workspaceChanged, &WorkspaceSession::bindingsChanged,
              &WorkspaceSession::workspaceSkillsChanged,
              &WorkspaceSession::workspaceLocalMemberIDChanged})
            connect(session, changed, this, refreshAfter(ModelChange::workspace));
    }
    refreshFromModel();
}

// Sections go into the column in slot order, before its closing stretch.
void DetailView::addSection(DetailSlot slot, DetailSection* section) {
    section->setObjectName(slotObjectName(slot));
    section->hide();
    auto* column = static_cast<QVBoxLayout*>(m_column->layout());
    qsizetype index = 0;
    // Finds the first section whose slot is not before this one; m_sections stays sorted by slot,
    // so that index is also the layout position. A duplicate slot goes before the existing one.
    while (index < m_sections.size() && m_sections.at(index).first < slot)
        ++index;
    column->insertWidget(int(index), section);
    m_sections.insert(index, {slot, section});
}

DetailSlotInputs DetailView::slotInputs(const CatalogEntry& entry) const {
    DetailSlotInputs inputs;
    // Asks the installs again on each refresh, so a new install directory changes the notice at
    // the next refresh.
    inputs.hasInstallDestinations = !m_installs.installDestinations(entry).isEmpty();
    for (ExperimentFlag flag : enumValues<ExperimentFlag>()) {
        if (m_model.isExperimentEnabled(flag))
            inputs.enabledFlags.append(flag);
    }
    inputs.showsCollaborationSurface = m_model.surfacePolicy().showsCollaborationSurface;
    return inputs;
}

void DetailView::refreshFromModel(std::optional<ModelChange> change) {
    const std::optional<CatalogEntry> entry = m_catalog.catalogEntry(m_catalog.selectedEntryID());
    // Clearing m_shownEntryID makes the next selection count as a new entry, even if it is the
    // entry shown before.
    if (!entry) {
        m_shownEntryID.reset();
        m_pages->setCurrentWidget(m_emptyState);
        return;
    }
    // Another entry shows afresh whatever the change.
    const bool afresh = !change || m_shownEntryID != entry->id;
    // The zero fallback is never tested, because afresh is true whenever change is empty.
    const ModelChange changed = change.value_or(ModelChange{}); // read only when not afresh
    const DetailSlotInputs inputs = slotInputs(*entry);
    const SelectedSkill selected = SelectedSkill::of(*entry, m_editor, m_extras);
    for (const auto& [slot, section] : std::as_const(m_sections)) {
        const bool shown = isSlotShown(slot, *entry, inputs);
        // Brought up to date before it shows, so it never flashes another entry's values.
        const bool follows =
            afresh || section->isHidden() || section->followedChanges().testFlag(changed);
        // A section syncs when the entry is new, when it is hidden and about to show, or when it
        // follows this change. For example, a draft change syncs the shown sections whose
        // followedChanges include draft, and a hidden section only if it now appears.
        if (shown && follows)
            section->sync(selected);
        section->setVisible(shown);
    }
    // A typing change also updates the actions bar's draft state directly, whether or not the bar
    // was synced above.
    if (!afresh && changed == ModelChange::draft)
        m_actions->showDraftState(selected);
    m_pages->setCurrentWidget(m_scrollArea);
    // Another entry starts at its top; the same entry keeps the place the user scrolled to.
    if (m_shownEntryID != entry->id)
        m_scrollArea->verticalScrollBar()->setValue(0);
    // Recorded last so that the scroll check above still compares against the previous entry.
    m_shownEntryID = entry->id;
}
