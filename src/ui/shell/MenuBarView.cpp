/*
 * Builds the fixed-width menu bar panel: a header with a pending-review summary and a status pill,
 * a quick search over the catalog, GitHub and hosted review sections, the latest activity, and
 * Refresh and Open App buttons. The constructor creates fixed pools of rows once, up to each row
 * limit, and wires every button to a row index rather than to an entry. refreshFromModel refills
 * those pools whenever the model, catalog, GitHub sources or workspace session signal a change,
 * and keeps snapshots of what each row shows. A click resolves its index against the snapshot from
 * the last refresh, so it acts on the item the user saw. Most actions emit openMainWindowRequested
 * to bring up the main window.
 */
#include "ui/shell/MenuBarView.h"

#include "installs/GitRepositoryStoreError.h"
#include "library/TextUtilities.h"
#include "model/AppModel.h"
#include "model/GitHubSources.h"
#include "model/SkillCatalog.h"
#include "model/WorkspaceSession.h"
#include "ui/kit/ButtonRole.h"
#include "ui/kit/CatalogBadges.h"
#include "ui/kit/DataLabel.h"
#include "ui/kit/DateText.h"
#include "ui/kit/Metrics.h"
#include "ui/kit/ModelTask.h"
#include "ui/kit/SymbolIcon.h"
#include "ui/kit/TextTone.h"
#include "ui/kit/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The first arg fills %1, then the two-argument arg fills %2 and %3 in order. A count of 1 with
// "GitHub review" gives "1 GitHub review pending", and 3 gives "3 GitHub reviews pending". Callers
// pass only positive counts.
QString counted(qsizetype count, const QString& noun) {
    return QStringLiteral("%1 %2%3 pending").arg(count).arg(noun, count == 1 ? QString() : "s");
}

QLabel* sectionTitle(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(Theme::font(Theme::TextStyle::subheadline, QFont::DemiBold));
    return label;
}

QLabel* caption(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(Theme::font(Theme::TextStyle::caption));
    setTextTone(label, TextTone::secondary);
    return label;
}

// A one-pixel-high rule painted in the theme's separator colour, placed between the panel's
// sections.
class Divider : public QWidget {
public:
    explicit Divider(QWidget* parent)
        : QWidget(parent) {
        setFixedHeight(1);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(rect(), Theme::color(Theme::ColorRole::separator, palette()));
    }
};

// A quick-search result: tool symbol, name and status; the whole row is one button.
class QuickSearchRow : public QPushButton {
public:
    explicit QuickSearchRow(QWidget* parent)
        : QPushButton(parent)
        , m_symbol(new SymbolView(QString(), 14, this))
        , m_name(new DataLabel(this))
        , m_status(new StatusPill(this)) {
        setObjectName(QStringLiteral("quickSearchRow"));
        setFlat(true);
        setAttribute(Qt::WA_Hover);
        setCursor(Qt::PointingHandCursor);
        auto* layout = Layout::row(Spacing::s, this, Spacing::around(Spacing::s, Spacing::xxs));
        layout->addWidget(m_symbol);
        m_name->setElideMode(Qt::ElideRight);
        layout->addWidget(m_name, 1);
        layout->addWidget(m_status);
    }

    void display(const CatalogEntry& entry) {
        m_symbol->setSymbol(toolSymbol(entry.tool()));
        m_name->setText(entry.displayName());
        m_status->setStatus(entry.status);
        setAccessibleName(entry.displayName());
    }

    // The button has no text of its own, because its child widgets carry the content, so its size
    // comes from the row layout.
    QSize sizeHint() const override { return layout()->sizeHint(); }

protected:
    // The base button paint is skipped entirely, so a row at rest shows only its children. The
    // rounded tint appears only while the row is hovered, focused or pressed, and a pressed row
    // uses the stronger selected opacity.
    void paintEvent(QPaintEvent*) override {
        if (!underMouse() && !hasFocus() && !isDown())
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Theme::withAlpha(Theme::color(Theme::ColorRole::primary, palette()),
                                          isDown() ? TintOpacity::selected : TintOpacity::hover));
        painter.drawRoundedRect(QRectF(rect()), 6, 6);
    }

private:
    SymbolView* m_symbol;
    DataLabel* m_name;
    StatusPill* m_status;
};

