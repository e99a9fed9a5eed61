#pragma once

#include <QList>
#include <QString>

#include <functional>

class VeskError;

// The undo steps of an operation that changes the disk in several steps, so that a failure
// part-way leaves nothing of it behind. Each step names what stays on disk when it cannot be
// undone: that is never dropped, the user reads it below the failure.
class Rollback {
public:
    // `leftBehind` says what stays when `undo` fails, as the start of a sentence: "The skill
    // could not be moved back to … and stays at …".
    void add(QString leftBehind, std::function<void()> undo);

    // Undoes the steps added so far, newest first, and gives `failure` followed by one
    // paragraph for each step that could not be undone. Nothing is left to undo afterwards.
    QString undo(const QString& failure);

    // For a catch block: undoes the steps and rethrows the error being handled, unchanged when
    // everything was undone, else as a VeskError whose text says what stays.
    [[noreturn]] void undoAndRethrow(const VeskError& error);

    // The operation succeeded: its steps stay done.
    void dismiss() { m_steps.clear(); }

private:
    struct Step {
        QString leftBehind;
        std::function<void()> undo;
    };
    QList<Step> m_steps;
};

// The failure's text with one more paragraph: what stays on disk because undoing a step failed,
// and why it failed.
QString withLeftBehind(const QString& failure, const QString& leftBehind,
                       const QString& undoFailure);
