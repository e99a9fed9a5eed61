/*
 * Exercises the edit helpers that change per-skill feature data, held in maps keyed by a skill's
 * feature key: new items with defaults, appending, replacing and removing items by id, toggling
 * and clearing runbook completion, and setting the private note. The later slots act on a whole
 * SkillFeatureState to remove, move or merge everything stored under one key, add a collection,
 * and choose the content shown in the editor. Many of them copy the state first, apply the edit,
 * then compare with that copy after removing the touched keys. This proves that no other key or
 * member changed.
 */
#include "editing/SkillFeatureEdits.h"

#include "support/CatalogFixtures.h"

#include <QTest>

using namespace CatalogFixtures;

namespace {

// Two distinct times let each test tell whether an edit refreshed updatedAt to kNow or left the
// earlier stamp.
const QDateTime kEarlier = at(1);
const QDateTime kNow = at(2);
const QString kKey = QStringLiteral("local:/skills/review");

// Each item gets a fresh id, so items from two calls never match each other in a replace, remove
// or toggle.
SkillRunbookItem item(const QString& title, bool completed) {
    return SkillRunbookItem{QUuid::createUuid(), title, completed, kEarlier};
}

using Runbooks = QMap<QString, QList<SkillRunbookItem>>;

// One item of every kind under the key, the skill a member of the collection.
void fillFeatures(SkillFeatureState& state, const QString& key, const QUuid& collectionID) {
    // Each map is assigned rather than appended to, so a second call for the same key replaces
    // that key's data; the membership list holds just the one id.
    state.notesBySkill[key] = SkillNote{"note", kEarlier};
    state.examplePromptsBySkill[key] = {newExamplePrompt(kEarlier)};
    state.runbookItemsBySkill[key] = {newRunbookItem(kEarlier)};
    state.dependenciesBySkill[key] = {newDependency()};
    state.snapshotsBySkill[key] = {
        SkillSnapshot{QUuid::createUuid(), "n", "d", "b", "h", kEarlier}};
    state.templateVariablesBySkill[key] = {
        SkillTemplateVariable{QUuid::createUuid(), "X", "x", "", ""}};
    state.reviewMetadataBySkill[key] = SkillReviewMetadata{kEarlier, std::nullopt};
    state.collectionMemberships[key] = {collectionID};
}

} // namespace

class TestSkillFeatureEdits : public QObject {
    Q_OBJECT

private slots:
    void newItemsCarryTheirDefaults();
    void appendCreatesTheList();
    void replaceTakesTheFirstItemWithTheID();
    void replaceOfAnUnknownIDChangesNothing();
    void removeDropsTheKeyWithTheLastItem();
    void toggleInvertsTheStoredItem();
    void reset_data();
    void reset();
    void privateNote_data();
    void privateNote();
    void removingSkillFeaturesKeepsCollections();
    void movingSkillFeaturesTakesEveryKind();
    void mergingSkillFeaturesKeepsBoth_data();
    void mergingSkillFeaturesKeepsBoth();
    void addingACollectionWithAMember();
    void effectiveContent_data();
    void effectiveContent();
};

void TestSkillFeatureEdits::newItemsCarryTheirDefaults() {
    const SkillExamplePrompt prompt = newExamplePrompt(kNow);
    QCOMPARE(prompt.title, QString("New Example"));
    QVERIFY(prompt.prompt.isEmpty() && prompt.expectedOutcome.isEmpty());
    QCOMPARE(prompt.updatedAt, kNow);
    const SkillRunbookItem runbookItem = newRunbookItem(kNow);
    QCOMPARE(runbookItem.title, QString("New checklist item"));
    QVERIFY(!runbookItem.isCompleted);
    QCOMPARE(runbookItem.updatedAt, kNow);
    const SkillDependency dependency = newDependency();
    QCOMPARE(dependency.slug, QString("related-skill"));
    QVERIFY(dependency.kind == SkillDependencyKind::suggests);
    QVERIFY(dependency.notes.isEmpty());
    // Each new item has a non-null id, and two calls to newDependency give different ids.
    QVERIFY(!prompt.id.isNull() && !runbookItem.id.isNull() && !dependency.id.isNull());
    QVERIFY(newDependency().id != dependency.id);
}

