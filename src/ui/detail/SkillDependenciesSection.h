#pragma once

#include "ui/detail/DetailSection.h"
#include "ui/detail/FeatureItemEditor.h"

class DataLabel;
class GrowingTextField;
class QBoxLayout;
class QComboBox;
class QLineEdit;
class SkillCatalog;
class SkillExtras;

// The label of a dependency kind in the kind picker: "Requires", "Suggests", "Delegates To".
QString dependencyKindLabel(SkillDependencyKind kind);

// One reference to another skill: its slug, kind and notes, and which catalog entry the slug
// names, if any.
class DependencyEditor : public FeatureItemEditorOf<SkillDependency> {
    Q_OBJECT

public:
    DependencyEditor(SkillExtras& extras, const SkillCatalog& catalog, QWidget* parent = nullptr);

    // The first other catalog entry whose slug is the reference's slug, trimmed; a skill never
    // matches itself.
    std::optional<CatalogEntry> matchedEntry() const;

protected:
    bool redraw() override;

private:
    const SkillCatalog& m_catalog;
    QLineEdit* m_slug;
    QComboBox* m_kind;
    GrowingTextField* m_notes;
    DataLabel* m_match;
};

// The skills the entry relies on, suggests or hands work to, referenced by slug and kept beside
// the skill.
class SkillDependenciesSection : public DetailSection {
    Q_OBJECT

public:
    SkillDependenciesSection(SkillExtras& extras, const SkillCatalog& catalog,
                             QWidget* parent = nullptr);

    void syncWidgets(const SelectedSkill& selected) override;
    ModelChanges followedChanges() const override { return ModelChange::extras; }

private:
    SkillExtras& m_extras;
    const SkillCatalog& m_catalog;
    std::optional<CatalogEntry> m_entry;
    QBoxLayout* m_list;
    QList<DependencyEditor*> m_editors;
    DataLabel* m_empty;
};