// A pending review: its name, "New" while unread, a count or why it cannot be reviewed now, and
// the three link buttons.
class ReviewRow : public QWidget {
public:
    explicit ReviewRow(QWidget* parent)
        : QWidget(parent)
        , m_name(new DataLabel(this))
        , m_new(new QLabel(QStringLiteral("New"), this))
        , m_count(new DataLabel(this))
        , m_blocked(makeTextLabel(Theme::TextStyle::caption, TextTone::red, this))
        , m_review(new QPushButton(QStringLiteral("Review"), this))
        , m_later(new QPushButton(QStringLiteral("Later"), this))
        , m_approve(new QPushButton(QStringLiteral("Approve"), this)) {
        setObjectName(QStringLiteral("reviewRow"));
        auto* layout = Layout::column(Spacing::xs, this);
        auto* line = new QHBoxLayout;
        m_name->setFont(Theme::font(Theme::TextStyle::caption, QFont::Medium));
        m_name->setElideMode(Qt::ElideRight);
        line->addWidget(m_name);
        m_new->setObjectName(QStringLiteral("reviewNewBadge"));
        m_new->setFont(Theme::font(Theme::TextStyle::caption2, QFont::DemiBold));
        setTextTone(m_new, TextTone::blue);
        line->addWidget(m_new);
        line->addStretch();
        m_count->setObjectName(QStringLiteral("reviewCount"));
        m_count->setFont(Theme::font(Theme::TextStyle::caption2));
        setTextTone(m_count, TextTone::secondary);
        line->addWidget(m_count);
        layout->addLayout(line);
        m_blocked->setObjectName(QStringLiteral("reviewBlocked"));
        layout->addWidget(m_blocked);
        auto* actions = Layout::row(Spacing::m);
        // Object names come from the button text, so the three buttons are named
        // reviewReviewButton, reviewLaterButton and reviewApproveButton. Renaming a button's text
        // renames its object.
        for (QPushButton* button : {m_review, m_later, m_approve}) {
            button->setObjectName(QStringLiteral("review") + button->text() +
                                  QStringLiteral("Button"));
            setButtonRole(button, ButtonRole::link);
            actions->addWidget(button);
        }
        actions->addStretch();
        layout->addLayout(actions);
    }

    // `blocked`: why the update can be neither reviewed nor approved now, shown in place of the
    // count; empty when it can.
    void display(const QString& name, bool isNew, const QString& count,
                 const QString& blocked = QString()) {
        // With a non-empty `blocked`, the count is cleared and hidden and Review and Approve are
        // hidden, but Later stays visible so the update can still be put off. With an empty
        // `blocked`, the count shows only when it is non-empty.
        m_name->setText(name);
        m_new->setVisible(isNew);
        m_count->setText(blocked.isEmpty() ? count : QString());
        m_count->setVisible(blocked.isEmpty() && !count.isEmpty());
        m_blocked->setText(blocked);
        m_blocked->setVisible(!blocked.isEmpty());
        m_review->setVisible(blocked.isEmpty());
        m_approve->setVisible(blocked.isEmpty());
    }

    QPushButton* reviewButton() const { return m_review; }
    QPushButton* laterButton() const { return m_later; }
    QPushButton* approveButton() const { return m_approve; }

private:
    DataLabel* m_name;
    QLabel* m_new;
    DataLabel* m_count;
    DataLabel* m_blocked;
    QPushButton* m_review;
    QPushButton* m_later;
    QPushButton* m_approve;
};

class ActivityRow : public QWidget {
public:
    explicit ActivityRow(QWidget* parent)
        : QWidget(parent)
        , m_message(new DataLabel(this))
        , m_time(new DataLabel(this)) {
        setObjectName(QStringLiteral("activityRow"));
        auto* layout = Layout::column(Spacing::xxs, this);
        m_message->setObjectName(QStringLiteral("activityMessage"));
        m_message->setFont(Theme::font(Theme::TextStyle::caption));
        m_message->setWordWrap(true);
        layout->addWidget(m_message);
        m_time->setObjectName(QStringLiteral("activityTime"));
        m_time->setFont(Theme::font(Theme::TextStyle::caption2));
        setTextTone(m_time, TextTone::secondary);
        layout->addWidget(m_time);
    }

    // The date is shown as a time of day through DateText::time; the message label wraps, so a
    // long message grows the row in height.
    void display(const ActivityItem& item) {
        m_message->setText(item.message);
        m_time->setText(DateText::time(item.date));
    }

private:
    DataLabel* m_message;
    DataLabel* m_time;
};

} // namespace

