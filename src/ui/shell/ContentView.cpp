/*
 * Builds the main window's content and keeps it in step with the app model. The constructor puts
 * the sidebar beside a stack of destination screens, lays the welcome screen over both, and
 * connects model signals to four refresh methods. refreshDestination picks the page,
 * refreshWelcome fades the welcome and disables the shell beneath it, refreshSheet opens or
 * dismisses the skill creation dialog, and refreshAlerts keeps at most one message box open.
 * Alerts run in a loop: dueAlert picks one by priority, openAlert records what the box was built
 * from in the m_shown fields, and alertClosed acts on the clicked button, clears the model state
 * and calls refreshAlerts for the next alert.
 */
#include "ui/shell/ContentView.h"

#include "model/AppModel.h"
#include "model/GitHubSources.h"
#include "model/SkillCatalog.h"
#include "model/SkillInstalls.h"
#include "model/WorkspaceSession.h"
#include "ui/kit/ButtonRole.h"
#include "ui/kit/Metrics.h"
#include "ui/kit/ModelTask.h"
#include "ui/screens/DirectoriesView.h"
#include "ui/screens/ExperimentsView.h"
#include "ui/screens/GitHubSourceQuickAddView.h"
#include "ui/screens/GitHubSourcesView.h"
#include "ui/screens/SettingsView.h"
#include "ui/shell/FirstLaunchWelcomeScreen.h"
#include "ui/shell/SidebarView.h"
#include "ui/shell/SkillCreationModalView.h"
#include "ui/shell/SkillsWorkspaceView.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QStackedWidget>

// The count decides the plural: 1 gives "1 changed file", and any other count, 0 included, adds
// the "s", as in "3 changed files".
QString gitHubUpdateMessage(const QString& sourceName, qsizetype changedFiles) {
    return QStringLiteral("%1 has %2 changed file%3 waiting for approval.")
        .arg(sourceName)
        .arg(changedFiles)
        .arg(changedFiles == 1 ? QString() : QStringLiteral("s"));
}

// Empty when the entry has no binding or the binding has no pending review; otherwise the remote
// revision number is written out in decimal.
QString hostedWorkspaceUpdateMessage(const CatalogEntry& entry) {
    if (!entry.binding || !entry.binding->pendingWorkspaceReview)
        return QString();
    // Joined, not formatted: a name holding "%1" must come through as written.
    return entry.displayName() + QStringLiteral(" has hosted workspace revision ") +
           QString::number(entry.binding->pendingWorkspaceReview->remoteRevision) +
           QStringLiteral(" ready for review.");
}

GridColumns ContentView::directoryGridColumns() {
    return {2, 288, 520, Spacing::l};
}

GridColumns ContentView::sourceGridColumns() {
    return {2, 288, 520, Spacing::l};
}

