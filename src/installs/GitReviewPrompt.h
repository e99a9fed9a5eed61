#pragma once

#include <QUuid>

// Asks the user to review the fetched update of one GitHub source; held in memory only.
struct GitReviewPrompt {
    QUuid id;
    QUuid sourceID;

    bool operator==(const GitReviewPrompt&) const = default;
};
