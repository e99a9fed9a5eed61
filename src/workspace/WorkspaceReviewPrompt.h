#pragma once

#include <QString>
#include <QUuid>

// Asks the user to review a new revision of one shared skill; held in memory only.
struct WorkspaceReviewPrompt {
    QUuid id;
    QString workspaceSkillID;

    bool operator==(const WorkspaceReviewPrompt&) const = default;
};
