#pragma once

#include "library/SkillModels.h"
#include "ui/kit/AdaptiveGridLayout.h"
#include "ui/kit/ScreenFrame.h"

class AppModel;
class HeroCard;
class RootSection;
class ScreenCard;
class SkillCatalog;
class SkillInstalls;

// The directories screen: every skill directory Vesk scans, those the user added apart from
// those Vesk found, with what each one allows. With no directories at all it says so instead.
class DirectoriesView : public ScreenFrame {
    Q_OBJECT

public:
    DirectoriesView(AppModel& model, SkillCatalog& catalog, SkillInstalls& installs,
                    GridColumns directoryGridColumns, QWidget* parent = nullptr);

    // The roots the user added, and those Vesk found, each in the model's order.
    static QList<SkillRoot> managedRoots(const QList<SkillRoot>& roots);
    static QList<SkillRoot> discoveredRoots(const QList<SkillRoot>& roots);

    HeroCard* hero() const { return m_hero; }
    ScreenCard* emptyState() const { return m_emptyState; }
    RootSection* managedSection() const { return m_managed; }
    RootSection* discoveredSection() const { return m_discovered; }
    ScreenCard* guidance() const { return m_guidance; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refreshFromModel();

    AppModel& m_model;
    SkillCatalog& m_catalog;
    SkillInstalls& m_installs;
    HeroCard* m_hero;
    ScreenCard* m_emptyState;
    RootSection* m_managed;
    RootSection* m_discovered;
    ScreenCard* m_guidance;
};
