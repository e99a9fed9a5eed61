/*
 * Edits a skill's template variables and compares them with the placeholders found in its body.
 * TemplateVariablesSection detects placeholders in the effective body, offers to import the ones
 * no variable defines, and keeps one TemplateVariableEditor per variable, pointing each at its
 * variable id. Each editor writes every change in its four fields into that variable through
 * write, and redraws the fields from item(). Its Remove button deletes the variable. The section's
 * buttons act on the entry recorded by the last syncWidgets; each editor acts on the entry last
 * given to edit.
 */
#include "ui/detail/TemplateVariablesSection.h"

#include "editing/TemplateVariables.h"
#include "model/SkillExtras.h"
#include "ui/detail/GrowingTextField.h"
#include "ui/kit/ButtonRole.h"
#include "ui/kit/DataLabel.h"
#include "ui/kit/Metrics.h"
#include "ui/kit/ReusedRows.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QVBoxLayout>

namespace {

// Vertical spacing between the rows of one variable editor.
constexpr int kEditorRowSpacing = Spacing::m;
// Caps the placeholder field so the display name field takes the extra width.
constexpr int kPlaceholderFieldWidth = 180;

// Wraps a name in double braces: "topic" becomes "{{topic}}", and an empty name gives "{{}}".
QString token(const QString& name) {
    return QStringLiteral("{{") + name + QStringLiteral("}}");
}

} // namespace

QStringList undefinedTemplatePlaceholders(const QStringList& detected,
                                          const QList<SkillTemplateVariable>& variables) {
    // Defined placeholders go into a hash set so each detected name is a single lookup.
    QSet<QString> defined;
    for (const SkillTemplateVariable& variable : variables)
        defined.insert(variable.placeholder);
    QStringList undefined;
    // The result keeps the detected order and any repeats. Detected [topic, tone, topic] with one
    // variable whose placeholder is "tone" gives [topic, topic]. Matching is exact, so a name that
    // differs in case or spacing counts as undefined.
    for (const QString& name : detected) {
        if (!defined.contains(name))
            undefined.append(name);
    }
    return undefined;
}

TemplateVariableEditor::TemplateVariableEditor(SkillExtras& extras, QWidget* parent)
    : FeatureItemEditorOf(extras, kEditorRowSpacing, parent)
    , m_name(new QLineEdit(this))
    , m_placeholder(new QLineEdit(this))
    , m_defaultValue(new GrowingTextField(this))
    , m_notes(new GrowingTextField(this))
    , m_preview(makeTextLabel(Theme::TextStyle::caption2, TextTone::secondary, this)) {
    setObjectName(QStringLiteral("templateVariableEditor"));
    auto* firstRow = Layout::row(Spacing::s);
    m_name->setObjectName(QStringLiteral("variableNameField"));
    m_name->setPlaceholderText(QStringLiteral("Display name"));
    firstRow->addWidget(m_name, 1);
    // The literal braces around the placeholder field show how the token is written, so the field
    // holds only the bare name.
    DataLabel* open = makeTextLabel(Theme::TextStyle::body, TextTone::secondary, this);
    open->setText(QStringLiteral("{{"));
    firstRow->addWidget(open);
    m_placeholder->setObjectName(QStringLiteral("variablePlaceholderField"));
    m_placeholder->setPlaceholderText(QStringLiteral("placeholder"));
    m_placeholder->setMaximumWidth(kPlaceholderFieldWidth);
    firstRow->addWidget(m_placeholder, 1);
    DataLabel* close = makeTextLabel(Theme::TextStyle::body, TextTone::secondary, this);
    close->setText(QStringLiteral("}}"));
    firstRow->addWidget(close);
    auto* remove = new QPushButton(QStringLiteral("Remove"), this);
    remove->setObjectName(QStringLiteral("removeVariableButton"));
    setButtonRole(remove, ButtonRole::destructive);
    firstRow->addWidget(remove);
    rows()->addLayout(firstRow);

    m_defaultValue->setObjectName(QStringLiteral("variableDefaultField"));
    m_defaultValue->setPlaceholderText(QStringLiteral("Default value"));
    rows()->addWidget(m_defaultValue);
    m_notes->setObjectName(QStringLiteral("variableNotesField"));
    m_notes->setPlaceholderText(QStringLiteral("Notes"));
    rows()->addWidget(m_notes);
    m_preview->setObjectName(QStringLiteral("variablePreview"));
    rows()->addWidget(m_preview);

    // Each field's lambda sets only its own member of the variable.
    bind(m_name, [this](const QString& text) {
        write([&](SkillTemplateVariable& variable) { variable.name = text; });
    });
    bind(m_placeholder, [this](const QString& text) {
        write([&](SkillTemplateVariable& variable) { variable.placeholder = text; });
    });
    bind(m_defaultValue, [this](const QString& text) {
        write([&](SkillTemplateVariable& variable) { variable.defaultValue = text; });
    });
    bind(m_notes, [this](const QString& text) {
        write([&](SkillTemplateVariable& variable) { variable.notes = text; });
    });
    // this-> is needed because, inside the lambda, the local button pointer named remove hides the
    // member function.
    connect(remove, &QPushButton::clicked, this, [this] { this->remove(); });
}