// Initializers run in member declaration order, so m_shell exists before the sidebar and stack
// parented to it, and the stack exists before the skills screen. The welcome screen is a child of
// this view rather than of the shell, so disabling the shell leaves it usable.
ContentView::ContentView(AppModel& model, SkillDraftingService& draftingService,
                         QSettings& sceneStorage, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_draftingService(draftingService)
    , m_shell(new QWidget(this))
    , m_sidebar(new SidebarView(model, model.catalog(), m_shell))
    , m_destinations(new QStackedWidget(m_shell))
    , m_skills(new SkillsWorkspaceView(model, sceneStorage, m_destinations))
    , m_welcome(new FirstLaunchWelcomeScreen(this))
    , m_welcomeFade(new QPropertyAnimation(this)) {
    setObjectName(QStringLiteral("contentView"));
    // The shell is the only laid-out child; the welcome stays out of the layout and is sized by
    // hand in resizeEvent and refreshWelcome, so it can cover everything.
    auto* layout = Layout::row(Spacing::none, this);
    layout->addWidget(m_shell);
    auto* shellLayout = Layout::row(Spacing::none, m_shell);
    shellLayout->addWidget(m_sidebar);
    // Stretch 1 gives all spare width to the destinations; the sidebar keeps its own size.
    shellLayout->addWidget(m_destinations, 1);

    m_destinations->setObjectName(QStringLiteral("destinations"));
    // refreshDestination selects pages by widget, not by index, so the order of these additions
    // does not matter to it.
    m_destinations->addWidget(m_skills);
    m_experiments = new ExperimentsView(model, m_destinations);
    m_destinations->addWidget(m_experiments);
    m_directories = new DirectoriesView(model, model.catalog(), model.installs(),
                                        directoryGridColumns(), m_destinations);
    m_destinations->addWidget(m_directories);
    m_settings = new SettingsView(model, draftingService, m_destinations);
    m_destinations->addWidget(m_settings);
    m_sources = new GitHubSourcesView(model, model.gitHub(), model.installs(), sourceGridColumns(),
                                      m_destinations);
    m_destinations->addWidget(m_sources);

    // The fade has no target yet: refreshWelcome points it at a fresh opacity effect on each
    // change of the welcome's visibility.
    m_welcomeFade->setPropertyName("opacity");
    m_welcomeFade->setDuration(180);
    m_welcomeFade->setEasingCurve(QEasingCurve::InOutQuad);
    // The welcome is hidden only if the model no longer wants it, so a fade-out that ends after
    // the model turned the welcome back on leaves it on screen. Setting a null effect deletes the
    // current one, so each effect lives only as long as its fade.
    connect(m_welcomeFade, &QPropertyAnimation::finished, this, [this] {
        if (!m_model.isShowingFirstLaunchModal())
            m_welcome->hide();
        m_welcome->setGraphicsEffect(nullptr);
    });
    // This does not hide the welcome; it waits for the model's isShowingFirstLaunchModalChanged,
    // while isRunningFirstLaunchMigrationChanged drives the button's syncing state through
    // refreshWelcome.
    connect(m_welcome, &FirstLaunchWelcomeScreen::syncExistingSkillsRequested, this,
            [this] { runModelTask(m_model, m_model.installs().runFirstLaunchMigration()); });
    // Ends onboarding directly; dropping the modal flag makes refreshWelcome fade the welcome out.
    connect(m_welcome, &FirstLaunchWelcomeScreen::startFromScratchRequested, this, [this] {
        m_model.setShowingFirstLaunchModal(false);
        m_model.setCompletedFirstLaunchOnboarding(true);
    });

    connect(&m_model, &AppModel::selectedSidebarDestinationChanged, this,
            &ContentView::refreshDestination);
    connect(&m_model, &AppModel::isShowingFirstLaunchModalChanged, this,
            &ContentView::refreshWelcome);
    connect(&m_model.installs(), &SkillInstalls::isRunningFirstLaunchMigrationChanged, this,
            &ContentView::refreshWelcome);
    // Each of these signals can change which alert is due or whether the open one still is, so all
    // of them call refreshAlerts, which leaves an open, still-due alert in place.
    for (auto changed : {&AppModel::errorMessageChanged, &AppModel::pendingConfirmationChanged})
        connect(&m_model, changed, this, &ContentView::refreshAlerts);
    for (auto changed :
         {&GitHubSources::pendingGitReviewPromptChanged, &GitHubSources::gitSourcesChanged})
        connect(&m_model.gitHub(), changed, this, &ContentView::refreshAlerts);
    // Connected only when the model has a session at construction time.
    if (const WorkspaceSession* session = m_model.workspaceSession())
        connect(session, &WorkspaceSession::pendingWorkspaceReviewPromptChanged, this,
                &ContentView::refreshAlerts);
    // Closing the quick-add popover reruns the check, so alerts held back while it was open come
    // up then.
    connect(quickAddPopover(), &GitHubSourceQuickAddPopover::dismissed, this,
            &ContentView::refreshAlerts);
    connect(&m_model.catalog(), &SkillCatalog::catalogEntriesChanged, this,
            &ContentView::refreshAlerts);
    connect(&m_model, &AppModel::isShowingSkillCreationModalChanged, this,
            &ContentView::refreshSheet);

    // m_welcomeShown takes the model's flag before refreshWelcome runs, so the first call sees no
    // change and applies the shell enabling without starting a fade.
    refreshDestination();
    m_welcomeShown = m_model.isShowingFirstLaunchModal();
    m_welcome->setVisible(m_welcomeShown);
    refreshWelcome();
    // Alerts need the window on screen; they open once the event loop runs.
    QMetaObject::invokeMethod(this, &ContentView::refreshAlerts, Qt::QueuedConnection);
    // Also queued, and posted after refreshAlerts, so it runs second.
    QMetaObject::invokeMethod(this, &ContentView::refreshSheet, Qt::QueuedConnection);
}

QWidget* ContentView::currentDestination() const {
    return m_destinations->currentWidget();
}

// The welcome is not in a layout, so each resize stretches it over the whole view.
void ContentView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_welcome->setGeometry(rect());
}

