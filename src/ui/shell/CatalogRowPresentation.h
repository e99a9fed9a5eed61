#pragma once

#include "editing/SkillStaleness.h"
#include "library/CatalogEntry.h"
#include "ui/kit/CatalogBadges.h"
#include "ui/kit/Theme.h"

#include <QList>
#include <QString>

class AppModel;
class SkillExtras;

// One caption line of a catalog row. Without a colour it uses the secondary text colour.
struct CatalogRowLine {
    QString text;
    std::optional<Theme::NamedColor> color;
    bool semibold = false;
    bool operator==(const CatalogRowLine&) const = default;
};

// Everything a catalog row shows, worked out from the entry and the model's extras and flags;
// the row delegate only lays it out and paints it.
struct CatalogRowPresentation {
    QString title;
    QString toolSymbol;
    BadgeStyle status;
    QString summary;
    QString sourceLabel;
    QString sourceSymbol;
    std::optional<Theme::NamedColor> sourceColor;
    QList<CatalogRowLine> sharingNotes;
    QList<BadgeStyle> collections; // at most three
    QString collectionOverflow;    // "+k more", or empty
    QList<CatalogRowLine> extras;  // one line per enabled extra that has something to say

    bool operator==(const CatalogRowPresentation&) const = default;
};

// The colour of the staleness line by state (none: no line).
std::optional<Theme::NamedColor> stalenessLineColor(SkillStalenessState state);

CatalogRowPresentation catalogRowPresentation(const AppModel& model, const SkillExtras& extras,
                                              const CatalogEntry& entry);
