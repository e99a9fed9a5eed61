/*
 * Holds two detail sections for a bound entry. SyncSettingsSection shows a sync checkbox whose
 * wording follows the kind of binding, an auto-apply checkbox for workspace bindings, and a
 * sentence from syncExplanation. Its clicks go to AppModel or the WorkspaceSession.
 * ConflictNextStepsSection lists the entry's recovery suggestions as bullet lines and, for a
 * workspace binding, offers to acknowledge the conflict guidance. Both record the entry on each
 * syncWidgets for their button handlers.
 */
#include "ui/detail/SyncSettingsSection.h"

#include "model/AppModel.h"
#include "model/WorkspaceSession.h"
#include "ui/kit/DataLabel.h"
#include "ui/kit/Metrics.h"
#include "ui/kit/ReusedRows.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

// QSignalBlocker silences every signal of the box, toggled included, while the stored value is
// set, and lifts the block when it goes out of scope.
void showChecked(QCheckBox* box, bool checked) {
    const QSignalBlocker blocker(box);
    box->setChecked(checked);
}

} // namespace

QString syncExplanation(const CatalogEntry& entry, bool syncEnabled, bool autoApplyEnabled) {
    // A repository binding picks its sentence from syncEnabled alone; autoApplyEnabled is ignored
    // for it.
    if (entry.repositoryBinding)
        return syncEnabled
                   ? QStringLiteral("Vesk will refresh the editable local install when the GitHub "
                                    "source changes, unless local edits and upstream changes "
                                    "diverge.")
                   : QStringLiteral("GitHub updates will still appear in the app, but this "
                                    "installed local copy will stay unchanged until you re-enable "
                                    "sync.");
    // An entry with neither binding gets an empty sentence.
    if (!entry.binding)
        return {};
    if (!syncEnabled)
        return QStringLiteral(
            "This local copy stays indexed, but workspace sync will not run until you re-enable "
            "it.");
    // Example: a workspace binding with sync on and auto-apply off gets the review sentence. With
    // sync off, the auto-apply flag never matters.
    return autoApplyEnabled
               ? QStringLiteral("Shared updates will apply automatically when no local conflict "
                                "exists.")
               : QStringLiteral("Shared updates will stay visible for review until you approve "
                                "them.");
}

SyncSettingsSection::SyncSettingsSection(AppModel& model, QWidget* parent)
    : DetailSection(Form::plain, Spacing::m, parent)
    , m_model(model)
    , m_sync(new QCheckBox(body()))
    , m_autoApply(new QCheckBox(QStringLiteral("Apply shared updates automatically"), body()))
    , m_explanation(makeTextLabel(Theme::TextStyle::caption, TextTone::secondary, body())) {
    rows()->addWidget(makeTitle(QStringLiteral("Sync")));
    m_sync->setObjectName(QStringLiteral("syncCheckBox"));
    // The sync box has no text until syncWidgets picks the GitHub or the workspace wording.
    rows()->addWidget(m_sync);
    m_autoApply->setObjectName(QStringLiteral("autoApplyCheckBox"));
    rows()->addWidget(m_autoApply);
    m_explanation->setObjectName(QStringLiteral("syncExplanation"));
    rows()->addWidget(m_explanation);

    // Only the user's clicks reach the model; showing the stored value sends nothing.
    connect(m_sync, &QCheckBox::clicked, this, [this](bool checked) {
        // Nothing is sent before an entry has been recorded.
        if (const std::optional<CatalogEntry> entry = m_entry)
            m_model.setSyncEnabled(checked, *entry);
    });
    connect(m_autoApply, &QCheckBox::clicked, this, [this](bool checked) {
        WorkspaceSession* session = m_model.workspaceSession();
        // Without a workspace session, the click changes only the box and no stored setting.
        if (const std::optional<CatalogEntry> entry = m_entry; entry && session)
            session->setBindingAutoApply(checked, *entry);
    });
}