// Each destination has one page; a value that matches no case leaves the current page as it is.
void ContentView::refreshDestination() {
    switch (m_model.selectedSidebarDestination()) {
    case SidebarDestination::skills:
        m_destinations->setCurrentWidget(m_skills);
        return;
    case SidebarDestination::experiments:
        m_destinations->setCurrentWidget(m_experiments);
        return;
    case SidebarDestination::directories:
        m_destinations->setCurrentWidget(m_directories);
        return;
    case SidebarDestination::githubSources:
        m_destinations->setCurrentWidget(m_sources);
        return;
    case SidebarDestination::settings:
        m_destinations->setCurrentWidget(m_settings);
        return;
    }
}

// Runs on every modal or migration change. The migrating state and shell enabling are applied each
// time, but a fade starts only when the shown flag flips. The overlay is shown and raised even for
// a fade-out so the fade can be seen; the finished handler hides it. The fade starts from the new
// effect's opacity, 0 when showing and 1 when hiding.
void ContentView::refreshWelcome() {
    const bool showing = m_model.isShowingFirstLaunchModal();
    m_welcome->setMigrating(m_model.installs().isRunningFirstLaunchMigration());
    // Nothing under the welcome takes clicks or keys while it shows.
    m_shell->setEnabled(!showing);
    if (showing == m_welcomeShown)
        return;
    m_welcomeShown = showing;
    // A fresh effect for each flip; installing it deletes the previous one.
    auto* fade = new QGraphicsOpacityEffect(m_welcome);
    fade->setOpacity(showing ? 0.0 : 1.0);
    m_welcome->setGraphicsEffect(fade);
    m_welcome->setGeometry(rect());
    m_welcome->show();
    m_welcome->raise();
    // Focus moves to the welcome only as it comes in, so keys stop going to the disabled shell.
    if (showing)
        m_welcome->setFocus();
    m_welcomeFade->stop();
    m_welcomeFade->setTargetObject(fade);
    m_welcomeFade->setStartValue(fade->opacity());
    m_welcomeFade->setEndValue(showing ? 1.0 : 0.0);
    m_welcomeFade->start();
}

// Priority order: an error beats a confirmation, which beats a GitHub review, which beats a hosted
// review. A review prompt counts only when its source or entry can also be found, so a prompt
// whose source is gone opens nothing.
ContentView::Alert ContentView::dueAlert() const {
    if (m_model.errorMessage())
        return Alert::error;
    if (m_model.pendingConfirmation())
        return Alert::confirmation;
    if (m_model.gitHub().pendingGitReviewPrompt() && m_model.gitHub().pendingGitReviewSource())
        return Alert::gitHubReview;
    if (const WorkspaceSession* session = m_model.workspaceSession();
        session && session->pendingWorkspaceReviewPrompt() && session->workspaceReviewPromptEntry())
        return Alert::hostedReview;
    return Alert::none;
}

