#pragma once

#include "ui/kit/ScreenFrame.h"

#include <QUrl>

class AppModel;
class CodexSettingsSection;
class HeroCard;
class SettingsActionRow;
class SkillDraftingService;

// The settings screen: the Codex account and usage (while the skill creation experiment is on),
// full syncs and refreshes of every skill, and the welcome shown again on demand. Showing it
// with the Codex account on screen refreshes that account's state.
class SettingsView : public ScreenFrame {
    Q_OBJECT

public:
    SettingsView(AppModel& model, SkillDraftingService& draftingService, QWidget* parent = nullptr);

    // The Codex pages the account panel links to.
    static QUrl pricingURL();
    static QUrl usageDashboardURL();

    HeroCard* hero() const { return m_hero; }
    CodexSettingsSection* codexSection() const { return m_codex; }
    SettingsActionRow* syncRow() const { return m_sync; }
    SettingsActionRow* refreshRow() const { return m_refresh; }
    SettingsActionRow* welcomeRow() const { return m_welcome; }

    // Shows the first-launch welcome again, now and at the next launch.
    void reopenOnboarding();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refreshFromModel();
    void refreshCodexState();

    AppModel& m_model;
    SkillDraftingService& m_service;
    HeroCard* m_hero;
    CodexSettingsSection* m_codex;
    SettingsActionRow* m_sync;
    SettingsActionRow* m_refresh;
    SettingsActionRow* m_welcome;
    bool m_showsCodex = false;
};
