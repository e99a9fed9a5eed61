/*
 * Tests for a skill's editor draft: building a draft from a scanned skill, deciding whether a
 * draft differs from the selected skill, the validation message for a draft's name, and the
 * confirmation raised before unsaved edits are discarded. Each test builds skills with the `local`
 * fixture and compares the results with literal drafts and messages, so any change to user-facing
 * text must also be made in the expected strings here.
 */
#include "library/SkillEditorDraft.h"
#include "model/PendingConfirmation.h"

#include "support/CatalogFixtures.h"

#include <QTest>

using namespace CatalogFixtures;

namespace {

// Two distinct root identifiers, so the validation test can place skills in the same root or in a
// different one; slug clashes depend on which root a skill carries.
const QUuid codexRoot = QUuid::fromString(u"11111111-1111-1111-1111-111111111111");
const QUuid claudeRoot = QUuid::fromString(u"22222222-2222-2222-2222-222222222222");

} // namespace

class TestSkillEditorDraft : public QObject {
    Q_OBJECT

private slots:
    void draftOfSkill();
    void unsavedChanges_data();
    void unsavedChanges();
    void validationMessage_data();
    void validationMessage();
    void nothingSelected();
    void discardConfirmation();
};

void TestSkillEditorDraft::draftOfSkill() {
    // The expected draft shows that `local` gives a skill named "Notes" the description "About
    // Notes" and the body "Body of Notes"; the unsavedChanges rows compare against these texts.
    const LocalSkill skill = local("/codex/notes", "Notes", "a", codexRoot);
    QCOMPARE(SkillEditorDraft::of(skill),
             (SkillEditorDraft{"Notes", "About Notes", "Body of Notes"}));
}

void TestSkillEditorDraft::unsavedChanges_data() {
    QTest::addColumn<SkillEditorDraft>("draft");
    QTest::addColumn<bool>("expected");
    // The comparison is exact, with no trimming and no case folding, so a trailing space, an extra
    // final newline or a change of letter case each count as an unsaved change.
    QTest::newRow("unchanged") << SkillEditorDraft{"Notes", "About Notes", "Body of Notes"}
                               << false;
    QTest::newRow("name") << SkillEditorDraft{"Notes 2", "About Notes", "Body of Notes"} << true;
    QTest::newRow("trailing space in the description")
        << SkillEditorDraft{"Notes", "About Notes ", "Body of Notes"} << true;
    QTest::newRow("final newline in the body")
        << SkillEditorDraft{"Notes", "About Notes", "Body of Notes\n"} << true;
    QTest::newRow("case only") << SkillEditorDraft{"notes", "About Notes", "Body of Notes"} << true;
}

void TestSkillEditorDraft::unsavedChanges() {
    QFETCH(SkillEditorDraft, draft);
    QFETCH(bool, expected);
    const LocalSkill skill = local("/codex/notes", "Notes", "a", codexRoot);
    QCOMPARE(hasUnsavedChanges(draft, &skill), expected);
}

void TestSkillEditorDraft::validationMessage_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    // An empty expected string means no message at all, because the test turns a missing message
    // into an empty QString through value_or.
    QTest::newRow("fine") << "Notes"
                          << "";
    // The blank check also treats tab, newline and U+2028 as whitespace.
    QTest::newRow("blank") << " \t\n\u2028 "
                           << "A skill needs a name before it can be saved.";
    // A copy of Notes gathered into the same directory shares the slug; the clash is not the
    // edit's doing.
    QTest::newRow("own slug, shared with a copy") << "  NOTES\n"
                                                  << "";
    // "Release Notes" becomes the slug "release-notes", which the third skill under the same root
    // already uses, so the message quotes that slug.
    QTest::newRow("taken in the same directory")
        << "Release Notes"
        << "Another skill in this directory already uses the slug "
           "\"release-notes\". Choose another name, or rename the other skill first.";
    // "Lint" becomes "lint", which only the skill under the other root uses, so nothing is
    // reported: clashes count only within the selected skill's root.
    QTest::newRow("taken only in another directory") << "Lint"
                                                     << "";
}

void TestSkillEditorDraft::validationMessage() {
    QFETCH(QString, name);
    QFETCH(QString, expected);
    const LocalSkill selected = local("/codex/notes", "Notes", "a", codexRoot);
    // The fourth skill has the same name and root as the selected one but sits in another folder,
    // which the "own slug, shared with a copy" row relies on.
    const QList<LocalSkill> skills{local("/claude/lint", "Lint", "b", claudeRoot), selected,
                                   local("/codex/release-notes", "Release Notes", "c", codexRoot),
                                   local("/codex/notes-migrated-2", "Notes", "d", codexRoot)};
    const SkillEditorDraft draft{name, "About", "Body"};
    QCOMPARE(draftValidationMessage(draft, &selected, skills).value_or(QString()), expected);
}

void TestSkillEditorDraft::nothingSelected() {
    const SkillEditorDraft draft{"", "changed", "changed"};
    // With no selected skill there is nothing to compare or validate, so both checks report
    // nothing, even for an empty name that would otherwise be refused.
    QVERIFY(!hasUnsavedChanges(draft, nullptr));
    QVERIFY(!draftValidationMessage(draft, nullptr, {}));
}

void TestSkillEditorDraft::discardConfirmation() {
    const PendingConfirmation first =
        discardDraftConfirmation("Release Notes", QString("/codex/lint"));
    QCOMPARE(first.title, QString("Discard unsaved changes?"));
    QCOMPARE(first.message,
             QString("Switching selections will discard the unsaved edits for Release Notes."));
    QCOMPARE(first.confirmTitle, QString("Discard Changes"));
    QVERIFY(first.isDestructive);
    QVERIFY(first.action == PendingConfirmation::Action(PendingConfirmation::DiscardDraftAndSelect{
                                QString("/codex/lint")}));

    const PendingConfirmation clearing = discardDraftConfirmation("Release Notes", std::nullopt);
    // Each confirmation gets a fresh, non-null id, so two confirmations built for the same skill
    // name can still be told apart.
    QVERIFY(!clearing.id.isNull());
    QVERIFY(clearing.id != first.id);
    QVERIFY(std::get<PendingConfirmation::DiscardDraftAndSelect>(clearing.action).entryID ==
            std::nullopt);
}

QTEST_GUILESS_MAIN(TestSkillEditorDraft)
#include "tst_skilleditordraft.moc"
