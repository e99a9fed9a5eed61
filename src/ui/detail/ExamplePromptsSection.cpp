/*
 * Builds the Example Prompts section and the editor for each prompt. The section lists the
 * selected entry's SkillExamplePrompt items from SkillExtras and keeps one ExamplePromptEditor per
 * item, in order. Its Add Example button asks SkillExtras for a new item on the entry from the
 * last sync. Each editor binds its title, prompt and outcome fields to write, which changes its
 * item, and redraw reads the item back into the fields. The Copy Prompt button copies the prompt
 * as redraw last showed it.
 */
#include "ui/detail/ExamplePromptsSection.h"

#include "library/DesktopServices.h"
#include "model/SkillExtras.h"
#include "ui/kit/BorderedTextEditor.h"
#include "ui/kit/ButtonRole.h"
#include "ui/kit/DataLabel.h"
#include "ui/kit/DateText.h"
#include "ui/kit/Metrics.h"
#include "ui/kit/ReusedRows.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Vertical gap between an editor's rows, and the fixed heights of the prompt and outcome editors;
// the prompt's box is the taller of the two.
constexpr int kEditorRowSpacing = Spacing::m;
constexpr int kPromptMinimumHeight = 96;
constexpr int kOutcomeMinimumHeight = 72;

// A caption over a bordered editor.
BorderedTextEditor* addTextBlock(QVBoxLayout* rows, QWidget* parent, const QString& label,
                                 int minimumHeight) {
    // Caption and editor share their own column with the small gap, while `rows` puts the larger
    // gap between blocks.
    auto* block = Layout::column(Spacing::s);
    DataLabel* caption =
        makeTextLabel(Theme::TextStyle::caption, TextTone::primary, parent, QFont::DemiBold);
    caption->setText(label);
    block->addWidget(caption);
    auto* editor = new BorderedTextEditor(parent);
    // Its least height: the editor scrolls rather than pushing the rows below it away.
    editor->setFixedHeight(minimumHeight);
    block->addWidget(editor);
    rows->addLayout(block);
    return editor;
}

} // namespace

ExamplePromptEditor::ExamplePromptEditor(SkillExtras& extras, const Clock& clock,
                                         DesktopServices& desktopServices, QWidget* parent)
    : FeatureItemEditorOf(extras, clock, kEditorRowSpacing, parent)
    , m_desktopServices(desktopServices)
    , m_title(new QLineEdit(this))
    , m_copy(new QPushButton(QStringLiteral("Copy Prompt"), this))
    , m_updatedAt(makeTextLabel(Theme::TextStyle::caption2, TextTone::secondary, this)) {
    setObjectName(QStringLiteral("examplePromptEditor"));
    auto* titleRow = new QHBoxLayout;
    m_title->setObjectName(QStringLiteral("exampleTitleField"));
    m_title->setPlaceholderText(QStringLiteral("Example title"));
    titleRow->addWidget(m_title, 1, Qt::AlignTop);
    m_copy->setObjectName(QStringLiteral("copyPromptButton"));
    titleRow->addWidget(m_copy, 0, Qt::AlignTop);
    // Only the lambda below uses this button, so it is not kept as a member.
    auto* remove = new QPushButton(QStringLiteral("Remove"), this);
    remove->setObjectName(QStringLiteral("removeExampleButton"));
    setButtonRole(remove, ButtonRole::destructive);
    titleRow->addWidget(remove, 0, Qt::AlignTop);
    rows()->addLayout(titleRow);

    m_prompt = addTextBlock(rows(), this, QStringLiteral("Prompt"), kPromptMinimumHeight);
    m_prompt->setObjectName(QStringLiteral("examplePromptText"));
    // The prompt uses a monospaced font and the outcome the ordinary body font.
    m_prompt->editor()->setFont(Theme::monospacedFont(Theme::TextStyle::body));
    m_outcome =
        addTextBlock(rows(), this, QStringLiteral("Expected Outcome"), kOutcomeMinimumHeight);
    m_outcome->setObjectName(QStringLiteral("exampleOutcomeText"));
    m_outcome->editor()->setFont(Theme::font(Theme::TextStyle::body));

    m_updatedAt->setObjectName(QStringLiteral("exampleUpdatedAt"));
    rows()->addWidget(m_updatedAt);

    // Each field's edits go to write with a setter that changes only that field of the item.
    bind(m_title, [this](const QString& text) {
        write([&](SkillExamplePrompt& example) { example.title = text; });
    });
    bind(m_prompt->editor(), [this](const QString& text) {
        write([&](SkillExamplePrompt& example) { example.prompt = text; });
    });
    bind(m_outcome->editor(), [this](const QString& text) {
        write([&](SkillExamplePrompt& example) { example.expectedOutcome = text; });
    });
    connect(m_copy, &QPushButton::clicked, this,
            [this] { m_desktopServices.copyToClipboard(m_shownPrompt); });
    // The local button named remove hides the member function inside this scope, so the call must
    // go through this->.
    connect(remove, &QPushButton::clicked, this, [this] { this->remove(); });
}