void TestSkillFeatureEdits::appendCreatesTheList() {
    QMap<QString, QList<SkillDependency>> dependencies;
    const SkillDependency first = newDependency();
    const SkillDependency second = newDependency();
    // The first append creates the list under the key, and items then keep the order in which they
    // were appended.
    appendItem(dependencies, kKey, first);
    appendItem(dependencies, kKey, second);
    QCOMPARE(dependencies.value(kKey), QList<SkillDependency>({first, second}));
}

void TestSkillFeatureEdits::replaceTakesTheFirstItemWithTheID() {
    SkillExamplePrompt first = newExamplePrompt(kEarlier);
    // The copy keeps the id of first, so both items match; only the first is replaced, and the one
    // titled Copy survives.
    SkillExamplePrompt duplicate = first;
    duplicate.title = "Copy";
    QMap<QString, QList<SkillExamplePrompt>> prompts{{kKey, {first, duplicate}}};
    SkillExamplePrompt edited = first;
    edited.prompt = "Review this diff";
    edited.updatedAt = kNow;
    replaceItem(prompts, kKey, edited);
    QCOMPARE(prompts.value(kKey), QList<SkillExamplePrompt>({edited, duplicate}));
}

void TestSkillFeatureEdits::replaceOfAnUnknownIDChangesNothing() {
    Runbooks runbooks{{kKey, {item("a", false)}}};
    const Runbooks before = runbooks;
    // A fresh item's id matches nothing, an absent key gets no list created for it, and toggling
    // an unknown id does nothing, so the map still equals the copy.
    replaceItem(runbooks, kKey, item("b", true));
    replaceItem(runbooks, QStringLiteral("other"), item("b", true));
    toggleStoredRunbookItem(runbooks, kKey, QUuid::createUuid(), kNow);
    QCOMPARE(runbooks, before);
}

void TestSkillFeatureEdits::removeDropsTheKeyWithTheLastItem() {
    const SkillRunbookItem a = item("a", false);
    const SkillRunbookItem b = item("b", false);
    Runbooks runbooks{{kKey, {a, b, a}}};

    removeItems(runbooks, kKey, QUuid::createUuid());
    QCOMPARE(runbooks.value(kKey).size(), 3);
    // Both copies of a go in one call, leaving only b; removing b then empties the list, and the
    // key itself is dropped.
    removeItems(runbooks, kKey, a.id);
    QCOMPARE(runbooks.value(kKey), QList<SkillRunbookItem>{b});
    removeItems(runbooks, kKey, b.id);
    QVERIFY(!runbooks.contains(kKey));

    // An empty list read from the file goes at the next removal, whatever the id.
    Runbooks fromFile{{kKey, {}}};
    removeItems(fromFile, kKey, QUuid::createUuid());
    QVERIFY(fromFile.isEmpty());
}

void TestSkillFeatureEdits::toggleInvertsTheStoredItem() {
    const SkillRunbookItem stored = item("a", false);
    Runbooks runbooks{{kKey, {stored}}};
    SkillRunbookItem passed = stored;
    passed.isCompleted = true; // ignored: the stored value is inverted
    passed.title = "ignored";
    // Only the id is used: the stored flag is inverted and stamped with kNow while the stored
    // title stays, and a second toggle inverts it back.
    toggleStoredRunbookItem(runbooks, kKey, passed.id, kNow);
    QVERIFY(runbooks[kKey][0].isCompleted);
    QCOMPARE(runbooks[kKey][0].title, QString("a"));
    QCOMPARE(runbooks[kKey][0].updatedAt, kNow);
    toggleStoredRunbookItem(runbooks, kKey, passed.id, kNow);
    QVERIFY(!runbooks[kKey][0].isCompleted);
}

void TestSkillFeatureEdits::reset_data() {
    QTest::addColumn<QList<bool>>("completed");
    QTest::addColumn<bool>("changes");
    // The changes column says whether the map should differ afterwards. With nothing completed, or
    // with no items, the state stays equal, so no updatedAt is touched either.
    QTest::newRow("one of three completed") << QList<bool>{false, true, false} << true;
    QTest::newRow("none completed") << QList<bool>{false, false} << false;
    QTest::newRow("empty list") << QList<bool>() << false;
}

void TestSkillFeatureEdits::reset() {
    QFETCH(QList<bool>, completed);
    QFETCH(bool, changes);
    Runbooks runbooks;
    for (bool done : completed)
        runbooks[kKey].append(item("step", done));
    const Runbooks before = runbooks;
    // When any item was completed, every item ends up uncompleted and every updatedAt becomes
    // kNow, including items that were already uncompleted.
    clearRunbookCompletion(runbooks, kKey, kNow);
    QCOMPARE(runbooks != before, changes);
    if (changes) {
        for (const SkillRunbookItem& stored : runbooks[kKey]) {
            QVERIFY(!stored.isCompleted);
            QCOMPARE(stored.updatedAt, kNow);
        }
    }
}