// A titled list of pending reviews, with its empty text and a divider under it.
struct MenuBarView::ReviewSection : public QWidget {
    // Builds reviewRowLimit hidden-until-filled rows once. The bottom margin of Spacing::m leaves
    // room between the last row and the closing divider.
    ReviewSection(const QString& objectName, const QString& title, const QString& emptyText,
                  QWidget* parent)
        : QWidget(parent)
        , empty(caption(emptyText, this)) {
        setObjectName(objectName);
        auto* layout = Layout::column(
            Spacing::s, this, QMargins(Spacing::none, Spacing::none, Spacing::none, Spacing::m));
        layout->addWidget(sectionTitle(title, this));
        empty->setObjectName(QStringLiteral("reviewsEmpty"));
        layout->addWidget(empty);
        for (int i = 0; i < reviewRowLimit; ++i) {
            rows.append(new ReviewRow(this));
            layout->addWidget(rows.last());
        }
        layout->addWidget(new Divider(this));
    }

    // Shows `count` rows filled by `fill(row, index)`, or the empty text when there are none.
    void display(qsizetype count, const std::function<void(ReviewRow*, qsizetype)>& fill) {
        // `fill` runs only for rows that will be visible. Hidden rows keep whatever they showed
        // last, which is harmless because they are not shown. A count of 0 shows the empty text
        // and hides every row.
        empty->setVisible(count == 0);
        for (qsizetype i = 0; i < rows.size(); ++i) {
            if (i < count)
                fill(rows[i], i);
            rows[i]->setVisible(i < count);
        }
    }

    QLabel* empty;
    QList<ReviewRow*> rows;
};

// GitHub reviews take precedence: (2, 5) gives "2 GitHub reviews pending", and hosted reviews are
// named only when there are no GitHub ones, so (0, 1) gives "1 hosted review pending".
QString menuBarPendingSummary(qsizetype gitHubReviews, qsizetype hostedReviews) {
    if (gitHubReviews > 0)
        return counted(gitHubReviews, QStringLiteral("GitHub review"));
    if (hostedReviews > 0)
        return counted(hostedReviews, QStringLiteral("hosted review"));
    return QStringLiteral("No pending reviews");
}

