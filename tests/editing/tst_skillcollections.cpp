/*
 * Checks the collection helpers used by the editor: ordering collections by name under a collator,
 * looking one up by id either in name order or in list order, reading and counting memberships
 * from a map of feature key to collection ids, and adding or removing one membership. The helpers
 * build collections that differ only in name and id, and catalog entries whose id is their local
 * skill's container path. Each data-driven slot has a _data function that adds rows, which the
 * slot reads through QFETCH.
 */
#include "editing/SkillCollections.h"

#include "support/CatalogFixtures.h"

#include <QTest>

using namespace CatalogFixtures;

namespace {

using Memberships = QMap<QString, QList<QUuid>>;

// Each call draws a new random id, and colour and creation time are the same for every collection.
// Ordering tests therefore depend on the name alone, and two collections share an id only when a
// test copies it.
SkillCollection collection(const QString& name) {
    return SkillCollection{QUuid::createUuid(), name, QStringLiteral("sand"), at(1)};
}

QStringList namesOf(const QList<SkillCollection>& collections) {
    QStringList names;
    for (const SkillCollection& collection : collections)
        names.append(collection.name);
    return names;
}

CatalogEntry entry(const QString& name) {
    CatalogEntry result;
    result.localSkill = local(QStringLiteral("/skills/") + name, name, name);
    result.id = result.localSkill->containerPath;
    return result;
}

// Unlike createUuid, fixed ids can be written into the _data rows and compared by value from row
// to row.
const QUuid kFirst = QUuid::fromString(u"11111111-1111-4111-8111-111111111111");
const QUuid kSecond = QUuid::fromString(u"22222222-2222-4222-8222-222222222222");

} // namespace

class TestSkillCollections : public QObject {
    Q_OBJECT

private slots:
    void nameOrder_data();
    void nameOrder();
    void lookupInNameOrderTakesTheFirstMatch();
    void collectionWithID();
    void membershipCounts();
    void updatingMembership_data();
    void updatingMembership();
};

void TestSkillCollections::nameOrder_data() {
    QTest::addColumn<QStringList>("created");
    QTest::addColumn<QStringList>("ordered");
    QTest::newRow("case is ignored")
        << QStringList{"beta", "Alpha"} << QStringList{"Alpha", "beta"};
    // "team", "Team" and "TEAM" tie under the collator and come out in the order they were
    // created, so the sort has to be stable.
    QTest::newRow("equal names keep creation order") << QStringList{"team", "Apps", "Team", "TEAM"}
                                                     << QStringList{"Apps", "team", "Team", "TEAM"};
    // Eagle comes before Émile because, once the accent is set aside, a sorts before m at the
    // second letter; Zeta stays last.
    QTest::newRow("accented letters sort with their base letter")
        << QStringList{"Zeta", "Émile", "Eagle"} << QStringList{"Eagle", "Émile", "Zeta"};
}

void TestSkillCollections::nameOrder() {
    QFETCH(QStringList, created);
    QFETCH(QStringList, ordered);
    QList<SkillCollection> collections;
    for (const QString& name : created)
        collections.append(collection(name));
    QCOMPARE(namesOf(collectionsInNameOrder(collections, englishCollator())), ordered);
}

void TestSkillCollections::lookupInNameOrderTakesTheFirstMatch() {
    // Two collections can share an id only through an edited file.
    SkillCollection zed = collection("Zed");
    SkillCollection alpha = collection("Alpha");
    // Zed stays first in the list, but the lookup must return Alpha, which comes first by name; an
    // unknown id gives an empty result.
    alpha.id = zed.id;
    const QList<SkillCollection> collections{zed, alpha};
    QCOMPARE(collectionInNameOrder(collections, zed.id, englishCollator()), alpha);
    QVERIFY(!collectionInNameOrder(collections, QUuid::createUuid(), englishCollator()));
}

void TestSkillCollections::collectionWithID() {
    const QList<SkillCollection> collections{collection("One"), collection("Two")};
    // The :: picks the free function, which the slot of the same name would otherwise hide; a
    // nullopt id finds nothing.
    QVERIFY(!::collectionWithID(collections, std::nullopt));
    QVERIFY(!::collectionWithID(collections, QUuid::createUuid()));
    QCOMPARE(::collectionWithID(collections, collections[1].id), collections[1]);
}

void TestSkillCollections::membershipCounts() {
    const QList<CatalogEntry> entries{entry("a"), entry("b"), entry("c")};
    Memberships memberships;
    memberships[entries[0].featureKey()] = {kFirst, kSecond};
    // The duplicate id collapses in the QSet that collectionIDsOf returns.
    memberships[entries[1].featureKey()] = {kFirst, kFirst};
    // This key matches none of the three entries, so none of the counts below include it.
    memberships["local:/gone"] = {kFirst, kSecond};

    QCOMPARE(collectionIDsOf(memberships, entries[0].featureKey()), QSet<QUuid>({kFirst, kSecond}));
    QCOMPARE(collectionIDsOf(memberships, entries[1].featureKey()), QSet<QUuid>{kFirst});
    QVERIFY(collectionIDsOf(memberships, entries[2].featureKey()).isEmpty());

    // kFirst counts 2, for a and b: b is counted once despite its duplicate id, and the key with
    // no entry is ignored.
    QCOMPARE(countEntriesInCollection(memberships, entries, kFirst), 2);
    QCOMPARE(countEntriesInCollection(memberships, entries, kSecond), 1);
    QCOMPARE(countEntriesInCollection(memberships, {entries[2]}, kSecond), 0);
}

void TestSkillCollections::updatingMembership_data() {
    QTest::addColumn<Memberships>("before");
    QTest::addColumn<bool>("member");
    QTest::addColumn<Memberships>("after");
    QTest::newRow("add to a skill without memberships")
        << Memberships() << true << Memberships{{"k", {kFirst}}};
    QTest::newRow("add appends after earlier ones")
        << Memberships{{"k", {kSecond}}} << true << Memberships{{"k", {kSecond, kFirst}}};
    QTest::newRow("add again changes nothing")
        << Memberships{{"k", {kFirst}}} << true << Memberships{{"k", {kFirst}}};
    QTest::newRow("removing the only membership drops the key")
        << Memberships{{"k", {kFirst}}, {"other", {kFirst}}} << false
        << Memberships{{"other", {kFirst}}};
    QTest::newRow("remove takes every copy")
        << Memberships{{"k", {kFirst, kSecond, kFirst}}} << false << Memberships{{"k", {kSecond}}};
    QTest::newRow("remove a non-member changes nothing")
        << Memberships{{"k", {kSecond}}} << false << Memberships{{"k", {kSecond}}};
    QTest::newRow("remove with no list changes nothing") << Memberships() << false << Memberships();
}

void TestSkillCollections::updatingMembership() {
    QFETCH(Memberships, before);
    QFETCH(bool, member);
    QFETCH(Memberships, after);
    // The key is always "k" and the id always kFirst; member true adds it, false removes it, and
    // the returned map is compared whole.
    QCOMPARE(updatingCollectionMembership(before, "k", kFirst, member), after);
}

// The .moc include is needed because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestSkillCollections)
#include "tst_skillcollections.moc"
