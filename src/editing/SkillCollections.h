#pragma once

#include "editing/SkillFeatureState.h"
#include "library/CatalogEntry.h"

#include <QCollator>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QUuid>

#include <optional>

// The collections in ascending name order under `collator` (which should ignore case); names
// that compare equal keep their creation order.
QList<SkillCollection> collectionsInNameOrder(const QList<SkillCollection>& collections,
                                              const QCollator& collator);

// The first collection with the id in name order; none when no collection has it.
std::optional<SkillCollection> collectionInNameOrder(const QList<SkillCollection>& collections,
                                                     const QUuid& id, const QCollator& collator);

// The collection with the id; none for no id or an id no collection has.
std::optional<SkillCollection> collectionWithID(const QList<SkillCollection>& collections,
                                                const std::optional<QUuid>& id);

// The ids in the membership list under the key, including ids of collections that are gone.
QSet<QUuid> collectionIDsOf(const QMap<QString, QList<QUuid>>& memberships, const QString& key);

// How many of the entries list the collection among their memberships.
qsizetype countEntriesInCollection(const QMap<QString, QList<QUuid>>& memberships,
                                   const QList<CatalogEntry>& entries, const QUuid& id);

// The memberships with the key's list holding the id once (member) or not at all; a list left
// empty takes its key with it.
QMap<QString, QList<QUuid>> updatingCollectionMembership(QMap<QString, QList<QUuid>> memberships,
                                                         const QString& key, const QUuid& id,
                                                         bool member);
