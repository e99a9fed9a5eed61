#include "ui/detail/SkillEditorCard.h"

#include "model/SkillEditor.h"
#include "ui/kit/BorderedTextEditor.h"
#include "ui/kit/DataLabel.h"
#include "ui/kit/ExactPlainText.h"
#include "ui/kit/Metrics.h"
#include "ui/kit/PaletteFollower.h"
#include "ui/kit/Theme.h"

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <cmath>
#include <limits>

namespace {

// Replaces the field's text only when it differs, so the caret of a user who is typing stays.
void showText(QLineEdit* field, const QString& text) {
    if (field->text() == text)
        return;
    const QSignalBlocker blocker(field);
    field->setText(text);
}

// A line edit for a draft's text: it keeps any text whole, where its own limit would cut a
// text longer than 32767 characters as soon as it is shown.
void keepWholeText(QLineEdit* field) {
    field->setMaxLength(std::numeric_limits<int>::max());
}

} // namespace

ToneText editorSaveState(const EditorState& state) {
    if (!state.editable)
        return {QStringLiteral("Read-only"), TextTone::secondary};
    if (state.hasUnsavedChanges)
        return {QStringLiteral("Unsaved changes"), TextTone::orange};
    return {QStringLiteral("Saved"), TextTone::secondary};
}

ToneText editorMessage(const EditorState& state) {
    if (state.editable && state.validationMessage)
        return {*state.validationMessage, TextTone::red};
    if (state.editable && !state.linkedInstall)
        return {state.hasUnsavedChanges
                    ? QStringLiteral("Changes stay local until you save them.")
                    : QStringLiteral("Current on-disk content is loaded into the editor."),
                TextTone::secondary};
    if (state.editable)
        return {state.hasUnsavedChanges
                    ? QStringLiteral("Saving updates the editable linked copy and every installed "
                                     "app directory that points to it.")
                    : QStringLiteral("You are editing the single installed copy that Codex, "
                                     "Claude, and Cursor reference."),
                TextTone::secondary};
    if (state.hasRepositorySkill)
        return {QStringLiteral(
                    "Install this GitHub skill into your local app directories before editing it."),
                TextTone::secondary};
    return {
        QStringLiteral("Install this shared skill into a writable directory before editing it."),
        TextTone::secondary};
}

int editorHeight(const QFont& font, qreal lineCount) {
    const QFontMetricsF metrics(font);
    // Qt gives the descent as a positive distance below the baseline.
    const qreal line = std::ceil(metrics.ascent() + metrics.descent() + metrics.leading());
    return int(std::ceil(line * lineCount)) + 24;
}

SkillEditorCard::SkillEditorCard(SkillEditor& editor, qreal visibleLineCount, QWidget* parent)
    : DetailSection(Form::card, Spacing::m, parent)
    , m_editor(editor)
    , m_saveState(
          makeTextLabel(Theme::TextStyle::caption, TextTone::secondary, body(), QFont::DemiBold))
    , m_name(new QLineEdit(body()))
    , m_description(new QLineEdit(body()))
    , m_bodyBox(new BorderedTextEditor(body()))
    , m_body(m_bodyBox->editor())
    , m_bodyText(new ExactPlainText(m_body))
    , m_message(makeTextLabel(Theme::TextStyle::caption, TextTone::secondary, body()))
    , m_renameTarget(makeTextLabel(Theme::TextStyle::caption2, TextTone::secondary, body())) {
    auto* header = new QHBoxLayout;
    header->addWidget(makeTitle(QStringLiteral("Editor")));
    header->addStretch(1);
    m_saveState->setObjectName(QStringLiteral("editorSaveState"));
    m_saveState->setWordWrap(false);
    header->addWidget(m_saveState);
    rows()->addLayout(header);

    m_name->setObjectName(QStringLiteral("skillNameField"));
    m_name->setPlaceholderText(QStringLiteral("Skill name"));
    keepFieldOutlineVisible(m_name);
    keepWholeText(m_name);
    rows()->addWidget(m_name);
    m_description->setObjectName(QStringLiteral("descriptionField"));
    m_description->setPlaceholderText(QStringLiteral("Description"));
    keepFieldOutlineVisible(m_description);
    keepWholeText(m_description);
    rows()->addWidget(m_description);

    m_bodyBox->setObjectName(QStringLiteral("bodyEditorBox"));
    m_body->setObjectName(QStringLiteral("bodyEditor"));
    const QFont font = Theme::monospacedFont(Theme::TextStyle::body);
    m_body->setFont(font);
    m_bodyBox->setFixedHeight(editorHeight(font, visibleLineCount));
    rows()->addWidget(m_bodyBox);
    m_body->viewport()->installEventFilter(this);

    m_message->setObjectName(QStringLiteral("editorMessage"));
    rows()->addWidget(m_message);
    m_renameTarget->setObjectName(QStringLiteral("renameTarget"));
    m_renameTarget->setSelectable(true);
    rows()->addWidget(m_renameTarget);

    connect(m_name, &QLineEdit::textEdited, this, &SkillEditorCard::writeDraft);
    connect(m_description, &QLineEdit::textEdited, this, &SkillEditorCard::writeDraft);
    connect(m_bodyText, &ExactPlainText::edited, this, &SkillEditorCard::writeDraft);
}

