#pragma once

#include <QWidget>

class DataLabel;

// One step of making a skill: its symbol in a tinted circle, a title and a sentence that wraps.
class SkillCreationStepRow : public QWidget {
    Q_OBJECT

public:
    SkillCreationStepRow(const QString& systemImage, const QString& title, const QString& message,
                         QWidget* parent = nullptr);

    QString symbol() const { return m_symbol; }
    QString title() const;
    QString message() const;

private:
    QString m_symbol;
    DataLabel* m_title;
    DataLabel* m_message;
};