void TestSkillFeatureEdits::privateNote_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("stored");
    QTest::newRow("text with spaces around it is stored as typed") << "  Keep it short \n" << true;
    // Text made only of white space, here including the Unicode line separator U+2028, counts as
    // empty and removes the note; any other text is kept exactly as typed, with kNow.
    QTest::newRow("spaces and line breaks clear it") << " \n\t\u2028" << false;
    QTest::newRow("empty clears it") << "" << false;
}

void TestSkillFeatureEdits::privateNote() {
    QFETCH(QString, text);
    QFETCH(bool, stored);
    QMap<QString, SkillNote> notes{{kKey, SkillNote{"old", kEarlier}}};
    setPrivateNote(notes, kKey, text, kNow);
    if (stored)
        QCOMPARE(notes.value(kKey), (SkillNote{text, kNow}));
    else
        QVERIFY(!notes.contains(kKey));
}

void TestSkillFeatureEdits::removingSkillFeaturesKeepsCollections() {
    const SkillCollection collection{QUuid::createUuid(), "Team", "sand", kEarlier};
    SkillFeatureState state;
    state.collections = {collection};
    fillFeatures(state, QStringLiteral("local:/other"), collection.id);
    // The copy is taken before kKey is filled, so after removal the state must equal it: the
    // collections and the other key's membership of the same collection stay.
    const SkillFeatureState expected = state;
    fillFeatures(state, kKey, collection.id);

    removeSkillFeatures(state, kKey);
    QCOMPARE(state, expected);
}

void TestSkillFeatureEdits::movingSkillFeaturesTakesEveryKind() {
    const QString moved = QStringLiteral("local:/skills/renamed");
    const SkillCollection collection{QUuid::createUuid(), "Team", "sand", kEarlier};
    SkillFeatureState state;
    state.collections = {collection};
    fillFeatures(state, QStringLiteral("local:/other"), collection.id);
    fillFeatures(state, kKey, collection.id);
    // Left behind by a skill that once lived at the new place.
    state.notesBySkill[moved] = SkillNote{"stale", kEarlier};
    state.examplePromptsBySkill[moved] = {newExamplePrompt(kEarlier)};
    const SkillFeatureState before = state;

    // The stale note and prompt at the new key are replaced by kKey's, as the comparisons below
    // show for every kind.
    moveSkillFeatures(state, kKey, moved);

    QCOMPARE(state.notesBySkill.value(moved), before.notesBySkill.value(kKey));
    QCOMPARE(state.examplePromptsBySkill.value(moved), before.examplePromptsBySkill.value(kKey));
    QCOMPARE(state.runbookItemsBySkill.value(moved), before.runbookItemsBySkill.value(kKey));
    QCOMPARE(state.dependenciesBySkill.value(moved), before.dependenciesBySkill.value(kKey));
    QCOMPARE(state.snapshotsBySkill.value(moved), before.snapshotsBySkill.value(kKey));
    QCOMPARE(state.templateVariablesBySkill.value(moved),
             before.templateVariablesBySkill.value(kKey));
    QCOMPARE(state.reviewMetadataBySkill.value(moved), before.reviewMetadataBySkill.value(kKey));
    QCOMPARE(state.collectionMemberships.value(moved), before.collectionMemberships.value(kKey));
    // Nothing stays under the old key, and nothing else changes.
    SkillFeatureState rest = state;
    // Removing the new key from the result, and both keys from the copy, must give equal states,
    // so the move touched no other key.
    removeSkillFeatures(rest, moved);
    SkillFeatureState expectedRest = before;
    removeSkillFeatures(expectedRest, kKey);
    removeSkillFeatures(expectedRest, moved);
    QCOMPARE(rest, expectedRest);

    const SkillFeatureState unchanged = state;
    // Moving a key onto itself must leave the state as it was rather than erasing it.
    moveSkillFeatures(state, moved, moved);
    QCOMPARE(state, unchanged);
}