// Tells whether the open box still matches the model. An error stays due while any message is set,
// even a different one, which refreshAlerts copies into the box. A confirmation must equal the
// copy shown, and a review prompt must keep the id in m_shownPromptID, so a replaced prompt closes
// the box and reopens it for the new one.
bool ContentView::isStillDue(Alert alert) const {
    switch (alert) {
    case Alert::none:
        return false;
    case Alert::error:
        return m_model.errorMessage().has_value();
    case Alert::confirmation:
        return m_model.pendingConfirmation() == m_shownConfirmation;
    case Alert::gitHubReview:
        return m_model.gitHub().pendingGitReviewPrompt() &&
               m_model.gitHub().pendingGitReviewSource() &&
               m_model.gitHub().pendingGitReviewPrompt()->id == m_shownPromptID;
    case Alert::hostedReview: {
        const WorkspaceSession* session = m_model.workspaceSession();
        return session && session->pendingWorkspaceReviewPrompt() &&
               session->workspaceReviewPromptEntry() &&
               session->pendingWorkspaceReviewPrompt()->id == m_shownPromptID;
    }
    }
    return false;
}

// An open box is kept while still due, or closed without touching the model; then, with none open,
// the highest-priority due alert opens. Example: an error box is open when a confirmation arrives,
// so the error stays; when the model clears the error, this call closes the error box and opens
// the confirmation.
void ContentView::refreshAlerts() {
    if (m_alert) {
        if (isStillDue(m_alertKind)) {
            if (m_alertKind == Alert::error)
                m_alert->setText(*m_model.errorMessage());
            return;
        }
        // done emits finished at once, so alertClosed has cleared m_alert by the time this
        // returns.
        closeAlertForModel();
    }
    // An alert window would close the quick-add popover and the URL typed into it. The popover
    // shows the error of its own add; what else is due waits until it closes.
    if (quickAddPopover()->isVisible())
        return;
    if (const Alert due = dueAlert(); due != Alert::none)
        openAlert(due);
}

// Reaches through the sources screen to its popover; the constructor connects to it, so m_sources
// must be built before that connect.
GitHubSourceQuickAddPopover* ContentView::quickAddPopover() const {
    return m_sources->importRow()->quickAddButton()->popover();
}

// m_closingForModel is true only while the finished handler that done triggers runs, so
// alertClosed forgets the box but writes nothing back to the model.
void ContentView::closeAlertForModel() {
    // The model cleared the state itself: close without clearing it again.
    m_closingForModel = true;
    m_alert->done(0);
    m_closingForModel = false;
}