bool ExamplePromptEditor::redraw() {
    // When item() yields nothing, redraw returns false and leaves every widget as it was.
    const std::optional<SkillExamplePrompt> example = item();
    if (!example)
        return false;
    showText(m_title, example->title);
    showText(m_prompt->editor(), example->prompt);
    showText(m_outcome->editor(), example->expectedOutcome);
    m_shownPrompt = example->prompt;
    // Copy is disabled for an empty or whitespace-only prompt: "  \n" trims to empty.
    m_copy->setEnabled(!example->prompt.trimmed().isEmpty());
    m_updatedAt->setText(QStringLiteral("Updated ") + DateText::dateAndTime(example->updatedAt));
    return true;
}

ExamplePromptsSection::ExamplePromptsSection(SkillExtras& extras, const Clock& clock,
                                             DesktopServices& desktopServices, QWidget* parent)
    : DetailSection(Form::plain, Spacing::m, parent)
    , m_extras(extras)
    , m_clock(clock)
    , m_desktopServices(desktopServices)
    , m_empty(makeTextLabel(Theme::TextStyle::caption, TextTone::secondary, body())) {
    auto* header = new QHBoxLayout;
    header->addWidget(makeTitle(QStringLiteral("Example Prompts")));
    header->addStretch(1);
    auto* add = new QPushButton(QStringLiteral("Add Example"), body());
    add->setObjectName(QStringLiteral("addExampleButton"));
    header->addWidget(add);
    rows()->addLayout(header);

    DataLabel* about = makeTextLabel(Theme::TextStyle::caption, TextTone::secondary, body());
    about->setText(QStringLiteral("Keep local few-shot examples and expected outcomes alongside a "
                                  "skill without modifying the skill file itself."));
    rows()->addWidget(about);

    m_list = addList();
    m_empty->setObjectName(QStringLiteral("noExamples"));
    m_empty->setText(QStringLiteral("No examples yet. Add one to capture a good invocation and "
                                    "the outcome you want to preserve."));
    rows()->addWidget(m_empty);

    connect(add, &QPushButton::clicked, this, [this] {
        // Uses the entry from the last syncWidgets call; before any sync it is empty, and addItem
        // receives no entry.
        const std::optional<CatalogEntry> entry = m_entry;
        m_extras.addItem<SkillExamplePrompt>(entry);
    });
}

void ExamplePromptsSection::syncWidgets(const SelectedSkill& selected) {
    const CatalogEntry& entry = selected.entry;
    // Kept so that Add Example adds to this entry.
    m_entry = entry;
    const QList<SkillExamplePrompt> examples = m_extras.items<SkillExamplePrompt>(entry);
    m_empty->setVisible(examples.isEmpty());
    // m_list is a layout, so visibility goes through its parent widget, which also parents every
    // editor.
    m_list->parentWidget()->setVisible(!examples.isEmpty());
    // Editors are reused by position. Example: going from an entry with 5 examples to one with 3
    // keeps the first 3 editors and points them at the new items.
    resizeRows(m_editors, examples.size(), m_list, [this] {
        return new ExamplePromptEditor(m_extras, m_clock, m_desktopServices,
                                       m_list->parentWidget());
    });
    for (qsizetype i = 0; i < examples.size(); ++i)
        m_editors.at(i)->edit(entry, examples.at(i).id);
}
