/*
 * Builds a column with a field label over a rounded, outlined card that holds a frameless
 * QLineEdit. The title serves as the label, the placeholder and the accessible name. Only user
 * edits are passed on: QLineEdit emits textEdited for typing but not for setText, so text set by
 * code does not echo back.
 */
#include "ui/screens/SkillCreationOutlinedField.h"

#include "ui/kit/CardFrame.h"
#include "ui/kit/Metrics.h"
#include "ui/screens/SkillCreationFieldLabel.h"

#include <QLineEdit>
#include <QVBoxLayout>

SkillCreationOutlinedField::SkillCreationOutlinedField(const QString& title, QWidget* parent)
    : QWidget(parent)
    , m_edit(new QLineEdit) {
    auto* layout = Layout::column(Spacing::s, this);
    layout->addWidget(new SkillCreationFieldLabel(title, this));
    auto* box = new CardFrame(this);
    box->setFill(Theme::ColorRole::controlBackground);
    box->setBorder(Theme::ColorRole::secondary, TintOpacity::outline);
    box->setRadius(Radius::large);
    auto* boxLayout = new QVBoxLayout(box);
    // The same inset on all four sides keeps the text off the outline.
    boxLayout->setContentsMargins(Spacing::around(Spacing::m));
    m_edit->setObjectName(QStringLiteral("fieldEdit"));
    m_edit->setFrame(false);
    m_edit->setPlaceholderText(title);
    m_edit->setAccessibleName(title);
    // The box draws the field's background.
    QPalette clear = m_edit->palette();
    clear.setColor(QPalette::Base, Qt::transparent);
    m_edit->setPalette(clear);
    boxLayout->addWidget(m_edit);
    layout->addWidget(box);
    // Signal-to-signal connection, so listeners see the user's text unchanged.
    connect(m_edit, &QLineEdit::textEdited, this, &SkillCreationOutlinedField::textEdited);
}

QString SkillCreationOutlinedField::text() const {
    return m_edit->text();
}

void SkillCreationOutlinedField::setText(const QString& text) {
    if (m_edit->text() != text)
        m_edit->setText(text);
}