// The m_shown fields are reset first so values from an earlier alert cannot carry into this one,
// then filled for the chosen kind. Window modality blocks only the parent window, and open()
// returns at once; the answer arrives through finished.
void ContentView::openAlert(Alert alert) {
    // Over the skill creation sheet when it is open, so an error of the sheet's work shows.
    QWidget* parent = m_sheet && m_sheet->isVisible() ? static_cast<QWidget*>(m_sheet) : window();
    auto* box = new QMessageBox(parent);
    // Plain text, so messages and names are shown as written and never read as rich text.
    box->setTextFormat(Qt::PlainText);
    box->setWindowModality(Qt::WindowModal);
    m_shownConfirmation.reset();
    m_shownPromptID.reset();
    m_shownGitHubSourceID.reset();
    m_shownHostedEntry.reset();
    switch (alert) {
    case Alert::none:
        return;
    case Alert::error: {
        box->setObjectName(QStringLiteral("errorAlert"));
        box->setIcon(QMessageBox::Warning);
        box->setWindowTitle(QStringLiteral("Vesk"));
        box->setText(*m_model.errorMessage());
        QPushButton* ok = box->addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
        box->setDefaultButton(ok);
        box->setEscapeButton(ok);
        break;
    }
    case Alert::confirmation: {
        // Copied into m_shownConfirmation so alertClosed runs exactly what the user read, and
        // isStillDue compares the model's slot against this copy.
        const PendingConfirmation confirmation = *m_model.pendingConfirmation();
        m_shownConfirmation = confirmation;
        const QString title =
            confirmation.title.isEmpty() ? QStringLiteral("Confirm Action") : confirmation.title;
        box->setObjectName(QStringLiteral("confirmationDialog"));
        box->setIcon(QMessageBox::Question);
        box->setWindowTitle(title);
        box->setText(title + QStringLiteral("\n\n") + confirmation.message);
        QPushButton* confirm = box->addButton(
            confirmation.confirmTitle,
            confirmation.isDestructive ? QMessageBox::DestructiveRole : QMessageBox::AcceptRole);
        confirm->setObjectName(QStringLiteral("confirmButton"));
        setButtonRole(confirm,
                      confirmation.isDestructive ? ButtonRole::destructive : ButtonRole::standard);
        // Cancel is both the default and the escape button, so Return alone never confirms, even a
        // destructive action.
        QPushButton* cancel = box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
        box->setEscapeButton(cancel);
        box->setDefaultButton(cancel);
        break;
    }
    case Alert::gitHubReview: {
        // dueAlert required both the source and the prompt, which covers these dereferences. A
        // source with no pending update reports 0 files, reading "0 changed files".
        const GitRepositorySource source = *m_model.gitHub().pendingGitReviewSource();
        m_shownPromptID = m_model.gitHub().pendingGitReviewPrompt()->id;
        m_shownGitHubSourceID = source.id;
        box->setObjectName(QStringLiteral("gitHubUpdateAlert"));
        box->setIcon(QMessageBox::Information);
        box->setWindowTitle(QStringLiteral("GitHub Update Ready"));
        box->setText(QStringLiteral("GitHub Update Ready\n\n") +
                     gitHubUpdateMessage(
                         source.name,
                         source.pendingUpdate ? source.pendingUpdate->changedFilePaths.size() : 0));
        // alertClosed tells the outcomes apart by object name: reviewNowButton, laterButton, or
        // anything else, such as Dismiss or closing the window, which only drops the prompt.
        QPushButton* reviewNow =
            box->addButton(QStringLiteral("Review Now"), QMessageBox::AcceptRole);
        reviewNow->setObjectName(QStringLiteral("reviewNowButton"));
        box->addButton(QStringLiteral("Later"), QMessageBox::ActionRole)
            ->setObjectName(QStringLiteral("laterButton"));
        box->setEscapeButton(box->addButton(QStringLiteral("Dismiss"), QMessageBox::RejectRole));
        box->setDefaultButton(reviewNow);
        break;
    }
    case Alert::hostedReview: {
        const WorkspaceSession& session = *m_model.workspaceSession();
        // The entry is copied into m_shownHostedEntry so the review or deferral goes to this entry
        // even if the session's prompt moves on.
        const CatalogEntry entry = *session.workspaceReviewPromptEntry();
        m_shownPromptID = session.pendingWorkspaceReviewPrompt()->id;
        m_shownHostedEntry = entry;
        box->setObjectName(QStringLiteral("hostedUpdateAlert"));
        box->setIcon(QMessageBox::Information);
        box->setWindowTitle(QStringLiteral("Hosted Workspace Update Ready"));
        box->setText(QStringLiteral("Hosted Workspace Update Ready\n\n") +
                     hostedWorkspaceUpdateMessage(entry));
        QPushButton* reviewNow =
            box->addButton(QStringLiteral("Review Now"), QMessageBox::AcceptRole);
        reviewNow->setObjectName(QStringLiteral("reviewNowButton"));
        box->addButton(QStringLiteral("Later"), QMessageBox::ActionRole)
            ->setObjectName(QStringLiteral("laterButton"));
        box->setEscapeButton(box->addButton(QStringLiteral("Dismiss"), QMessageBox::RejectRole));
        box->setDefaultButton(reviewNow);
        break;
    }
    }
    // m_alertKind lets isStillDue test the open box; the finished lambda captures the box and kind
    // by value, so each box is handled as what it was built for.
    m_alert = box;
    m_alertKind = alert;
    connect(box, &QMessageBox::finished, this, [this, box, alert] { alertClosed(box, alert); });
    box->open();
    // Some window managers map a dialog without focusing it (the start-up alerts came up that
    // way), so it asks for the focus: Return and Escape must reach it.
    box->activateWindow();
}