bool TemplateVariableEditor::redraw() {
    const std::optional<SkillTemplateVariable> variable = item();
    // With no variable behind the editor, the fields keep what they showed and false is returned.
    if (!variable)
        return false;
    showText(m_name, variable->name);
    showText(m_placeholder, variable->placeholder);
    showText(m_defaultValue, variable->defaultValue);
    showText(m_notes, variable->notes);
    // The preview follows the stored placeholder, so an empty one shows "Preview token: {{}}".
    m_preview->setText(QStringLiteral("Preview token: ") + token(variable->placeholder));
    return true;
}

TemplateVariablesSection::TemplateVariablesSection(SkillExtras& extras, QWidget* parent)
    : DetailSection(Form::plain, Spacing::m, parent)
    , m_extras(extras)
    , m_import(new QPushButton(QStringLiteral("Import Detected"), body()))
    , m_detected(makeTextLabel(Theme::TextStyle::caption2, TextTone::secondary, body()))
    , m_empty(makeTextLabel(Theme::TextStyle::caption, TextTone::secondary, body())) {
    auto* header = new QHBoxLayout;
    header->addWidget(makeTitle(QStringLiteral("Template Variables")));
    header->addStretch(1);
    m_import->setObjectName(QStringLiteral("importDetectedButton"));
    header->addWidget(m_import);
    auto* add = new QPushButton(QStringLiteral("Add Variable"), body());
    add->setObjectName(QStringLiteral("addVariableButton"));
    header->addWidget(add);
    rows()->addLayout(header);

    DataLabel* about = makeTextLabel(Theme::TextStyle::caption, TextTone::secondary, body());
    about->setText(QStringLiteral("Parameterize reusable prompts with named inputs and preview the "
                                  "rendered result without editing the source skill body."));
    rows()->addWidget(about);

    m_detected->setObjectName(QStringLiteral("detectedPlaceholders"));
    rows()->addWidget(m_detected);

    m_list = addList();
    m_empty->setObjectName(QStringLiteral("noTemplateVariables"));
    m_empty->setText(QStringLiteral("No template variables yet."));
    rows()->addWidget(m_empty);

    connect(m_import, &QPushButton::clicked, this, [this] {
        const std::optional<CatalogEntry> entry = m_entry;
        m_extras.addDetectedTemplateVariables(entry);
    });
    connect(add, &QPushButton::clicked, this, [this] {
        const std::optional<CatalogEntry> entry = m_entry;
        m_extras.addItem<SkillTemplateVariable>(entry);
    });
}

void TemplateVariablesSection::syncWidgets(const SelectedSkill& selected) {
    const CatalogEntry& entry = selected.entry;
    m_entry = entry;
    const QList<SkillTemplateVariable> variables = m_extras.items<SkillTemplateVariable>(entry);
    // Placeholders come from selected.effectiveContent.body, and only names that no variable
    // defines are kept.
    const QStringList undefined = undefinedTemplatePlaceholders(
        templateVariableNames(selected.effectiveContent.body), variables);
    // Import and the detected line show only while some placeholder is undefined; the text is set
    // even when the line is hidden.
    m_import->setVisible(!undefined.isEmpty());
    QStringList tokens;
    for (const QString& name : undefined)
        tokens.append(token(name));
    m_detected->setVisible(!undefined.isEmpty());
    // For undefined [topic, tone] the line reads "Detected placeholders: {{topic}}, {{tone}}".
    m_detected->setText(QStringLiteral("Detected placeholders: ") +
                        tokens.join(QStringLiteral(", ")));

    m_empty->setVisible(variables.isEmpty());
    m_list->parentWidget()->setVisible(!variables.isEmpty());
    // Editors are sized before edit is called on them, since the loop indexes m_editors by the
    // variables' positions.
    resizeRows(m_editors, variables.size(), m_list,
               [this] { return new TemplateVariableEditor(m_extras, m_list->parentWidget()); });
    // Each editor is rebound to a variable by id on every sync, so a reused editor moves to
    // whichever variable now sits at its position.
    for (qsizetype i = 0; i < variables.size(); ++i)
        m_editors.at(i)->edit(entry, variables.at(i).id);
}