// The wheel scrolls the body once the user works in it; until then a wheel that passes over
// the body keeps scrolling the page around it.
bool SkillEditorCard::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_body->viewport() || event->type() != QEvent::Wheel)
        return DetailSection::eventFilter(watched, event);
    const auto* wheel = static_cast<QWheelEvent*>(event);
    if (m_body->hasFocus()) {
        // A read-only editor zooms its font on Ctrl+wheel, a size the editable skills after it
        // would keep: the wheel pages through the body as it does in an editable one.
        if (m_body->isReadOnly() && wheel->modifiers().testFlag(Qt::ControlModifier)) {
            QCoreApplication::sendEvent(m_body->verticalScrollBar(), event);
            return true;
        }
        return DetailSection::eventFilter(watched, event);
    }
    QAbstractScrollArea* page = nullptr;
    for (QWidget* outer = m_bodyBox->parentWidget(); outer && !page; outer = outer->parentWidget())
        page = qobject_cast<QAbstractScrollArea*>(outer);
    if (!page)
        return DetailSection::eventFilter(watched, event);
    QWheelEvent passed(page->viewport()->mapFromGlobal(wheel->globalPosition()),
                       wheel->globalPosition(), wheel->pixelDelta(), wheel->angleDelta(),
                       wheel->buttons(), wheel->modifiers(), wheel->phase(), wheel->inverted(),
                       wheel->source());
    QCoreApplication::sendEvent(page->viewport(), &passed);
    event->accept();
    return true;
}

void SkillEditorCard::writeDraft() {
    if (!m_showsDraft)
        return;
    m_editor.setEditorDraft(
        SkillEditorDraft{m_name->text(), m_description->text(), m_bodyText->text()});
}

void SkillEditorCard::syncWidgets(const SelectedSkill& selected) {
    const CatalogEntry& entry = selected.entry;
    EditorState state;
    state.editable = entry.hasLocalSkill();
    state.linkedInstall = entry.repositoryBinding.has_value();
    state.hasUnsavedChanges = selected.hasUnsavedChanges;
    state.hasRepositorySkill = entry.repositorySkill.has_value();
    state.validationMessage = selected.draftValidationMessage;

    // An entry without a local skill shows its own texts; nothing of them reaches the draft.
    m_showsDraft = state.editable;
    const SkillEditorDraft& shown = selected.effectiveContent;
    showText(m_name, shown.name);
    showText(m_description, shown.description);
    m_bodyText->show(shown.body);
    // Read-only rather than disabled: the texts stay in the text colours, and the user can
    // still scroll, select and copy them.
    m_name->setReadOnly(!state.editable);
    m_description->setReadOnly(!state.editable);
    m_body->setReadOnly(!state.editable);

    const ToneText saveState = editorSaveState(state);
    m_saveState->setText(saveState.text);
    setTextTone(m_saveState, saveState.tone);
    const ToneText message = editorMessage(state);
    m_message->setText(message.text);
    setTextTone(m_message, message.tone);

    const std::optional<QString> target = m_editor.renameTargetPath();
    const bool showsTarget = target && state.editable && !state.linkedInstall;
    m_renameTarget->setText(showsTarget ? QStringLiteral("Rename target: ") + *target : QString());
    m_renameTarget->setVisible(showsTarget);
}
