/*
 * Builds the settings screen as a column of cards: a hero, the account panel, a maintenance card
 * with sync and refresh rows, and an onboarding card. Row presses start model work through
 * runModelTask. The model's refreshing and experiment signals both lead to refreshFromModel. That
 * method relabels and disables the two maintenance rows while a refresh runs, and shows the
 * account panel only while the experiment flag is on. The helper's state is fetched on
 * program-made shows and when the panel appears on a visible screen. m_showsCodex keeps the last
 * flag value, so only an off-to-on change counts as appearing.
 */
#include "ui/screens/SettingsView.h"

#include "codex/SkillDraftingService.h"
#include "model/AppModel.h"
#include "ui/kit/HeroCard.h"
#include "ui/kit/ModelTask.h"
#include "ui/kit/SeparatorLine.h"
#include "ui/screens/CodexSettingsSection.h"
#include "ui/screens/SettingsActionRow.h"
#include "ui/screens/SettingsSectionCard.h"

#include <QShowEvent>

QUrl SettingsView::pricingURL() {
    return QUrl(QStringLiteral("https://developers.openai.com/codex/pricing"));
}

QUrl SettingsView::usageDashboardURL() {
    return QUrl(QStringLiteral("https://chatgpt.com/codex/settings/usage"));
}

SettingsView::SettingsView(AppModel& model, SkillDraftingService& draftingService, QWidget* parent)
    : ScreenFrame(960, parent)
    , m_model(model)
    , m_service(draftingService)
    , m_hero(new HeroCard(QStringLiteral("Settings"),
                          QStringLiteral("Manual controls for Vesk maintenance, onboarding, and "
                                         "Codex usage."),
                          QStringLiteral("Use this page to manage your Codex sign-in, inspect "
                                         "live usage buckets, and trigger maintenance or "
                                         "onboarding flows without leaving the app."),
                          false))
    , m_codex(new CodexSettingsSection(model, draftingService, pricingURL(), usageDashboardURL()))
    , m_sync(new SettingsActionRow(
          QStringLiteral("Sync All Skills"),
          QStringLiteral("Apply a manual sync pass across the skills Vesk already knows about."),
          QStringLiteral("arrow.triangle.2.circlepath"), true))
    , m_refresh(new SettingsActionRow(QStringLiteral("Refresh All Skills"),
                                      QStringLiteral("Rescan local roots and refresh tracked "
                                                     "sources so the catalog reflects the latest "
                                                     "state."),
                                      QStringLiteral("arrow.clockwise"), false))
    , m_welcome(
          new SettingsActionRow(QStringLiteral("Reset First-Time Welcome"),
                                QStringLiteral("Show the welcome overlay again immediately so "
                                               "you can test the onboarding flow on "
                                               "demand."),
                                QStringLiteral("sparkles.rectangle.stack"), false)) {
    setObjectName(QStringLiteral("settingsView"));
    addWidget(m_hero, Qt::AlignLeft);
    addWidget(m_codex);

    auto* maintenance = new SettingsSectionCard(
        QStringLiteral("Skill Maintenance"),
        QStringLiteral("Run manual maintenance passes across your local roots, workspace "
                       "bindings, and tracked source skills."));
    maintenance->setObjectName(QStringLiteral("skillMaintenanceCard"));
    m_sync->setObjectName(QStringLiteral("syncAllSkillsRow"));
    maintenance->addContent(m_sync);
    maintenance->addContent(new SeparatorLine);
    m_refresh->setObjectName(QStringLiteral("refreshAllSkillsRow"));
    maintenance->addContent(m_refresh);
    addWidget(maintenance);

    auto* onboarding = new SettingsSectionCard(QStringLiteral("Onboarding"),
                                               QStringLiteral("Testing controls for the first-run "
                                                              "experience."));
    onboarding->setObjectName(QStringLiteral("onboardingCard"));
    m_welcome->setObjectName(QStringLiteral("resetWelcomeRow"));
    // The row's button gets its own title, distinct from the row title, and starts enabled.
    m_welcome->setButton(QStringLiteral("Show Welcome Modal"), false);
    onboarding->addContent(m_welcome);
    addWidget(onboarding);

    // The sync and refresh rows call the same model refresh with different activity messages and a
    // different last flag.
    connect(m_sync, &SettingsActionRow::triggered, this, [this] {
        runModelTask(m_model, m_model.refresh(QStringLiteral("Synced all skills from Settings"),
                                              true, false));
    });
    connect(m_refresh, &SettingsActionRow::triggered, this, [this] {
        runModelTask(m_model, m_model.refresh(QStringLiteral("Refreshed all skills from Settings"),
                                              true, true));
    });
    connect(m_welcome, &SettingsActionRow::triggered, this, &SettingsView::reopenOnboarding);
    // Both signals lead to the same full refresh, so button labels and panel visibility follow
    // either change.
    connect(&m_model, &AppModel::isRefreshingChanged, this, &SettingsView::refreshFromModel);
    connect(&m_model, &AppModel::experimentOverridesChanged, this, &SettingsView::refreshFromModel);
    // Sets labels and panel visibility before any signal arrives. If the flag is already on,
    // m_showsCodex turns true here, but isVisible() is false during construction, so the first
    // showEvent is what fetches the helper's state.
    refreshFromModel();
}

void SettingsView::showEvent(QShowEvent* event) {
    ScreenFrame::showEvent(event);
    // Spontaneous shows come from the window system, such as restoring a minimized window. Only
    // shows made by the program, such as switching to this screen, fetch the account state again.
    if (!event->spontaneous())
        refreshCodexState();
}

// Only the Codex panel shows the helper's state, so without it no helper is started.
void SettingsView::refreshCodexState() {
    if (m_showsCodex)
        runModelTask(m_model, m_service.refreshState());
}

void SettingsView::refreshFromModel() {
    // Example: while refreshing, the sync row reads "Syncing..." and the refresh row
    // "Refreshing...", and both buttons are disabled, since the second argument of setButton is
    // isDisabled.
    const bool refreshing = m_model.isRefreshing();
    m_sync->setButton(refreshing ? QStringLiteral("Syncing...") : QStringLiteral("Sync All Skills"),
                      refreshing);
    m_refresh->setButton(refreshing ? QStringLiteral("Refreshing...")
                                    : QStringLiteral("Refresh All Skills"),
                         refreshing);
    const bool showsCodex = m_model.isExperimentEnabled(ExperimentFlag::skillDraftingAssistant);
    // Trace: flag off then on gives appeared true; on then on gives false. Repeated override
    // signals with the flag already on therefore start no new helper fetch.
    const bool appeared = showsCodex && !m_showsCodex;
    m_showsCodex = showsCodex;
    m_codex->setVisible(showsCodex);
    // The panel that appears on screen shows the account as it is now.
    if (appeared && isVisible())
        refreshCodexState();
}

void SettingsView::reopenOnboarding() {
    // Sets the modal as showing and the onboarding as not completed, then logs the action as model
    // activity.
    m_model.setShowingFirstLaunchModal(true);
    m_model.setCompletedFirstLaunchOnboarding(false);
    m_model.recordActivity(QStringLiteral("Reopened first-launch onboarding"));
}