void SyncSettingsSection::syncWidgets(const SelectedSkill& selected) {
    const CatalogEntry& entry = selected.entry;
    m_entry = entry;
    const bool syncEnabled = m_model.isSyncEnabled(entry.id);
    m_sync->setText(entry.repositoryBinding
                        ? QStringLiteral("Keep this skill in sync with GitHub")
                        : QStringLiteral("Keep this skill in sync with the workspace"));
    showChecked(m_sync, syncEnabled);
    // Auto-apply appears only for a workspace binding and can be changed only while sync is on.
    // Either way it shows the stored value.
    m_autoApply->setVisible(entry.binding.has_value());
    m_autoApply->setEnabled(syncEnabled);
    const WorkspaceSession* session = m_model.workspaceSession();
    // No session counts as auto-apply off, for both the box and the explanation.
    const bool autoApply = session && session->isAutoApplyEnabled(entry.id);
    showChecked(m_autoApply, autoApply);
    m_explanation->setText(syncExplanation(entry, syncEnabled, autoApply));
}

ConflictNextStepsSection::ConflictNextStepsSection(AppModel& model, QWidget* parent)
    : DetailSection(Form::plain, 10, parent)
    , m_model(model)
    , m_closingNote(makeTextLabel(Theme::TextStyle::caption2, TextTone::secondary, body())) {
    auto* titleRow = new QHBoxLayout;
    titleRow->setContentsMargins(0, 0, 0, 0);
    titleRow->addWidget(makeTitle(QStringLiteral("Conflict Next Steps")));
    titleRow->addStretch(1);
    auto* acknowledge = new QPushButton(QStringLiteral("Acknowledge"), body());
    acknowledge->setObjectName(QStringLiteral("acknowledgeConflictButton"));
    titleRow->addWidget(acknowledge);
    // Kept as a plain widget pointer because syncWidgets only shows or hides it.
    m_acknowledge = acknowledge;
    rows()->addLayout(titleRow);
    m_suggestionList = addList();
    m_suggestionList->parentWidget()->setObjectName(QStringLiteral("conflictSuggestions"));
    m_closingNote->setObjectName(QStringLiteral("conflictClosingNote"));
    m_closingNote->setText(QStringLiteral("Acknowledging keeps the conflict visible in the "
                                          "catalog, but hides this guidance until the conflict "
                                          "changes again."));
    rows()->addWidget(m_closingNote);

    connect(acknowledge, &QPushButton::clicked, this, [this] {
        WorkspaceSession* session = m_model.workspaceSession();
        if (const std::optional<CatalogEntry> entry = m_entry; entry && session)
            session->acknowledgeConflictGuidance(*entry);
    });
}

void ConflictNextStepsSection::syncWidgets(const SelectedSkill& selected) {
    const CatalogEntry& entry = selected.entry;
    m_entry = entry;
    const QStringList suggestions = entry.recoverySuggestions();
    // Rows are sized before the texts are set, since the loop below indexes m_suggestions up to
    // suggestions.size(). Each line gets a leading bullet and space.
    resizeRows(m_suggestions, suggestions.size(), m_suggestionList, [this] {
        DataLabel* line = makeTextLabel(Theme::TextStyle::caption, TextTone::secondary, body());
        line->setObjectName(QStringLiteral("conflictSuggestion"));
        return line;
    });
    for (qsizetype i = 0; i < suggestions.size(); ++i)
        m_suggestions.at(i)->setText(QStringLiteral("• ") + suggestions.at(i));
    m_suggestionList->parentWidget()->setVisible(!suggestions.isEmpty());
    // The acknowledge button and its note appear only for a workspace binding, since acknowledging
    // goes through the WorkspaceSession.
    const bool workspaceBinding = entry.binding.has_value();
    m_acknowledge->setVisible(workspaceBinding);
    m_closingNote->setVisible(workspaceBinding);
}
