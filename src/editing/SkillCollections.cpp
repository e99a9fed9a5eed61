/*
 * Helpers over skill collections and over the membership map, which maps a skill's feature key to
 * the ids of the collections it belongs to. Each helper takes its inputs by value or const
 * reference and returns a new result; storing that result is left to the caller.
 */
#include "editing/SkillCollections.h"

#include <algorithm>

QList<SkillCollection> collectionsInNameOrder(const QList<SkillCollection>& collections,
                                              const QCollator& collator) {
    QList<SkillCollection> ordered = collections;
    // A stable sort keeps names the collator treats as equal in their original list order.
    std::stable_sort(ordered.begin(), ordered.end(),
                     [&collator](const SkillCollection& a, const SkillCollection& b) {
                         return collator.compare(a.name, b.name) < 0;
                     });
    return ordered;
}

std::optional<SkillCollection> collectionInNameOrder(const QList<SkillCollection>& collections,
                                                     const QUuid& id, const QCollator& collator) {
    // The sort only matters when ids repeat, because the first match in name order is returned;
    // with unique ids the result is the same as collectionWithID's.
    for (const SkillCollection& collection : collectionsInNameOrder(collections, collator)) {
        if (collection.id == id)
            return collection;
    }
    return std::nullopt;
}

std::optional<SkillCollection> collectionWithID(const QList<SkillCollection>& collections,
                                                const std::optional<QUuid>& id) {
    if (!id)
        return std::nullopt;
    for (const SkillCollection& collection : collections) {
        if (collection.id == *id)
            return collection;
    }
    return std::nullopt;
}

QSet<QUuid> collectionIDsOf(const QMap<QString, QList<QUuid>>& memberships, const QString& key) {
    const QList<QUuid> ids = memberships.value(key);
    return QSet<QUuid>(ids.cbegin(), ids.cend());
}

qsizetype countEntriesInCollection(const QMap<QString, QList<QUuid>>& memberships,
                                   const QList<CatalogEntry>& entries, const QUuid& id) {
    return std::count_if(entries.cbegin(), entries.cend(), [&](const CatalogEntry& entry) {
        // value() gives an empty list for a key with no memberships, so entries without one are
        // not counted.
        return memberships.value(entry.featureKey()).contains(id);
    });
}

QMap<QString, QList<QUuid>> updatingCollectionMembership(QMap<QString, QList<QUuid>> memberships,
                                                         const QString& key, const QUuid& id,
                                                         bool member) {
    QList<QUuid> ids = memberships.value(key);
    if (member) {
        if (!ids.contains(id))
            ids.append(id);
    } else {
        ids.removeAll(id);
    }
    // Dropping an emptied key keeps empty lists out of the map, so hasSkillFeatures and
    // skillFeatureKeys do not report a skill whose last membership was removed.
    if (ids.isEmpty())
        memberships.remove(key);
    else
        memberships.insert(key, ids);
    return memberships;
}
