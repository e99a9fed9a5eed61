#pragma once

#include "editing/SkillStaleness.h"
#include "library/CatalogEntry.h"
#include "ui/kit/PillLabel.h"
#include "ui/kit/Theme.h"

#include <QString>

// How a catalog status, a collection, a tool, a source and a review state look wherever a skill
// is shown: the catalog list, the menu-bar panel and the detail column.

struct BadgeStyle {
    QString text;
    Theme::NamedColor color;
    bool operator==(const BadgeStyle&) const = default;
};

BadgeStyle statusPillStyle(CatalogStatus status);
// The tint of a collection badge by the collection's colour token.
Theme::NamedColor collectionTint(const QString& colorToken);
QString toolSymbol(ToolKind tool);
QString sourceSymbol(CatalogSourceKind kind);
// None is the secondary text colour.
std::optional<Theme::NamedColor> sourceColor(CatalogSourceKind kind);
// Green from 85 points, teal from 70, orange from 50, else red.
Theme::NamedColor qualityColor(int score);
Theme::NamedColor stalenessColor(SkillStalenessState state);

// The status of a catalog entry as a capsule.
class StatusPill : public PillLabel {
    Q_OBJECT

public:
    explicit StatusPill(QWidget* parent = nullptr);
    void setStatus(CatalogStatus status);
};
