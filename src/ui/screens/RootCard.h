#pragma once

#include "library/SkillModels.h"
#include "ui/kit/ScreenCard.h"

#include <QDateTime>

class AppModel;
class DataLabel;
class LabelValuePill;
class PillLabel;
class QPushButton;
class SelectableText;
class SkillCatalog;
class SkillInstalls;

// One skill directory on the directories screen: its name and path, whether Vesk may install
// into it, its kind and skill count, who added it, its note and its last scan. A directory the
// user added offers "Remove". One Vesk found offers no removal, since discovery would bring it
// back; when it is off (turned off by an earlier build or by hand) its card says so and
// offers "Turn On".
class RootCard : public ScreenCard {
    Q_OBJECT

public:
    // What the status pill and sentence say about a root.
    struct Status {
        QString label;
        Theme::Tint tint;
        QString sentence;
    };
    static Status status(const SkillRoot& root);

    RootCard(AppModel& model, SkillCatalog& catalog, SkillInstalls& installs,
             QWidget* parent = nullptr);

    const SkillRoot& root() const { return m_root; }
    // Shows the root; its scan age is measured from `now`.
    void display(const SkillRoot& root, const QDateTime& now);

private:
    AppModel& m_model;
    SkillCatalog& m_catalog;
    SkillInstalls& m_installs;
    SkillRoot m_root;
    DataLabel* m_name;
    SelectableText* m_path;
    PillLabel* m_statusPill;
    LabelValuePill* m_typePill;
    LabelValuePill* m_skillsPill;
    DataLabel* m_origin;
    DataLabel* m_statusText;
    DataLabel* m_note;
    DataLabel* m_offNote;
    DataLabel* m_scanError;
    DataLabel* m_scanned;
    QPushButton* m_remove;
    QPushButton* m_turnOn;
};
