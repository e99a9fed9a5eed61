#pragma once

#include "ui/detail/DetailSection.h"
#include "ui/detail/FeatureItemEditor.h"

class BorderedTextEditor;
class Clock;
class DataLabel;
class DesktopServices;
class QBoxLayout;
class QLineEdit;
class QPushButton;
class SkillExtras;

// One example prompt of an entry: its title, "Copy Prompt" and "Remove", the prompt, the
// expected outcome and when it last changed.
class ExamplePromptEditor : public FeatureItemEditorOf<SkillExamplePrompt> {
    Q_OBJECT

public:
    ExamplePromptEditor(SkillExtras& extras, const Clock& clock, DesktopServices& desktopServices,
                        QWidget* parent = nullptr);

protected:
    bool redraw() override;

private:
    DesktopServices& m_desktopServices;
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
    ExamplePromptsSection(SkillExtras& extras, const Clock& clock, DesktopServices& desktopServices,
                          QWidget* parent = nullptr);

    void syncWidgets(const SelectedSkill& selected) override;
    ModelChanges followedChanges() const override { return ModelChange::extras; }

private:
    SkillExtras& m_extras;
    const Clock& m_clock;
    DesktopServices& m_desktopServices;
    std::optional<CatalogEntry> m_entry;
    QBoxLayout* m_list;
    QList<ExamplePromptEditor*> m_editors;
    DataLabel* m_empty;
};
