#pragma once

#include "ui/detail/DetailSection.h"
#include "ui/detail/FeatureItemEditor.h"

class AppModel;
class BorderedTextEditor;
class DataLabel;
class QBoxLayout;
class QLineEdit;
class QPushButton;

// One example prompt of an entry: its title, "Copy Prompt" and "Remove", the prompt, the
// expected outcome and when it last changed.
class ExamplePromptEditor : public FeatureItemEditorOf<SkillExamplePrompt> {
    Q_OBJECT

public:
    explicit ExamplePromptEditor(AppModel& model, QWidget* parent = nullptr);

protected:
    bool redraw() override;

private:
    QLineEdit* m_title;
    QPushButton* m_copy;
    BorderedTextEditor* m_prompt;
    BorderedTextEditor* m_outcome;
    DataLabel* m_updatedAt;
    // The prompt as last drawn, which "Copy Prompt" copies.
    QString m_shownPrompt;
};

// The entry's example prompts: few-shot invocations and the outcomes the user expects, kept
// beside the skill without touching its files.
class ExamplePromptsSection : public DetailSection {
    Q_OBJECT

public:
    explicit ExamplePromptsSection(AppModel& model, QWidget* parent = nullptr);

    void syncWidgets(const SelectedSkill& selected) override;
    ModelChanges followedChanges() const override { return ModelChange::extras; }

private:
    AppModel& m_model;
    std::optional<CatalogEntry> m_entry;
    QBoxLayout* m_list;
    QList<ExamplePromptEditor*> m_editors;
    DataLabel* m_empty;
};
