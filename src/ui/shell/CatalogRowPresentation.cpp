/*
 * Builds what one catalog row shows from its entry, the AppModel's experiment flags and the data
 * SkillExtras holds for that entry. The title, symbols, status, summary and source come straight
 * from the entry. The sharing notes, collection badges and extras lines each depend on a flag and
 * on looked-up data. Every line is decided here, so a flag or extras change only shows once the
 * presentation is built again.
 */
#include "ui/shell/CatalogRowPresentation.h"

#include "model/AppModel.h"
#include "model/SkillExtras.h"

namespace {

// "s" unless the count is exactly 1.
QString counted(qsizetype count, const QString& noun) {
    // counted(1, "snapshot") gives "1 snapshot", and counted(3, …) and counted(0, …) give "3
    // snapshots" and "0 snapshots".
    return QStringLiteral("%1 %2%3").arg(count).arg(noun, count == 1 ? QString() : "s");
}

// Only workspace skills get notes, and only when at least one of the two flags is on. Ownership
// adds "Shared by" when an owner name is known, and discovery adds an orange line for skills not
// discoverable to members. Both can appear, in that order.
QList<CatalogRowLine> sharingNotes(const AppModel& model, const CatalogEntry& entry) {
    const bool discovery = model.isExperimentEnabled(ExperimentFlag::workspaceDiscovery);
    const bool ownership = model.isExperimentEnabled(ExperimentFlag::skillOwnershipInsights);
    if (!entry.workspaceSkill || !(discovery || ownership))
        return {};
    const WorkspaceSkillMetadata& metadata = entry.workspaceSkill->metadata;
    QList<CatalogRowLine> notes;
    if (ownership && metadata.ownerDisplayName)
        notes.append({QStringLiteral("Shared by ") + *metadata.ownerDisplayName, {}, false});
    if (discovery && !metadata.isDiscoverableToMembers)
        notes.append({QStringLiteral("Hidden from teammates"), Theme::NamedColor::orange, false});
    return notes;
}

// Lines come in a fixed order: examples, checklist, private note, dependencies, template
// variables, snapshots, quality, staleness. Each appears only when its flag is on and it has
// something to report, so counts of zero give no line.
QList<CatalogRowLine> extrasLines(const AppModel& model, const SkillExtras& extras,
                                  const CatalogEntry& entry) {
    const auto on = [&model](ExperimentFlag flag) { return model.isExperimentEnabled(flag); };
    QList<CatalogRowLine> lines;
    if (on(ExperimentFlag::skillExamplePrompts)) {
        if (const qsizetype n = extras.items<SkillExamplePrompt>(entry).size(); n > 0)
            lines.append({counted(n, QStringLiteral("saved example")), {}, false});
    }
    if (on(ExperimentFlag::skillRunbookChecklists)) {
        const QList<SkillRunbookItem> items = extras.items<SkillRunbookItem>(entry);
        if (!items.isEmpty()) {
            // Completed items over the total, green only when every item is done: 3 of 4 reads
            // "Checklist 3/4 complete" in the default colour, and 4 of 4 is green.
            const auto done =
                std::count_if(items.cbegin(), items.cend(),
                              [](const SkillRunbookItem& item) { return item.isCompleted; });
            lines.append(
                {QStringLiteral("Checklist %1/%2 complete").arg(done).arg(items.size()),
                 done == items.size() ? std::optional(Theme::NamedColor::green) : std::nullopt,
                 false});
        }
    }
    if (on(ExperimentFlag::skillNotes) && extras.privateNote(entry))
        lines.append({QStringLiteral("Private note saved"), {}, false});
    if (on(ExperimentFlag::skillDependencies)) {
        if (const qsizetype n = extras.items<SkillDependency>(entry).size(); n > 0) {
            lines.append(
                {QStringLiteral("%1 linked skill %2")
                     .arg(n)
                     .arg(n == 1 ? QStringLiteral("dependency") : QStringLiteral("dependencies")),
                 {},
                 false});
        }
    }
    if (on(ExperimentFlag::skillTemplateVariables)) {
        if (const qsizetype n = extras.items<SkillTemplateVariable>(entry).size(); n > 0)
            lines.append({counted(n, QStringLiteral("template variable")), {}, false});
    }
    if (on(ExperimentFlag::skillSnapshotHistory)) {
        if (const qsizetype n = extras.snapshots(entry).size(); n > 0)
            lines.append({counted(n, QStringLiteral("snapshot")), {}, false});
    }
    // The quality and staleness lines are the only semibold ones; the quality colour follows the
    // score.
    if (on(ExperimentFlag::skillQualityScore)) {
        if (const std::optional<SkillQuality> quality = extras.qualityScore(entry)) {
            lines.append({QStringLiteral("Quality %1/100").arg(quality->score),
                          qualityColor(quality->score), true});
        }
    }
    if (on(ExperimentFlag::skillStalenessAlerts)) {
        const std::optional<SkillStalenessAssessment> staleness = extras.stalenessAssessment(entry);
        // A current skill gets no staleness line at all; any other state shows its summary in the
        // state's colour.
        if (staleness && staleness->state != SkillStalenessState::current)
            lines.append({staleness->summary, stalenessLineColor(staleness->state), true});
    }
    return lines;
}

} // namespace

// The same as stalenessColor, except that the current state has no colour.
std::optional<Theme::NamedColor> stalenessLineColor(SkillStalenessState state) {
    if (state == SkillStalenessState::current)
        return std::nullopt;
    return stalenessColor(state);
}

CatalogRowPresentation catalogRowPresentation(const AppModel& model, const SkillExtras& extras,
                                              const CatalogEntry& entry) {
    CatalogRowPresentation row;
    row.title = entry.displayName();
    row.toolSymbol = toolSymbol(entry.tool());
    row.status = statusPillStyle(entry.status);
    row.summary = entry.summary();
    const CatalogSourceKind source = entry.primarySourceKind();
    row.sourceLabel = entry.sourceLabel();
    row.sourceSymbol = sourceSymbol(source);
    row.sourceColor = sourceColor(source);
    row.sharingNotes = sharingNotes(model, entry);
    if (model.isExperimentEnabled(ExperimentFlag::skillCollections)) {
        const QList<SkillCollection> collections = extras.entryCollections(entry);
        // At most the first three collections become badges, and the rest are counted: five
        // collections give three badges and "+2 more".
        for (const SkillCollection& collection : collections.mid(0, 3))
            row.collections.append({collection.name, collectionTint(collection.colorToken)});
        if (collections.size() > 3)
            row.collectionOverflow = QStringLiteral("+%1 more").arg(collections.size() - 3);
    }
    row.extras = extrasLines(model, extras, entry);
    return row;
}
