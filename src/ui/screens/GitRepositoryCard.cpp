/*
 * Builds and fills the card for one tracked git source. The constructor lays out every widget
 * once, in a fixed order inside the card's content layout. display() then only sets texts and
 * toggles visibility from a GitRepositorySource and the screen's flags. display() also keeps a
 * copy of the source in m_source, which the sync policy menu reads to set itself back after a user
 * choice. Every user action leaves the card as a signal: the five buttons forward their clicks,
 * and a menu choice emits updateSyncPolicy. The card never changes the source itself, and until
 * the first display() m_source is a default-constructed source.
 */
#include "ui/screens/GitRepositoryCard.h"

#include "installs/GitRepositoryStoreError.h"
#include "ui/kit/ButtonRole.h"
#include "ui/kit/CardFrame.h"
#include "ui/kit/CatalogBadges.h"
#include "ui/kit/DataLabel.h"
#include "ui/kit/DateText.h"
#include "ui/kit/FitRow.h"
#include "ui/kit/Metrics.h"
#include "ui/kit/PillLabel.h"
#include "ui/kit/SelectableText.h"
#include "ui/kit/TextTone.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

// Between the buttons, in a row or stacked in a column.
constexpr int kButtonSpacing = 10;

// Creates a styled label through makeTextLabel and names it, so each caption can be built in a
// member initialiser already parented to the box or card it sits in.
DataLabel* captionLabel(const QString& objectName, Theme::TextStyle style, TextTone tone,
                        QWidget* parent) {
    DataLabel* label = makeTextLabel(style, tone, parent);
    label->setObjectName(objectName);
    return label;
}

// A rounded box tinted with a state colour, its content a step in from its edge.
CardFrame* tintedBox(const QString& objectName, Theme::NamedColor color, QWidget* parent) {
    auto* box = new CardFrame(parent);
    box->setObjectName(objectName);
    box->setFill(color, TintOpacity::panel);
    box->setRadius(Radius::large);
    // Gives the box its own column layout with medium spacing and margins. The constructor reaches
    // that layout later through layout() to add the captions, and its static_cast there assumes it
    // is a QVBoxLayout.
    Layout::column(Spacing::m, box, Spacing::around(Spacing::m));
    return box;
}

} // namespace

// Keeps the leading seven characters, so a 40-character id such as "abcdef1234..." gives
// "abcdef1". As with QString::left, a shorter string comes back whole and an empty one stays
// empty.
QString GitRepositoryCard::shortCommit(const QString& commit) {
    return commit.left(7);
}

