#pragma once

#include "library/SkillModels.h"
#include "ui/kit/AdaptiveGridLayout.h"

#include <QDateTime>
#include <QWidget>

class AppModel;
class RootCard;
class SkillCatalog;
class SkillInstalls;
class SectionHeading;

// A titled grid of directory cards. A card stays the same widget for the same directory while
// directories come and go around it.
class RootSection : public QWidget {
    Q_OBJECT

public:
    RootSection(AppModel& model, SkillCatalog& catalog, SkillInstalls& installs,
                const QString& title, const QString& summary, GridColumns columns,
                QWidget* parent = nullptr);

    SectionHeading* heading() const { return m_heading; }
    // The cards in grid order.
    QList<RootCard*> cards() const { return m_cards; }
    // Shows these roots in this order; scan ages are measured from `now`.
    void setRoots(const QList<SkillRoot>& roots, const QDateTime& now);

private:
    AppModel& m_model;
    SkillCatalog& m_catalog;
    SkillInstalls& m_installs;
    SectionHeading* m_heading;
    QWidget* m_grid;
    AdaptiveGridLayout* m_gridLayout;
    QList<RootCard*> m_cards;
};