MenuBarView::MenuBarView(AppModel& model, SkillCatalog& catalog, GitHubSources& gitHub,
                         WorkspaceSession* workspaceSession, QWidget* parent)
    : QFrame(parent)
    , m_model(model)
    , m_catalog(catalog)
    , m_gitHub(gitHub)
    , m_workspaceSession(workspaceSession)
    , m_layout(new QVBoxLayout(this))
    , m_summary(new DataLabel(this))
    , m_status(new StatusPill(this))
    , m_quickSearch(new QLineEdit(this)) {
    setObjectName(QStringLiteral("menuBarView"));
    // The panel has a fixed width, so long names are elided inside the rows rather than widening
    // the panel.
    setFixedWidth(420);
    setFrameShape(QFrame::StyledPanel);
    m_layout->setContentsMargins(Spacing::around(Spacing::l));
    m_layout->setSpacing(Spacing::m);

    auto* header = new QHBoxLayout;
    auto* titles = Layout::column(Spacing::xxs);
    auto* title = new QLabel(QStringLiteral("Vesk"), this);
    title->setFont(Theme::font(Theme::TextStyle::headline));
    titles->addWidget(title);
    m_summary->setObjectName(QStringLiteral("pendingSummary"));
    m_summary->setFont(Theme::font(Theme::TextStyle::caption));
    setTextTone(m_summary, TextTone::secondary);
    titles->addWidget(m_summary);
    header->addLayout(titles, 1);
    m_status->setObjectName(QStringLiteral("headerStatus"));
    header->addWidget(m_status, 0, Qt::AlignVCenter);
    m_layout->addLayout(header);
    m_layout->addWidget(new Divider(this));

    auto* search = Layout::column(Spacing::s);
    search->addWidget(sectionTitle(QStringLiteral("Quick Search"), this));
    m_quickSearch->setObjectName(QStringLiteral("quickSearchField"));
    m_quickSearch->setPlaceholderText(QStringLiteral("Search skills"));
    m_quickSearch->setClearButtonEnabled(true);
    search->addWidget(m_quickSearch);
    m_quickSearchCaption = caption(QString(), this);
    m_quickSearchCaption->setObjectName(QStringLiteral("quickSearchCaption"));
    search->addWidget(m_quickSearchCaption);
    // Each row captures only its index. The entry is looked up at click time through
    // m_quickSearchIDs, which refreshQuickSearch rebuilds to match the visible rows.
    for (int i = 0; i < quickSearchRowLimit; ++i) {
        auto* row = new QuickSearchRow(this);
        connect(row, &QPushButton::clicked, this, [this, i] { pickQuickSearchResult(i); });
        m_quickSearchRows.append(row);
        search->addWidget(row);
    }
    m_quickSearchEmpty = caption(QString(), this);
    m_quickSearchEmpty->setObjectName(QStringLiteral("quickSearchEmpty"));
    search->addWidget(m_quickSearchEmpty);
    m_layout->addLayout(search);
    m_layout->addWidget(new Divider(this));

    m_gitHubReviews =
        new ReviewSection(QStringLiteral("gitHubReviewsSection"), QStringLiteral("GitHub Reviews"),
                          QStringLiteral("No pending repo updates."), this);
    m_layout->addWidget(m_gitHubReviews);
    // Like the quick-search rows, each review row is bound by index. gitHubReviewSource returns
    // nothing for an index past the last snapshot, so a stale click does nothing.
    for (qsizetype i = 0; i < m_gitHubReviews->rows.size(); ++i) {
        const ReviewRow* row = m_gitHubReviews->rows[i];
        connect(row->reviewButton(), &QPushButton::clicked, this, [this, i] {
            if (const std::optional<GitRepositorySource> source = gitHubReviewSource(i)) {
                // Review starts the review through GitHubSources and then asks for the main
                // window. Later only defers and leaves the panel as it is. Approve hands the task
                // from approveGitHubUpdate to runModelTask with the model.
                m_gitHub.reviewGitHubUpdateNow(source->id);
                Q_EMIT openMainWindowRequested();
            }
        });
        connect(row->laterButton(), &QPushButton::clicked, this, [this, i] {
            if (const std::optional<GitRepositorySource> source = gitHubReviewSource(i))
                m_gitHub.deferGitHubReview(source->id);
        });
        connect(row->approveButton(), &QPushButton::clicked, this, [this, i] {
            if (const std::optional<GitRepositorySource> source = gitHubReviewSource(i))
                runModelTask(m_model, m_gitHub.approveGitHubUpdate(*source));
        });
    }
    m_hostedReviews =
        new ReviewSection(QStringLiteral("hostedReviewsSection"), QStringLiteral("Hosted Reviews"),
                          QStringLiteral("No hosted workspace updates pending review."), this);
    m_layout->addWidget(m_hostedReviews);
    // A hosted row holds an entry only while the session exists, so its actions find it.
    for (qsizetype i = 0; i < m_hostedReviews->rows.size(); ++i) {
        const ReviewRow* row = m_hostedReviews->rows[i];
        connect(row->reviewButton(), &QPushButton::clicked, this, [this, i] {
            if (const std::optional<CatalogEntry> entry = hostedReviewEntry(i)) {
                m_workspaceSession->reviewWorkspaceUpdateNow(*entry);
                Q_EMIT openMainWindowRequested();
            }
        });
        connect(row->laterButton(), &QPushButton::clicked, this, [this, i] {
            if (const std::optional<CatalogEntry> entry = hostedReviewEntry(i))
                m_workspaceSession->deferWorkspaceReview(*entry);
        });
        connect(row->approveButton(), &QPushButton::clicked, this, [this, i] {
            if (const std::optional<CatalogEntry> entry = hostedReviewEntry(i))
                runModelTask(m_model, m_workspaceSession->approveWorkspaceUpdate(*entry));
        });
    }

    auto* activity = Layout::column(Spacing::s);
    activity->addWidget(sectionTitle(QStringLiteral("Latest Activity"), this));
    m_activityEmpty = caption(QStringLiteral("No activity recorded yet."), this);
    m_activityEmpty->setObjectName(QStringLiteral("activityEmpty"));
    activity->addWidget(m_activityEmpty);
    for (int i = 0; i < activityRowLimit; ++i) {
        auto* row = new ActivityRow(this);
        m_activityRows.append(row);
        activity->addWidget(row);
    }
    m_layout->addLayout(activity);
    m_layout->addWidget(new Divider(this));

    auto* footer = new QHBoxLayout;
    auto* refresh = new QPushButton(QStringLiteral("Refresh"), this);
    refresh->setObjectName(QStringLiteral("menuBarRefreshButton"));
    auto* openApp = new QPushButton(QStringLiteral("Open App"), this);
    openApp->setObjectName(QStringLiteral("openAppButton"));
    footer->addWidget(refresh);
    footer->addStretch();
    footer->addWidget(openApp);
    m_layout->addLayout(footer);
    // Refresh hands the model's refreshAll task to runModelTask. Open App simply forwards the
    // click as openMainWindowRequested.
    connect(refresh, &QPushButton::clicked, this,
            [this] { runModelTask(m_model, m_model.refreshAll()); });
    connect(openApp, &QPushButton::clicked, this, &MenuBarView::openMainWindowRequested);

    // Typing refreshes only the search rows. The other signals rebuild the whole panel, and that
    // rebuild ends with a search refresh too.
    connect(m_quickSearch, &QLineEdit::textChanged, this, &MenuBarView::refreshQuickSearch);
    connect(&m_gitHub, &GitHubSources::gitSourcesChanged, this, &MenuBarView::refreshFromModel);
    // Iterating over member-function pointers connects both model change signals to the same full
    // refresh.
    for (auto changed : {&AppModel::activityChanged, &AppModel::experimentOverridesChanged})
        connect(&m_model, changed, this, &MenuBarView::refreshFromModel);
    // The session is optional, so its three signals are connected only when one was given.
    if (m_workspaceSession) {
        for (auto changed :
             {&WorkspaceSession::workspaceChanged, &WorkspaceSession::bindingsChanged,
              &WorkspaceSession::pendingWorkspaceReviewPromptChanged})
            connect(m_workspaceSession, changed, this, &MenuBarView::refreshFromModel);
    }
    connect(&m_catalog, &SkillCatalog::catalogEntriesChanged, this, &MenuBarView::refreshFromModel);
    // Fills the panel once at construction, because none of the connected signals has fired yet.
    refreshFromModel();
}

