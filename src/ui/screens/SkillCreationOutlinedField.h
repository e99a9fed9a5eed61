#pragma once

#include <QWidget>

class QLineEdit;
class SkillCreationFieldLabel;

// A labelled single-line field of the skill creation window: the label above, and the field in
// an outlined box whose placeholder is the label's title.
class SkillCreationOutlinedField : public QWidget {
    Q_OBJECT

public:
    explicit SkillCreationOutlinedField(const QString& title, QWidget* parent = nullptr);

    QLineEdit* lineEdit() const { return m_edit; }
    QString text() const;
    // Shows the text unless it is shown already, so the caret stays where the user left it.
    void setText(const QString& text);

Q_SIGNALS:
    // The user changed the text.
    void textEdited(const QString& text);

private:
    QLineEdit* m_edit;
};
