/*
 * Shared base of the item editors. The box lays out its rows with the given spacing. edit()
 * records which entry and item to show and lets the subclass's redraw() decide whether the box is
 * visible. bind() forwards each text change of a field to a write callback, and showText() puts
 * model text into a field without that change being written back.
 */
#include "ui/detail/FeatureItemEditor.h"

#include "ui/kit/Metrics.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

constexpr qreal kRadius = Radius::large;

} // namespace

FeatureItemEditor::FeatureItemEditor(SkillExtras& extras, int rowSpacing, QWidget* parent)
    : InsetBox(kRadius, parent)
    , m_extras(extras)
    , m_rows(new QVBoxLayout(this)) {
    m_rows->setContentsMargins(Spacing::around(Spacing::m));
    m_rows->setSpacing(rowSpacing);
}

void FeatureItemEditor::edit(const CatalogEntry& entry, const QUuid& itemID) {
    m_entry = entry;
    m_itemID = itemID;
    // A false redraw hides the whole box, so a deleted item leaves no empty editor behind.
    setVisible(redraw());
}

void FeatureItemEditor::bind(QLineEdit* field, std::function<void(const QString&)> write) {
    // textEdited fires only on user typing, not on setText, so a line field needs no further guard
    // here.
    connect(field, &QLineEdit::textEdited, this, std::move(write));
}

void FeatureItemEditor::bind(QPlainTextEdit* editor, std::function<void(const QString&)> write) {
    // textChanged also fires on setPlainText, so model updates would loop back through write
    // without the blocker in showText.
    connect(editor, &QPlainTextEdit::textChanged, this,
            [editor, write = std::move(write)] { write(editor->toPlainText()); });
}

void FeatureItemEditor::bind(QTextEdit* editor, std::function<void(const QString&)> write) {
    connect(editor, &QTextEdit::textChanged, this,
            [editor, write = std::move(write)] { write(editor->toPlainText()); });
}

void FeatureItemEditor::showText(QLineEdit* field, const QString& text) {
    // Leaving equal text alone keeps the caret and selection of a user who is typing.
    if (field->text() == text)
        return;
    const QSignalBlocker blocker(field);
    field->setText(text);
}

void FeatureItemEditor::showText(QPlainTextEdit* editor, const QString& text) {
    if (editor->toPlainText() == text)
        return;
    const QSignalBlocker blocker(editor);
    editor->setPlainText(text);
}

void FeatureItemEditor::showText(QTextEdit* editor, const QString& text) {
    if (editor->toPlainText() == text)
        return;
    const QSignalBlocker blocker(editor);
    editor->setPlainText(text);
}
