/*
 * Shows the pending shared review recorded in the selected entry's binding and offers three
 * actions on it through the workspace session. syncWidgets remembers the entry and fills the
 * revision and detection lines. It hides the review block when no review is pending and enables
 * Approve only when the session allows it. The buttons act on the remembered entry and do nothing
 * while no session or no entry exists. The two free functions format the lines; for example,
 * remoteRevision 12 reads "Revision 12".
 */
#include "ui/detail/SharedUpdateReviewSection.h"

#include "model/AppModel.h"
#include "model/WorkspaceSession.h"
#include "ui/kit/ButtonRole.h"
#include "ui/kit/DataLabel.h"
#include "ui/kit/DateText.h"
#include "ui/kit/Metrics.h"
#include "ui/kit/ModelTask.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

QString reviewRevisionLine(const WorkspacePendingReview& review) {
    return QStringLiteral("Revision ") + QString::number(review.remoteRevision);
}

QString reviewDetectedLine(const WorkspacePendingReview& review) {
    return QStringLiteral("Detected ") + DateText::dateAndTime(review.detectedAt);
}

SharedUpdateReviewSection::SharedUpdateReviewSection(AppModel& model, QWidget* parent)
    : DetailSection(Form::plain, Spacing::m, parent)
    , m_model(model)
    , m_review(new QWidget(body()))
    , m_revision(
          makeTextLabel(Theme::TextStyle::caption, TextTone::primary, m_review, QFont::DemiBold))
    , m_detected(makeTextLabel(Theme::TextStyle::caption, TextTone::secondary, m_review))
    , m_approve(new QPushButton(QStringLiteral("Approve Update"), m_review)) {
    rows()->addWidget(makeTitle(QStringLiteral("Shared Update Review")));

    auto* review = Layout::column(Spacing::m, m_review);
    // The explanation, the revision row and the buttons all live in m_review, so hiding it hides
    // the whole review while the title stays.
    DataLabel* waiting = makeTextLabel(Theme::TextStyle::caption, TextTone::secondary, m_review);
    waiting->setText(QStringLiteral("A newer shared revision is waiting for approval before it "
                                    "replaces the installed local copy."));
    review->addWidget(waiting);

    auto* revisionRow = Layout::row(Spacing::l);
    m_revision->setObjectName(QStringLiteral("reviewRevision"));
    // Revision and date stay on single lines side by side, and the stretch takes the rest of the
    // row.
    m_revision->setWordWrap(false);
    revisionRow->addWidget(m_revision);
    m_detected->setObjectName(QStringLiteral("reviewDetected"));
    m_detected->setWordWrap(false);
    revisionRow->addWidget(m_detected);
    revisionRow->addStretch(1);
    review->addLayout(revisionRow);

    auto* buttons = Layout::row(Spacing::m);
    auto* markReviewed = new QPushButton(QStringLiteral("Mark Reviewed"), m_review);
    markReviewed->setObjectName(QStringLiteral("markSharedUpdateReviewedButton"));
    auto* later = new QPushButton(QStringLiteral("Review Later"), m_review);
    later->setObjectName(QStringLiteral("reviewLaterButton"));
    m_approve->setObjectName(QStringLiteral("approveUpdateButton"));
    // All three actions are styled as links.
    for (QPushButton* button : {markReviewed, later, m_approve}) {
        setButtonRole(button, ButtonRole::link);
        buttons->addWidget(button);
    }
    buttons->addStretch(1);
    review->addLayout(buttons);
    rows()->addWidget(m_review);

    // Copies of the entry: the column shows it again while the model works.
    connect(markReviewed, &QPushButton::clicked, this, [this] {
        // The session is looked up on each click because it can be absent. Mark Reviewed and
        // Review Later call it directly.
        WorkspaceSession* session = m_model.workspaceSession();
        if (const std::optional<CatalogEntry> entry = m_entry; entry && session)
            session->dismissWorkspaceReviewPrompt(*entry);
    });
    connect(later, &QPushButton::clicked, this, [this] {
        WorkspaceSession* session = m_model.workspaceSession();
        if (const std::optional<CatalogEntry> entry = m_entry; entry && session)
            session->deferWorkspaceReview(*entry);
    });
    // Approval is a coroutine task handed to runModelTask rather than a plain call.
    connect(m_approve, &QPushButton::clicked, this, [this] {
        WorkspaceSession* session = m_model.workspaceSession();
        if (const std::optional<CatalogEntry> entry = m_entry; entry && session)
            runModelTask(m_model, session->approveWorkspaceUpdate(*entry));
    });
}

void SharedUpdateReviewSection::syncWidgets(const SelectedSkill& selected) {
    const CatalogEntry& entry = selected.entry;
    m_entry = entry;
    const std::optional<WorkspacePendingReview> review =
        entry.binding ? entry.binding->pendingWorkspaceReview : std::nullopt;
    m_review->setVisible(review.has_value());
    if (review) {
        m_revision->setText(reviewRevisionLine(*review));
        m_detected->setText(reviewDetectedLine(*review));
    }
    const WorkspaceSession* session = m_model.workspaceSession();
    // Approve stays disabled while no session exists, even when a review is shown.
    m_approve->setEnabled(session && session->canApproveWorkspaceUpdate(entry));
}
