#pragma once

#include "ui/detail/DetailSection.h"
#include "ui/detail/FeatureItemEditor.h"

class DataLabel;
class GrowingTextField;
class QBoxLayout;
class QLineEdit;
class QPushButton;
class SkillExtras;

// One template variable: its display name, the placeholder it fills, its default value and
// notes, and the token it stands for.
class TemplateVariableEditor : public FeatureItemEditorOf<SkillTemplateVariable> {
    Q_OBJECT

public:
    explicit TemplateVariableEditor(SkillExtras& extras, QWidget* parent = nullptr);

protected:
    bool redraw() override;

private:
    QLineEdit* m_name;
    QLineEdit* m_placeholder;
    GrowingTextField* m_defaultValue;
    GrowingTextField* m_notes;
    DataLabel* m_preview;
};

// The placeholders of the entry's body that no variable of the entry fills yet, in the order
// they first appear.
QStringList undefinedTemplatePlaceholders(const QStringList& detected,
                                          const QList<SkillTemplateVariable>& variables);

// The entry's template variables: named inputs for the placeholders of its body, and the
// placeholders found in the body that have no variable yet, ready to import.
class TemplateVariablesSection : public DetailSection {
    Q_OBJECT

public:
    explicit TemplateVariablesSection(SkillExtras& extras, QWidget* parent = nullptr);

    void syncWidgets(const SelectedSkill& selected) override;
    ModelChanges followedChanges() const override {
        return ModelChange::draft | ModelChange::extras;
    }

private:
    SkillExtras& m_extras;
    std::optional<CatalogEntry> m_entry;
    QPushButton* m_import;
    DataLabel* m_detected;
    QBoxLayout* m_list;
    QList<TemplateVariableEditor*> m_editors;
    DataLabel* m_empty;
};
