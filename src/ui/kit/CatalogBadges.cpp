/*
 * Maps catalog statuses, collection colour tokens, tools, sources, quality scores and review
 * states to the texts, colours and symbol names that badges show. Each mapping is a plain function
 * of its argument. StatusPill fixes its font once, and setStatus passes the style's text and
 * colour to PillLabel::setPill at the badge opacity.
 */
#include "ui/kit/CatalogBadges.h"

#include "ui/kit/Metrics.h"

BadgeStyle statusPillStyle(CatalogStatus status) {
    using Theme::NamedColor;
    switch (status) {
    case CatalogStatus::localOnly:
        return {QStringLiteral("Local"), NamedColor::gray};
    case CatalogStatus::synced:
        return {QStringLiteral("Synced"), NamedColor::green};
    case CatalogStatus::remoteOnly:
        return {QStringLiteral("Remote Only"), NamedColor::blue};
    case CatalogStatus::installed:
        return {QStringLiteral("Installed"), NamedColor::green};
    case CatalogStatus::modifiedLocally:
        return {QStringLiteral("Modified Locally"), NamedColor::orange};
    case CatalogStatus::updateAvailable:
        return {QStringLiteral("Update Available"), NamedColor::teal};
    case CatalogStatus::conflict:
        return {QStringLiteral("Conflict"), NamedColor::red};
    }
    // Reached only for a value outside the enumerators, such as one cast from an integer; it gives
    // an empty text in gray.
    return {QString(), NamedColor::gray};
}

Theme::NamedColor collectionTint(const QString& colorToken) {
    using Theme::NamedColor;
    // Tokens are compared exactly and case-sensitively. Amber maps to orange and rose to pink, and
    // any unlisted token falls through to brown.
    if (colorToken == u"teal")
        return NamedColor::teal;
    if (colorToken == u"amber")
        return NamedColor::orange;
    if (colorToken == u"blue")
        return NamedColor::blue;
    if (colorToken == u"rose")
        return NamedColor::pink;
    return NamedColor::brown;
}

QString toolSymbol(ToolKind tool) {
    switch (tool) {
    case ToolKind::codex:
        return QStringLiteral("terminal");
    case ToolKind::claude:
        return QStringLiteral("text.badge.star");
    case ToolKind::cursor:
        return QStringLiteral("cursorarrow.motionlines");
    case ToolKind::generic:
        return QStringLiteral("doc.text");
    }
    // Fallback for a value outside the enumerators, matching the generic tool.
    return QStringLiteral("doc.text");
}

QString sourceSymbol(CatalogSourceKind kind) {
    switch (kind) {
    case CatalogSourceKind::github:
        return QStringLiteral("link.badge.plus");
    case CatalogSourceKind::localRoot:
        return QStringLiteral("folder");
    case CatalogSourceKind::workspace:
        return QStringLiteral("person.2.crop.square.stack");
    }
    // Fallback for a value outside the enumerators, matching a local root.
    return QStringLiteral("folder");
}

std::optional<Theme::NamedColor> sourceColor(CatalogSourceKind kind) {
    switch (kind) {
    case CatalogSourceKind::github:
        return Theme::NamedColor::teal;
    case CatalogSourceKind::localRoot:
        return std::nullopt;
    case CatalogSourceKind::workspace:
        return Theme::NamedColor::blue;
    }
    // A value outside the enumerators is drawn like a local root, in the secondary text colour.
    return std::nullopt;
}

Theme::NamedColor qualityColor(int score) {
    // Bands are checked from the top, so a score takes the first threshold it reaches: 92 is
    // green, 70 teal, 69 orange, 49 red. Scores below 0 or above 100 fall into the end bands.
    if (score >= 85)
        return Theme::NamedColor::green;
    if (score >= 70)
        return Theme::NamedColor::teal;
    if (score >= 50)
        return Theme::NamedColor::orange;
    return Theme::NamedColor::red;
}

Theme::NamedColor stalenessColor(SkillStalenessState state) {
    switch (state) {
    case SkillStalenessState::current:
        return Theme::NamedColor::green;
    case SkillStalenessState::needsReview:
        return Theme::NamedColor::orange;
    case SkillStalenessState::stale:
        return Theme::NamedColor::red;
    case SkillStalenessState::updatePending:
        return Theme::NamedColor::teal;
    }
    // Fallback for a value outside the enumerators.
    return Theme::NamedColor::gray;
}

StatusPill::StatusPill(QWidget* parent)
    : PillLabel(parent) {
    setObjectName(QStringLiteral("statusPill"));
    // The font is set only here; setStatus changes just the text and colour.
    setFont(Theme::font(Theme::TextStyle::caption2, QFont::DemiBold));
}

void StatusPill::setStatus(CatalogStatus status) {
    const BadgeStyle style = statusPillStyle(status);
    setPill(style.text, style.color, TintOpacity::badge);
}
