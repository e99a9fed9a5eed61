/*
 * Runs the recorded undo steps newest first and adds a paragraph to the failure text for each step
 * that throws.
 */
#include "library/Rollback.h"

#include "library/VeskError.h"

#include <utility>

void Rollback::add(QString leftBehind, std::function<void()> undo) {
    m_steps.append(Step{std::move(leftBehind), std::move(undo)});
}

QString Rollback::undo(const QString& failure) {
    QString text = failure;
    // m_steps is emptied before any step runs, so calling undo again runs nothing a second time.
    const QList<Step> steps = std::exchange(m_steps, {});
    for (auto step = steps.crbegin(); step != steps.crend(); ++step) {
        try {
            step->undo();
        } catch (const VeskError& error) {
            text = withLeftBehind(text, step->leftBehind, error.message());
        } catch (const std::exception& error) {
            text = withLeftBehind(text, step->leftBehind, QString::fromLocal8Bit(error.what()));
        }
    }
    return text;
}

void Rollback::undoAndRethrow(const VeskError& error) {
    const QString text = undo(error.message());
    // Equal text means every step was undone. The bare throw rethrows the exception being handled,
    // with its own type, so this may only be called inside a catch block.
    if (text == error.message())
        throw;
    throw VeskError(text);
}

QString withLeftBehind(const QString& failure, const QString& leftBehind,
                       const QString& undoFailure) {
    return failure + QStringLiteral("\n\n") + leftBehind + QStringLiteral(": ") + undoFailure;
}
