/*
 * Shows the ownership and discoverability facts of the selected entry's workspace skill, with each
 * part gated by an experiment flag. syncWidgets copies the entry's workspace skill into m_skill,
 * and the button's click handler later reads that copy, so a click only acts once syncWidgets has
 * run for a workspace skill. A click asks the model's workspace session, through runModelTask, to
 * set discoverability to the opposite of the metadata last synced.
 */
#include "ui/detail/WorkspaceContextSection.h"

#include "model/AppModel.h"
#include "model/WorkspaceSession.h"
#include "ui/kit/DataLabel.h"
#include "ui/kit/Metrics.h"
#include "ui/kit/ModelTask.h"

#include <QPushButton>
#include <QVBoxLayout>

WorkspaceContextSection::WorkspaceContextSection(AppModel& model, QWidget* parent)
    : DetailSection(Form::plain, Spacing::m, parent)
    , m_model(model)
    , m_sharedBy(makeTextLabel(Theme::TextStyle::caption, TextTone::secondary, body()))
    , m_lastUpdatedBy(makeTextLabel(Theme::TextStyle::caption, TextTone::secondary, body()))
    , m_visibility(makeTextLabel(Theme::TextStyle::caption, TextTone::secondary, body()))
    , m_discoverability(new QPushButton(body())) {
    rows()->addWidget(makeTitle(QStringLiteral("Workspace Context")));
    m_sharedBy->setObjectName(QStringLiteral("sharedBy"));
    rows()->addWidget(m_sharedBy);
    m_lastUpdatedBy->setObjectName(QStringLiteral("lastUpdatedBy"));
    rows()->addWidget(m_lastUpdatedBy);
    m_visibility->setObjectName(QStringLiteral("workspaceVisibility"));
    rows()->addWidget(m_visibility);
    m_discoverability->setObjectName(QStringLiteral("discoverabilityButton"));
    rows()->addWidget(m_discoverability, 0, Qt::AlignLeft);

    // Asks for the opposite of what the section shows; two quick clicks ask for the same.
    connect(m_discoverability, &QPushButton::clicked, this, [this] {
        // The skill is copied so the request uses the state shown when the click came. With no
        // workspace skill or no session, the click does nothing.
        WorkspaceSession* session = m_model.workspaceSession();
        if (const std::optional<WorkspaceSkill> skill = m_skill; skill && session)
            runModelTask(m_model, session->setDiscoverableToMembers(
                                      *skill, !skill->metadata.isDiscoverableToMembers));
    });
}

void WorkspaceContextSection::syncWidgets(const SelectedSkill& selected) {
    const CatalogEntry& entry = selected.entry;
    m_skill = entry.workspaceSkill.toOptional();
    // The ownership flag gates the two name rows. The discovery flag gates the visibility line and
    // the button.
    const bool ownership = m_model.isExperimentEnabled(ExperimentFlag::skillOwnershipInsights);
    const bool discovery = m_model.isExperimentEnabled(ExperimentFlag::workspaceDiscovery);
    // An entry without a workspace skill gets default metadata, so the texts below can still be
    // built. The visibility line and the button then hide, because m_skill is empty.
    const WorkspaceSkillMetadata metadata = m_skill ? m_skill->metadata : WorkspaceSkillMetadata();

    // Each name row shows only with the ownership flag on and a name present. Its text is set even
    // while hidden, with an empty name standing in for a missing one.
    m_sharedBy->setVisible(ownership && metadata.ownerDisplayName);
    m_sharedBy->setText(QStringLiteral("Shared by ") +
                        metadata.ownerDisplayName.value_or(QString()));
    m_lastUpdatedBy->setVisible(ownership && metadata.lastUpdatedByDisplayName);
    m_lastUpdatedBy->setText(QStringLiteral("Last updated by ") +
                             metadata.lastUpdatedByDisplayName.value_or(QString()));

    const bool discoverable = metadata.isDiscoverableToMembers;
    m_visibility->setVisible(discovery && m_skill);
    m_visibility->setText(discoverable ? QStringLiteral("Visible to other workspace members.")
                                       : QStringLiteral("Hidden from other workspace members "
                                                        "until you re-enable discoverability."));
    const WorkspaceSession* session = m_model.workspaceSession();
    // Only the member who owns the skill, as the session judges it, gets the button. Without a
    // session it stays hidden.
    m_discoverability->setVisible(discovery && m_skill && session &&
                                  session->isOwnedByLocalMember(*m_skill));
    // The label names the action rather than the state: a discoverable skill offers "Hide from
    // Other Members".
    m_discoverability->setText(discoverable ? QStringLiteral("Hide from Other Members")
                                            : QStringLiteral("Make Discoverable"));
}