// Everything needed is read first, since the model calls below can fire signals that reach
// refreshAlerts and reset the m_shown fields for a new alert. m_alert is cleared only if it still
// points at this box. Unless the model closed it, each kind then writes back: an error is cleared,
// a confirmation runs or is cancelled, a review is started, deferred or just dropped. Last,
// refreshAlerts opens what is due next.
void ContentView::alertClosed(QMessageBox* box, Alert alert) {
    // deleteLater keeps the box valid for the reads below; deletion waits for the event loop.
    box->deleteLater();
    // Taken before anything else opens an alert, which would forget the one shown.
    const QString clicked = box->clickedButton() ? box->clickedButton()->objectName() : QString();
    // Only the confirm button confirms; Cancel, Escape and closing the window all cancel.
    const std::optional<PendingConfirmation> confirmed =
        alert == Alert::confirmation && clicked == QStringLiteral("confirmButton")
            ? m_shownConfirmation
            : std::nullopt;
    const std::optional<QUuid> gitHubSourceID = m_shownGitHubSourceID;
    const std::optional<CatalogEntry> hostedEntry = m_shownHostedEntry;
    if (m_alert == box) {
        m_alert = nullptr;
        m_alertKind = Alert::none;
    }
    // Its caller, refreshAlerts, goes on to open the next alert itself.
    if (m_closingForModel)
        return;
    switch (alert) {
    case Alert::none:
        break;
    case Alert::error:
        m_model.setErrorMessage(std::nullopt);
        break;
    case Alert::confirmation:
        // Confirming runs the action the user saw; the model clears the slot as it starts.
        if (confirmed)
            runModelTask(m_model, m_model.confirmPendingConfirmation(*confirmed));
        else
            m_model.setPendingConfirmation(std::nullopt);
        break;
    case Alert::gitHubReview:
        // The source the alert was built for; every way of closing it drops the prompt.
        if (gitHubSourceID && clicked == QStringLiteral("reviewNowButton"))
            m_model.gitHub().reviewGitHubUpdateNow(*gitHubSourceID);
        else if (gitHubSourceID && clicked == QStringLiteral("laterButton"))
            m_model.gitHub().deferGitHubReview(*gitHubSourceID);
        m_model.gitHub().setPendingGitReviewPrompt(std::nullopt);
        break;
    case Alert::hostedReview:
        // The entry the alert was built for; every way of closing it drops the prompt.
        if (WorkspaceSession* session = m_model.workspaceSession()) {
            if (hostedEntry && clicked == QStringLiteral("reviewNowButton"))
                session->reviewWorkspaceUpdateNow(*hostedEntry);
            else if (hostedEntry && clicked == QStringLiteral("laterButton"))
                session->deferWorkspaceReview(*hostedEntry);
            session->setPendingWorkspaceReviewPrompt(std::nullopt);
        }
        break;
    }
    refreshAlerts();
}

// The sheet is created on demand and held in a QPointer. Its finished handler deletes it later,
// clears m_sheet only if it is still this sheet, and sets the model's flag to false, which covers
// the user closing it. When the model drops the flag while the sheet is open, it is closed through
// dismiss().
void ContentView::refreshSheet() {
    const bool showing = m_model.isShowingSkillCreationModal();
    if (showing && !m_sheet) {
        auto* sheet = new SkillCreationModalView(m_model, m_model.catalog(), m_model.editor(),
                                                 m_draftingService, window());
        m_sheet = sheet;
        connect(sheet, &QDialog::finished, this, [this, sheet] {
            sheet->deleteLater();
            if (m_sheet == sheet)
                m_sheet = nullptr;
            m_model.setShowingSkillCreationModal(false);
        });
        sheet->open();
    } else if (!showing && m_sheet) {
        m_sheet->dismiss();
    }
}