// Rebuilds every section from current data and replaces the row snapshots, so row indices always
// match what is on screen after this returns.
void MenuBarView::refreshFromModel() {
    const QList<GitRepositorySource> gitHub = m_gitHub.pendingGitHubUpdates();
    const QList<CatalogEntry> hosted =
        m_workspaceSession ? m_workspaceSession->pendingWorkspaceReviews() : QList<CatalogEntry>();
    // An update whose checkout is missing is listed with that reason, as on its card, but it is
    // no review the user can do now: it is not counted, and alone it makes no update available.
    const qsizetype reviewable =
        std::count_if(gitHub.cbegin(), gitHub.cend(), [](const GitRepositorySource& source) {
            return source.hasReviewableUpdate();
        });
    m_summary->setText(menuBarPendingSummary(reviewable, hosted.size()));
    // Example: two pending GitHub sources, both with a missing checkout, and no hosted reviews
    // give a reviewable count of 0. The summary then reads "No pending reviews" and the pill shows
    // a red "Checkout Missing". If one of them were reviewable, the pill would show update
    // available instead.
    if (reviewable > 0 || !hosted.isEmpty())
        m_status->setStatus(CatalogStatus::updateAvailable);
    else if (!gitHub.isEmpty())
        m_status->setPill(QStringLiteral("Checkout Missing"), Theme::NamedColor::red,
                          TintOpacity::badge);
    else
        m_status->setStatus(CatalogStatus::synced);

    // The snapshot comes from the full GitHub list, unreviewable entries included, and is cut at
    // the row limit, so index i here is the source shown in row i.
    m_gitHubReviewSources = gitHub.mid(0, reviewRowLimit);
    // The experiment flag only hides the section. Its rows are still filled, and the summary and
    // status pill still count GitHub updates.
    m_gitHubReviews->setVisible(m_model.isExperimentEnabled(ExperimentFlag::githubReviewQueue));
    m_gitHubReviews->display(
        std::min<qsizetype>(gitHub.size(), reviewRowLimit), [&gitHub](ReviewRow* row, qsizetype i) {
            const GitRepositorySource& source = gitHub[i];
            // The count reads "N files" from the changed paths, for example "3 files". A missing
            // checkout shows the store's missing-checkout message in its place, which also hides
            // Review and Approve for that row.
            row->display(
                source.name, source.pendingUpdate->isUnread,
                QStringLiteral("%1 files").arg(source.pendingUpdate->changedFilePaths.size()),
                source.isCheckoutMissing ? GitRepositoryStoreError::missingCheckout().message()
                                         : QString());
        });
    // The hosted section is visible only when a session exists, has a workspace, and that
    // workspace uses the hosted hub transport. Otherwise the rows are filled but stay hidden.
    m_hostedReviews->setVisible(m_workspaceSession && m_workspaceSession->workspace() &&
                                m_workspaceSession->workspace()->transport ==
                                    WorkspaceTransportKind::hostedHub);
    m_hostedReviewEntries = hosted.mid(0, reviewRowLimit);
    m_hostedReviews->display(
        std::min<qsizetype>(hosted.size(), reviewRowLimit),
        [this, &hosted](ReviewRow* row, qsizetype i) {
            const CatalogEntry& entry = hosted[i];
            const WorkspacePendingReview& review = *entry.binding->pendingWorkspaceReview;
            // The count shows the remote revision after an "r", so revision 42 reads "r42".
            // Approve is enabled or disabled per entry on every refill, while GitHub rows never
            // change their Approve button's enabled state.
            row->display(entry.displayName(), review.isUnread,
                         QStringLiteral("r%1").arg(review.remoteRevision));
            row->approveButton()->setEnabled(m_workspaceSession->canApproveWorkspaceUpdate(entry));
        });

    // Only the first activityRowLimit items are shown. Every widget in m_activityRows was created
    // as an ActivityRow in the constructor, which is what the cast relies on.
    const QList<ActivityItem> activity = m_model.recentActivity();
    m_activityEmpty->setVisible(activity.isEmpty());
    for (qsizetype i = 0; i < m_activityRows.size(); ++i) {
        if (i < activity.size())
            static_cast<ActivityRow*>(m_activityRows[i])->display(activity[i]);
        m_activityRows[i]->setVisible(i < activity.size());
    }
    // Catalog changes reach the search results this way, because refreshFromModel is connected to
    // catalogEntriesChanged.
    refreshQuickSearch();
}