// Members are built in declaration order. So m_errorBox, m_pendingBox, m_syncPolicyRow and
// m_buttons exist before the widgets parented to them, and addButton finds m_buttons ready.
// Reordering the fields in the header would hand those initialisers unbuilt parents.
GitRepositoryCard::GitRepositoryCard(QWidget* parent)
    : ScreenCard(true, Spacing::m, parent)
    , m_name(new DataLabel(this))
    , m_newBadge(new PillLabel(this))
    , m_address(new SelectableText(this))
    , m_status(new StatusPill(this))
    , m_branch(new GitHubMetaPill(QStringLiteral("Branch"), this))
    , m_applied(new GitHubMetaPill(QStringLiteral("Applied"), this))
    , m_fetched(new GitHubMetaPill(QStringLiteral("Fetched"), this))
    , m_tracking(new SelectableText(this))
    , m_syncPolicyRow(new QWidget(this))
    , m_syncPolicy(new QComboBox(m_syncPolicyRow))
    , m_errorBox(tintedBox(QStringLiteral("sourceErrorBox"), Theme::NamedColor::red, this))
    , m_checkoutMissing(captionLabel(QStringLiteral("sourceCheckoutMissing"),
                                     Theme::TextStyle::caption, TextTone::red, m_errorBox))
    , m_error(captionLabel(QStringLiteral("sourceError"), Theme::TextStyle::caption, TextTone::red,
                           m_errorBox))
    , m_pendingBox(tintedBox(QStringLiteral("sourcePendingBox"), Theme::NamedColor::orange, this))
    , m_summary(captionLabel(QStringLiteral("sourceReviewSummary"), Theme::TextStyle::caption,
                             TextTone::secondary, m_pendingBox))
    , m_unapprovedCheckout(captionLabel(QStringLiteral("sourceUnapprovedCheckout"),
                                        Theme::TextStyle::caption, TextTone::secondary,
                                        m_pendingBox))
    , m_notReviewed(captionLabel(QStringLiteral("sourceNotReviewed"), Theme::TextStyle::caption2,
                                 TextTone::blue, m_pendingBox))
    , m_lastReviewed(captionLabel(QStringLiteral("sourceLastReviewed"), Theme::TextStyle::caption2,
                                  TextTone::secondary, m_pendingBox))
    , m_deferred(captionLabel(QStringLiteral("sourceDeferred"), Theme::TextStyle::caption2,
                              TextTone::secondary, m_pendingBox))
    , m_upToDate(captionLabel(QStringLiteral("sourceUpToDate"), Theme::TextStyle::caption,
                              TextTone::secondary, this))
    , m_notFetched(captionLabel(QStringLiteral("sourceNotFetched"), Theme::TextStyle::caption,
                                TextTone::secondary, this))
    , m_sourcesOff(captionLabel(QStringLiteral("sourceOff"), Theme::TextStyle::caption,
                                TextTone::secondary, this))
    , m_buttons(new FitRow(kButtonSpacing, this))
    , m_refresh(addButton(QStringLiteral("Refresh"), QStringLiteral("refreshSourceButton")))
    , m_review(addButton(QStringLiteral("Review"), QStringLiteral("reviewSourceButton")))
    , m_later(addButton(QStringLiteral("Later"), QStringLiteral("laterSourceButton")))
    , m_approve(addButton(QStringLiteral("Approve"), QStringLiteral("approveSourceButton")))
    , m_remove(addButton(QStringLiteral("Remove"), QStringLiteral("removeSourceButton"))) {
    setObjectName(QStringLiteral("gitRepositoryCard"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);

    // Name with its badge over the address, the status at the top right.
    auto* header = Layout::row(Spacing::s);
    auto* titles = Layout::column(Spacing::xs);
    auto* nameRow = Layout::row(Spacing::s);
    m_name->setObjectName(QStringLiteral("sourceName"));
    m_name->setFont(Theme::font(Theme::TextStyle::headline));
    m_name->setWordWrap(true);
    // The name takes the room it needs before it wraps, with the badge right after it.
    nameRow->addWidget(m_name, 1);
    m_newBadge->setObjectName(QStringLiteral("sourceNewBadge"));
    m_newBadge->setFont(Theme::font(Theme::TextStyle::caption2, QFont::DemiBold));
    m_newBadge->setPill(QStringLiteral("New"), Theme::NamedColor::blue, TintOpacity::badge);
    nameRow->addWidget(m_newBadge, 0, Qt::AlignVCenter);
    // display() caps the name at its own text width, so width the stretch-1 name cannot take falls
    // to this trailing stretch and the badge stays right beside the name.
    nameRow->addStretch(0);
    titles->addLayout(nameRow);
    m_address->setObjectName(QStringLiteral("sourceAddress"));
    m_address->setFont(Theme::font(Theme::TextStyle::caption));
    m_address->setMaximumLineCount(2);
    setTextTone(m_address, TextTone::secondary);
    titles->addWidget(m_address);
    header->addLayout(titles, 1);
    m_status->setObjectName(QStringLiteral("sourceStatusPill"));
    header->addWidget(m_status, 0, Qt::AlignTop);
    contentLayout()->addLayout(header);

    auto* facts = Layout::column(Spacing::s);
    // On a narrow card the pills stand in a column rather than cut their commits short.
    auto* pills = new FitRow(Spacing::s, this);
    pills->setObjectName(QStringLiteral("sourcePills"));
    m_branch->setObjectName(QStringLiteral("sourceBranchPill"));
    m_applied->setObjectName(QStringLiteral("sourceAppliedPill"));
    m_fetched->setObjectName(QStringLiteral("sourceFetchedPill"));
    // The pills were created with the card as parent in the initialiser list, before this row
    // existed, so each one is moved under the FitRow that lays them out.
    for (GitHubMetaPill* pill : {m_branch, m_applied, m_fetched}) {
        pill->setParent(pills);
        pills->addWidget(pill);
    }
    facts->addWidget(pills, 0, Qt::AlignLeft);
    m_tracking->setObjectName(QStringLiteral("sourceTracking"));
    m_tracking->setFont(Theme::font(Theme::TextStyle::caption));
    m_tracking->setMaximumLineCount(1);
    setTextTone(m_tracking, TextTone::secondary);
    facts->addWidget(m_tracking);
    contentLayout()->addLayout(facts);

    m_syncPolicyRow->setObjectName(QStringLiteral("sourceSyncPolicyRow"));
    auto* policyRow = Layout::row(Spacing::s, m_syncPolicyRow);
    DataLabel* policyLabel = makeTextLabel(Theme::TextStyle::caption, TextTone::secondary,
                                           m_syncPolicyRow, QFont::DemiBold);
    policyLabel->setText(QStringLiteral("Sync Policy"));
    policyLabel->setWordWrap(false);
    policyRow->addWidget(policyLabel);
    policyRow->addStretch(1);
    m_syncPolicy->setObjectName(QStringLiteral("sourceSyncPolicy"));
    m_syncPolicy->setAccessibleName(QStringLiteral("Sync Policy"));
    m_syncPolicy->setFont(Theme::font(Theme::TextStyle::subheadline));
    // One item per policy, in enumValues order, with the enum's int as item data. Both index
    // lookups for the current policy rely on the items keeping this same order.
    for (GitRepositorySyncPolicy policy : enumValues<GitRepositorySyncPolicy>())
        m_syncPolicy->addItem(title(policy), QVariant::fromValue(int(policy)));
    policyRow->addWidget(m_syncPolicy);
    contentLayout()->addWidget(m_syncPolicyRow);
    // activated fires only on a user's choice, not on setCurrentIndex, so display() setting the
    // index never emits updateSyncPolicy.
    connect(m_syncPolicy, &QComboBox::activated, this, [this](int index) {
        const auto chosen = GitRepositorySyncPolicy(m_syncPolicy->itemData(index).toInt());
        // The menu shows the policy the model holds; it changes when the model republishes.
        {
            // The blocker mutes the menu while it returns to m_source.syncPolicy. The shown value
            // therefore moves only when display() brings a source with the new policy. If the held
            // policy were absent from enumValues, indexOf would give -1 and the menu would show no
            // selection.
            const QSignalBlocker blocker(m_syncPolicy);
            m_syncPolicy->setCurrentIndex(
                int(enumValues<GitRepositorySyncPolicy>().indexOf(m_source.syncPolicy)));
        }
        // Emitted once the menu again shows the held policy; the screen decides whether the choice
        // takes effect.
        Q_EMIT updateSyncPolicy(chosen);
    });

    // This caption's text is fixed here from the store error's message; display() only decides
    // whether it shows.
    m_checkoutMissing->setText(GitRepositoryStoreError::missingCheckout().message());
    m_errorBox->layout()->addWidget(m_checkoutMissing);
    m_errorBox->layout()->addWidget(m_error);
    contentLayout()->addWidget(m_errorBox);

    // QLayout has no addLayout, so the box's layout is cast to the column layout tintedBox gave it
    // before the review lines are nested inside.
    auto* pendingLayout = static_cast<QVBoxLayout*>(m_pendingBox->layout());
    pendingLayout->addWidget(m_summary);
    pendingLayout->addWidget(m_unapprovedCheckout);
    auto* reviewLines = Layout::column(Spacing::xs);
    m_notReviewed->setText(QStringLiteral("This update has not been reviewed yet."));
    reviewLines->addWidget(m_notReviewed);
    reviewLines->addWidget(m_lastReviewed);
    reviewLines->addWidget(m_deferred);
    pendingLayout->addLayout(reviewLines);
    contentLayout()->addWidget(m_pendingBox);

    // These three captions have fixed text. display() shows at most one of them, chosen by whether
    // sources are on and whether a fetch has happened.
    m_upToDate->setText(QStringLiteral("Up to date."));
    contentLayout()->addWidget(m_upToDate);
    m_notFetched->setText(QStringLiteral("Not fetched yet."));
    contentLayout()->addWidget(m_notFetched);
    m_sourcesOff->setText(QStringLiteral("GitHub Skill Sources is off, so this source is not "
                                         "cloned or refreshed. Turn it on in Experiments."));
    contentLayout()->addWidget(m_sourcesOff);

    m_buttons->setObjectName(QStringLiteral("sourceButtons"));
    setButtonRole(m_remove, ButtonRole::destructive);
    contentLayout()->addWidget(m_buttons, 0, Qt::AlignLeft);
    // display() never hides Refresh or Remove; only Review, Later and Approve follow the review
    // state.
    connect(m_refresh, &QPushButton::clicked, this, &GitRepositoryCard::refresh);
    connect(m_review, &QPushButton::clicked, this, &GitRepositoryCard::reviewNow);
    connect(m_later, &QPushButton::clicked, this, &GitRepositoryCard::reviewLater);
    connect(m_approve, &QPushButton::clicked, this, &GitRepositoryCard::approve);
    connect(m_remove, &QPushButton::clicked, this, &GitRepositoryCard::remove);
}

// Each call appends to m_buttons, so the row shows the buttons in the order of the initialiser
// calls: Refresh, Review, Later, Approve, Remove.
QPushButton* GitRepositoryCard::addButton(const QString& text, const QString& objectName) {
    auto* button = new QPushButton(text, m_buttons);
    button->setObjectName(objectName);
    button->setFont(Theme::font(Theme::TextStyle::subheadline));
    m_buttons->addWidget(button);
    return button;
}

// Resets each text and visibility it governs from the arguments alone, so a second call fully
// replaces what the first one showed. The screen supplies reviewSummary as ready-made text.
void GitRepositoryCard::display(const GitRepositorySource& source, bool sourcesEnabled,
                                bool refreshing, bool autoApplyEnabled, bool reviewQueueEnabled,
                                const QString& reviewSummary) {
    // Stored first, so the menu's handler returns to this source's policy after a user choice.
    m_source = source;
    const std::optional<GitRepositoryPendingUpdate>& pending = source.pendingUpdate;

    m_name->setText(source.name);
    // Caps the label at the text's one-line width plus 2 pixels of slack, so the name never
    // stretches past its text. A name wider than the card still wraps below this cap.
    m_name->setMaximumWidth(m_name->fontMetrics().horizontalAdvance(source.name) + 2);
    // The badge needs a pending update still marked unread; no pending update hides it.
    m_newBadge->setVisible(pending && pending->isUnread);
    m_address->setText(source.displayURL());
    // The pill says what is true now: a source the experiment leaves alone is not synced, and
    // a failed refresh outweighs an update it may have fetched before; a refresh under way
    // outweighs what the last one found. An update without its checkout cannot be approved, and
    // a source never fetched knows nothing of its remote.
    const bool neverFetched = source.hasNeverBeenFetched();
    // The first matching case wins. With sources off the pill reads Off even while a refresh runs
    // or an error is stored. Only when no case matches does the catalog status choose between
    // update available and synced.
    if (!sourcesEnabled)
        m_status->setPill(QStringLiteral("Off"), Theme::NamedColor::gray, TintOpacity::badge);
    else if (refreshing)
        m_status->setPill(QStringLiteral("Refreshing…"), Theme::NamedColor::blue,
                          TintOpacity::badge);
    else if (source.scanError)
        m_status->setPill(QStringLiteral("Failed"), Theme::NamedColor::red, TintOpacity::badge);
    else if (source.isCheckoutMissing)
        m_status->setPill(QStringLiteral("Checkout Missing"), Theme::NamedColor::red,
                          TintOpacity::badge);
    else if (neverFetched)
        m_status->setPill(QStringLiteral("Not Fetched"), Theme::NamedColor::gray,
                          TintOpacity::badge);
    else
        m_status->setStatus(pending ? CatalogStatus::updateAvailable : CatalogStatus::synced);

    m_branch->setValue(source.branch);
    const std::optional<QString> applied =
        source.lastAppliedCommit ? std::optional(shortCommit(*source.lastAppliedCommit))
                                 : std::nullopt;
    m_applied->setValue(applied.value_or(QString()));
    m_applied->setVisible(applied.has_value());
    // A fetch that found nothing new is the applied commit again; it is not shown twice.
    const std::optional<QString> fetched =
        source.lastFetchedCommit ? std::optional(shortCommit(*source.lastFetchedCommit))
                                 : std::nullopt;
    m_fetched->setValue(fetched.value_or(QString()));
    // Compares the seven-character forms. With no applied commit, any fetched commit shows; with
    // nothing fetched, the pill hides.
    m_fetched->setVisible(fetched && fetched != applied);
    const std::optional<QString> folder = source.normalizedTrackedSubpath();
    m_tracking->setText(folder ? QStringLiteral("Tracking ") + *folder : QString());
    m_tracking->setVisible(folder.has_value());

    // The menu row appears only with auto-apply on, but its index is kept in step with the source
    // either way.
    m_syncPolicyRow->setVisible(autoApplyEnabled);
    {
        const QSignalBlocker blocker(m_syncPolicy);
        m_syncPolicy->setCurrentIndex(
            int(enumValues<GitRepositorySyncPolicy>().indexOf(source.syncPolicy)));
    }

    // A missing checkout or a fetch error stands in for the pending update until a refresh
    // succeeds; without a checkout there is nothing to approve.
    m_checkoutMissing->setVisible(source.isCheckoutMissing);
    m_error->setText(source.scanError.value_or(QString()));
    m_error->setVisible(source.scanError.has_value());
    // With both a scan error and a missing checkout, the error box shows both captions. Either one
    // alone hides the pending box, even when an update waits.
    const bool showsError = source.scanError || source.isCheckoutMissing;
    m_errorBox->setVisible(showsError);
    // showsPending is true only with no error, a present checkout and a pending update. Each later
    // pending-> access sits behind it, so && short-circuits before an empty optional is read.
    const bool showsPending = !showsError && pending;
    m_pendingBox->setVisible(showsPending);
    m_summary->setText(reviewSummary);
    // A branch that lost the approved commit, a run that ended early or a git command of the
    // user's may have left it there: the card does not guess which.
    const bool unapprovedCheckout = showsPending && source.checkoutHoldsUnapprovedUpdate();
    m_unapprovedCheckout->setText(
        unapprovedCheckout
            ? QStringLiteral("The checkout already holds this update rather than the commit "
                             "approved last. Installed skills keep the approved text until you "
                             "approve it.")
            : QString());
    m_unapprovedCheckout->setVisible(unapprovedCheckout);
    const bool reviewLines = showsPending && reviewQueueEnabled;
    // With the review queue on and the pending box shown, exactly one of the not-reviewed and
    // last-reviewed lines appears, picked by lastViewedAt. The deferred line can join either one.
    m_notReviewed->setVisible(reviewLines && !pending->lastViewedAt);
    const bool viewed = reviewLines && pending->lastViewedAt;
    m_lastReviewed->setText(viewed ? QStringLiteral("Last reviewed ") +
                                         DateText::dateAndTime(*pending->lastViewedAt)
                                   : QString());
    m_lastReviewed->setVisible(viewed);
    const bool deferred = reviewLines && pending->deferredAt;
    m_deferred->setText(deferred ? QStringLiteral("Deferred ") +
                                       DateText::dateAndTime(*pending->deferredAt)
                                 : QString());
    m_deferred->setVisible(deferred);
    // Up to date needs sources on, no error, no pending update and at least one fetch. So a
    // pending update hidden by an error shows neither this line nor the pending box.
    m_upToDate->setVisible(sourcesEnabled && !showsError && !pending && !neverFetched);
    m_notFetched->setVisible(sourcesEnabled && !showsError && neverFetched);
    m_sourcesOff->setVisible(!sourcesEnabled);

    // Without its checkout an update has nothing to show and nothing to approve; it can still be
    // put off.
    const bool reviewButtons = reviewQueueEnabled && pending;
    m_review->setVisible(reviewButtons && source.hasReviewableUpdate());
    m_later->setVisible(reviewButtons);
    m_approve->setVisible(reviewButtons && source.hasReviewableUpdate());
    // Hiding or showing buttons changes the row's preferred size, so the FitRow is asked to
    // recompute it; this can decide whether the buttons sit in a row or stack.
    m_buttons->updateGeometry();
}