void TestSkillFeatureEdits::mergingSkillFeaturesKeepsBoth_data() {
    QTest::addColumn<QString>("rowNote");
    QTest::addColumn<QString>("copyNote");
    // How often the copy's extras are joined onto the row, as when a legacy file that cannot be
    // set aside brings them back under the copy's key at every start.
    QTest::addColumn<int>("joins");
    // The row's note body expected after all the joins; the copy's note only adds what the row's
    // note lacks.
    QTest::addColumn<QString>("joined");
    // Notes are joined with a blank line between them. Joining again adds nothing, because every
    // paragraph of the copy is already there.
    QTest::newRow("two notes") << "row note"
                               << "note" << 1 << "row note\n\nnote";
    QTest::newRow("two notes, joined again") << "row note"
                                             << "note" << 2 << "row note\n\nnote";
    QTest::newRow("two notes, joined three times") << "row note"
                                                   << "note" << 3 << "row note\n\nnote";
    QTest::newRow("equal notes") << "row note"
                                 << "row note" << 1 << "row note";
    // Paragraphs are the pieces between blank lines, and one that the row already holds is not
    // added again.
    QTest::newRow("a note the row's note holds") << "row note\n\nnote"
                                                 << "note" << 1 << "row note\n\nnote";
    // Only "new note" is new here, because "legacy note" is already a paragraph of the row's note.
    QTest::newRow("a note sharing a paragraph with the row's")
        << "row note\n\nlegacy note"
        << "legacy note\n\nnew note" << 2 << "row note\n\nlegacy note\n\nnew note";
    // Paragraphs match when they differ only in the white space around them, and the row's text
    // then stays exactly as it was.
    QTest::newRow("a paragraph differing in the white space around it")
        << "row note\n\n  note\n"
        << "note \t\n\n"
        << 1 << "row note\n\n  note\n";
    // The copy's triple line break still splits just two paragraphs. Both differ from the row's
    // single paragraph, so both are appended, each after one blank line.
    QTest::newRow("paragraphs of several lines")
        << "row note\nsecond line"
        << "note\nsecond line\n\n\nlast" << 2
        << "row note\nsecond line\n\nnote\nsecond line\n\nlast";
}

void TestSkillFeatureEdits::mergingSkillFeaturesKeepsBoth() {
    QFETCH(QString, rowNote);
    QFETCH(QString, copyNote);
    QFETCH(int, joins);
    QFETCH(QString, joined);
    // row is the key that receives the features; kKey is the copy that is merged into it and then
    // removed.
    const QString row = QStringLiteral("local:/library/review");
    const SkillCollection team{QUuid::createUuid(), "Team", "sand", kEarlier};
    const SkillCollection docs{QUuid::createUuid(), "Docs", "teal", kEarlier};
    SkillFeatureState state;
    state.collections = {team, docs};
    fillFeatures(state, QStringLiteral("local:/other"), team.id);
    fillFeatures(state, kKey, team.id);
    fillFeatures(state, row, team.id);
    state.notesBySkill[row] = SkillNote{rowNote, kNow};
    state.notesBySkill[kKey].body = copyNote;
    // The copy is also a member of docs, so the merged memberships must hold team once, followed
    // by docs.
    state.collectionMemberships[kKey].append(docs.id);
    // One content saved on both sides, the later copy of it kept.
    const SkillSnapshot older{QUuid::createUuid(), "n", "d", "b", "same", at(0)};
    const SkillSnapshot newer{QUuid::createUuid(), "n", "d", "b", "same", kNow};
    state.snapshotsBySkill[row].prepend(newer);
    // The copy's own snapshot gets a hash of its own, so it differs from the row's and is kept
    // alongside it.
    state.snapshotsBySkill[kKey].first().contentHash = "other";
    state.snapshotsBySkill[kKey].append(older);
    // A placeholder both define: the row's definition stays.
    state.templateVariablesBySkill[kKey].first().placeholder = "x";
    state.reviewMetadataBySkill[kKey] = SkillReviewMetadata{kEarlier, kNow};
    const SkillFeatureState before = state;

    // The first merge always runs, and the loop repeats the join, so the row is merged joins times
    // in all.
    mergeSkillFeatures(state, kKey, row);
    for (int join = 1; join < joins; ++join) {
        // Only the copy's key is missing from the state: merging brings back exactly its extras.
        state = state.merging(before);
        mergeSkillFeatures(state, kKey, row);
    }

    QCOMPARE(state.notesBySkill.value(row).body, joined);
    QCOMPARE(state.notesBySkill.value(row).updatedAt, kNow);
    // Prompts, runbook items and dependencies are the row's list followed by the copy's, and
    // repeated joins do not add the copy's items a second time.
    QCOMPARE(state.examplePromptsBySkill.value(row),
             before.examplePromptsBySkill.value(row) + before.examplePromptsBySkill.value(kKey));
    QCOMPARE(state.runbookItemsBySkill.value(row),
             before.runbookItemsBySkill.value(row) + before.runbookItemsBySkill.value(kKey));
    QCOMPARE(state.dependenciesBySkill.value(row),
             before.dependenciesBySkill.value(row) + before.dependenciesBySkill.value(kKey));
    // The row's template variables come through unchanged; the copy's only variable names a
    // placeholder the row already defines.
    QCOMPARE(state.templateVariablesBySkill.value(row), before.templateVariablesBySkill.value(row));
    QCOMPARE(state.snapshotsBySkill.value(row),
             QList<SkillSnapshot>({newer, before.snapshotsBySkill.value(row).at(1),
                                   before.snapshotsBySkill.value(kKey).first()}));
    // The row's missing date is filled from the copy's review record.
    QCOMPARE(state.reviewMetadataBySkill.value(row), (SkillReviewMetadata{kEarlier, kNow}));
    QCOMPARE(state.collectionMemberships.value(row), QList<QUuid>({team.id, docs.id}));
    // After the merge nothing is stored under the copy's key.
    QVERIFY(!hasSkillFeatures(state, kKey));
    SkillFeatureState rest = state;
    removeSkillFeatures(rest, row);
    SkillFeatureState expectedRest = before;
    removeSkillFeatures(expectedRest, kKey);
    removeSkillFeatures(expectedRest, row);
    QCOMPARE(rest, expectedRest);
}

