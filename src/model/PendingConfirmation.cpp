#include "model/PendingConfirmation.h"

PendingConfirmation discardDraftConfirmation(const QString& skillName,
                                             const std::optional<QString>& targetEntryID) {
    return {
        QUuid::createUuid(),
        QStringLiteral("Discard unsaved changes?"),
        QStringLiteral("Switching selections will discard the unsaved edits for ") + skillName +
            u'.',
        QStringLiteral("Discard Changes"),
        true,
        PendingConfirmation::DiscardDraftAndSelect{targetEntryID},
    };
}