// A query that is only whitespace counts as blank, so it gets the "Recent skills" caption and the
// blank empty text, but the untrimmed query is still what goes to quickSearchResults.
void MenuBarView::refreshQuickSearch() {
    const QString query = m_quickSearch->text();
    const bool blank = trimmedWhitespaceAndNewlines(query).isEmpty();
    m_quickSearchCaption->setText(blank ? QStringLiteral("Recent skills")
                                        : QStringLiteral("Search results"));
    const QList<CatalogEntry> results = m_catalog.quickSearchResults(query);
    // The IDs are rebuilt in row order, one per visible row, so pickQuickSearchResult can map a
    // clicked index straight to an ID.
    m_quickSearchIDs.clear();
    for (qsizetype i = 0; i < m_quickSearchRows.size(); ++i) {
        if (i < results.size()) {
            static_cast<QuickSearchRow*>(m_quickSearchRows[i])->display(results[i]);
            m_quickSearchIDs.append(results[i].id);
        }
        m_quickSearchRows[i]->setVisible(i < results.size());
    }
    m_quickSearchEmpty->setText(blank ? QStringLiteral("No indexed skills yet.")
                                      : QStringLiteral("No skills matched that search."));
    m_quickSearchEmpty->setVisible(results.isEmpty());
}

// Returns a copy from the last refresh's snapshot. An index at or past its size, such as any row
// when the snapshot is empty, yields nothing.
std::optional<GitRepositorySource> MenuBarView::gitHubReviewSource(qsizetype row) const {
    if (row >= m_gitHubReviewSources.size())
        return std::nullopt;
    return m_gitHubReviewSources[row];
}

std::optional<CatalogEntry> MenuBarView::hostedReviewEntry(qsizetype row) const {
    if (row >= m_hostedReviewEntries.size())
        return std::nullopt;
    return m_hostedReviewEntries[row];
}

// Looks the entry up again by ID, so the pick uses current catalog data. An entry that has left
// the catalog since the last refresh is ignored, and the window is not opened.
void MenuBarView::pickQuickSearchResult(int row) {
    if (row >= m_quickSearchIDs.size())
        return;
    const std::optional<CatalogEntry> entry = m_catalog.catalogEntry(m_quickSearchIDs[row]);
    if (!entry)
        return;
    // Unsaved edits are asked about before they go, as for a click in the list; the window then
    // shows the Skills screen with the pick.
    m_catalog.requestSelection(entry);
    // The sidebar switches to Skills only if the selection took effect at once. When
    // requestSelection has to ask first, the window still opens without changing the destination.
    if (m_catalog.selectedEntryID() == entry->id)
        m_model.setSelectedSidebarDestination(SidebarDestination::skills);
    Q_EMIT openMainWindowRequested();
}