void TestSkillFeatureEdits::addingACollectionWithAMember() {
    const SkillCollection existing{QUuid::createUuid(), "Old", "sand", kEarlier};
    const SkillCollection created{QUuid::createUuid(), "New", "teal", kNow};
    SkillFeatureState state;
    state.collections = {existing};
    state.collectionMemberships[kKey] = {existing.id};

    SkillFeatureState withoutMember = state;
    // Without a key the collection is only appended, and the memberships stay as they were.
    addCollection(withoutMember, created, std::nullopt);
    QCOMPARE(withoutMember.collections, QList<SkillCollection>({existing, created}));
    QCOMPARE(withoutMember.collectionMemberships, state.collectionMemberships);

    // With a key, the new collection's id is appended after the key's existing membership.
    addCollection(state, created, kKey);
    QCOMPARE(state.collections, QList<SkillCollection>({existing, created}));
    QCOMPARE(state.collectionMemberships.value(kKey), QList<QUuid>({existing.id, created.id}));
}

void TestSkillFeatureEdits::effectiveContent_data() {
    QTest::addColumn<bool>("hasLocalSkill");
    QTest::addColumn<std::optional<QString>>("selectedID");
    QTest::addColumn<bool>("usesDraft");
    // The draft is used only when the selected id is the entry's id and the entry has a local
    // skill; otherwise the entry's own name, summary and body are shown.
    QTest::newRow("selected local skill") << true << std::optional<QString>("entry") << true;
    QTest::newRow("another entry selected") << true << std::optional<QString>("other") << false;
    QTest::newRow("nothing selected") << true << std::optional<QString>() << false;
    QTest::newRow("selected shared skill without a local copy")
        << false << std::optional<QString>("entry") << false;
}

void TestSkillFeatureEdits::effectiveContent() {
    QFETCH(bool, hasLocalSkill);
    QFETCH(std::optional<QString>, selectedID);
    QFETCH(bool, usesDraft);
    CatalogEntry entry;
    entry.id = "entry";
    if (hasLocalSkill)
        entry.localSkill = local("/skills/review", "Review", "h1");
    else
        entry.workspaceSkill = workspace("ws-1", "Review", "h1");
    // The draft keeps its spaces, so an equal result shows it was returned untouched.
    const SkillEditorDraft draft{" Draft name ", "draft description", "draft body\n"};
    const SkillEditorDraft expected =
        usesDraft ? draft : SkillEditorDraft{entry.displayName(), entry.summary(), entry.body()};
    QCOMPARE(effectiveContentOf(entry, selectedID, draft), expected);
}

QTEST_GUILESS_MAIN(TestSkillFeatureEdits)
#include "tst_skillfeatureedits.moc"
