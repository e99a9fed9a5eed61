#pragma once

#include "editing/PublishGuardrails.h"
#include "editing/SkillFeatureState.h"
#include "editing/SkillQuality.h"
#include "editing/SkillStaleness.h"
#include "library/CatalogEntry.h"
#include "library/SkillEditorDraft.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>

#include <concepts>
#include <functional>
#include <optional>

class AppModel;

// The items a skill keeps in lists of their own, all edited through the same list operations.
template <typename Item>
concept SkillFeatureListItem =
    std::same_as<Item, SkillExamplePrompt> || std::same_as<Item, SkillRunbookItem> ||
    std::same_as<Item, SkillDependency> || std::same_as<Item, SkillTemplateVariable>;

// The per-skill extras: notes, item lists, snapshots, collections and review marks, kept in
// skill-features.json under each skill's extras key, and the judgments made from them (staleness,
// quality, publish guardrails). The state is observable through skillFeatureStateChanged(),
// emitted only when it really changes.
//
// Operations given no entry do nothing (getters give nothing or an empty list). None consults an
// experiment flag, except the guardrails' checklist rule; the views gate the rest.
class SkillExtras : public QObject {
    Q_OBJECT

public:
    // Made by the model, which owns it and outlives it.
    explicit SkillExtras(AppModel& model);

    const SkillFeatureState& skillFeatureState() const { return m_skillFeatureState; }
    // Takes what skill-features.json holds; its load warning is left to the model to report.
    void loadSkillFeatureState();

    // The one save path of every change: a change that leaves the state equal publishes, writes
    // and records nothing; otherwise the state is published and written, and the line recorded
    // even when the write failed (the failure goes to errorMessage, the change stays).
    void updateSkillFeatureState(const std::optional<QString>& activityMessage,
                                 const std::function<void(SkillFeatureState&)>& mutation);
    SkillEditorDraft effectiveContent(const CatalogEntry& entry) const;
    void clearSkillFeatures(const QString& featureKey);
    // Moves a renamed skill's extras to its new key. Until the catalog shows no row under the
    // old key, what is read or changed through such a row reaches the new key too.
    void followRenamedSkill(const QString& oldKey, const QString& newKey);

    // Moves the extras of local skills that no row shows any more to the row that shows the
    // skill now: the one at the place `movedTo` says their folder went, given the old folder's
    // path, or else at the folder itself; that place's own row, or the row it is folded into as
    // an identical copy. Extras whose skill no row shows stay until one does; where the row
    // holds extras already, the two are merged (see mergeSkillFeatures).
    void followMovedSkills(const std::function<std::optional<QString>(const QString&)>& movedTo);
    // Files the extras under each key of `moves` under its value instead, joined with what is
    // there already (see mergeSkillFeatures), in key order and in one write.
    void joinSkillFeatures(const QMap<QString, QString>& moves);

    std::optional<SkillNote> privateNote(const std::optional<CatalogEntry>& entry) const;
    void updatePrivateNote(const QString& text, const std::optional<CatalogEntry>& entry);

    // The entry's example prompts, runbook items, dependencies or template variables.
    template <SkillFeatureListItem Item>
    QList<Item> items(const std::optional<CatalogEntry>& entry) const;
    // Appends a new item with its defaults; a new template variable has the placeholder
    // "variable_name" and is left out when one already has it.
    template <SkillFeatureListItem Item> void addItem(const std::optional<CatalogEntry>& entry);
    // Replaces the stored item with the item's id, recording no activity; nothing happens when
    // none has it.
    template <SkillFeatureListItem Item>
    void updateItem(const Item& item, const std::optional<CatalogEntry>& entry);
    template <SkillFeatureListItem Item>
    void removeItem(const QUuid& id, const std::optional<CatalogEntry>& entry);

    void toggleRunbookItem(const SkillRunbookItem& item, const std::optional<CatalogEntry>& entry);
    void resetRunbook(const std::optional<CatalogEntry>& entry);
    // Adds a variable for the placeholder (trimmed; "variable_name" when empty) unless one
    // already has it.
    void addTemplateVariable(const std::optional<CatalogEntry>& entry, const QString& placeholder);
    void addDetectedTemplateVariables(const std::optional<CatalogEntry>& entry);

    QList<SkillSnapshot> snapshots(const std::optional<CatalogEntry>& entry) const;
    void saveSnapshot(const std::optional<CatalogEntry>& entry);
    void restoreSnapshot(const QUuid& id, const std::optional<CatalogEntry>& entry);
    void removeSnapshot(const QUuid& id, const std::optional<CatalogEntry>& entry);

    QList<SkillCollection> collectionsInNameOrder() const;
    std::optional<SkillCollection> selectedCollection() const;
    QSet<QUuid> entryCollectionIDs(const std::optional<CatalogEntry>& entry) const;
    QList<SkillCollection> entryCollections(const std::optional<CatalogEntry>& entry) const;
    qsizetype collectionEntryCount(const QUuid& collectionID) const;
    void createCollection(const QString& name, const std::optional<CatalogEntry>& entry);
    void setCollectionMembership(const QUuid& collectionID, bool member,
                                 const std::optional<CatalogEntry>& entry);

    SkillReviewMetadata reviewMetadata(const std::optional<CatalogEntry>& entry) const;
    void markReviewed(const CatalogEntry& entry);
    std::optional<SkillStalenessAssessment>
    stalenessAssessment(const std::optional<CatalogEntry>& entry) const;
    std::optional<SkillQuality> qualityScore(const std::optional<CatalogEntry>& entry) const;
    std::optional<PublishGuardrails>
    publishGuardrails(const std::optional<CatalogEntry>& entry) const;

Q_SIGNALS:
    void skillFeatureStateChanged();

private:
    void setSkillFeatureState(const SkillFeatureState& state);
    // The entry's extras key, or the key a rename moved its extras to.
    QString keyOf(const CatalogEntry& entry) const;
    // Whether a row of the catalog is filed under the key of a local skill.
    bool isShownLocalKey(const QString& key) const;
    void forgetSettledRenames();

    AppModel& m_model;
    SkillFeatureState m_skillFeatureState;
    // The keys renamed skills had, with their new keys, while rows under the old ones show.
    QHash<QString, QString> m_renamedKeys;
};
