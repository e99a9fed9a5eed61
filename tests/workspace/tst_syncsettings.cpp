#include "workspace/SyncSettings.h"
#include "workspace/WorkspaceReview.h"

#include "support/Fixtures.h"
#include "support/RecordFixtures.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include <type_traits>

namespace {

// What the two bindings of a row have in common besides their list.
enum class SharedKey { folder, skill };

// The binding a row names by a token: "first", "second", "third" (these three share the row's
// key) or "other" (sharing nothing), then "'" once the background step has worked on it, then
// "*" once the user has turned its sync off. The step sets a field of the binding's own and
// flips its conflict: the first's old conflict is settled, the others' new one is found.
template <typename Binding> Binding bindingNamed(QString token, SharedKey sharedKey) {
    const bool switchedOff = token.endsWith(u'*');
    if (switchedOff)
        token.chop(1);
    const bool stepped = token.endsWith(u'\'');
    if (stepped)
        token.chop(1);
    const bool shares = token != QStringLiteral("other");
    const QString skill = shares && sharedKey == SharedKey::skill
                              ? QStringLiteral("shared-skill")
                              : token + QStringLiteral("-skill");
    const QString folder = shares && sharedKey == SharedKey::folder
                               ? QStringLiteral("/skills/shared")
                               : QStringLiteral("/skills/") + token;
    Binding binding;
    if constexpr (std::is_same_v<Binding, SkillBinding>)
        binding = Fixtures::skillBinding(skill, folder);
    else
        binding = Fixtures::repositoryBinding(skill, folder);
    const bool hadConflict = token == QStringLiteral("first");
    if (hadConflict)
        binding.conflictSummary = QStringLiteral("Old conflict");
    if (stepped) {
        if constexpr (std::is_same_v<Binding, SkillBinding>)
            binding.lastSyncedHash = token + QStringLiteral(" synced");
        else
            binding.lastAppliedSourceCommit = token + QStringLiteral(" applied");
        binding.conflictSummary =
            hadConflict ? std::nullopt : std::optional(token + QStringLiteral(" diverged"));
    }
    return switchedOff ? withSyncEnabled(binding, false) : binding;
}

template <typename Binding> QList<Binding> bindingsNamed(const QStringList& tokens, SharedKey key) {
    QList<Binding> bindings;
    for (const QString& token : tokens)
        bindings.append(bindingNamed<Binding>(token, key));
    return bindings;
}

// The list as state.json holds it, so a failing comparison shows every field.
template <typename Binding> QByteArray stored(const QList<Binding>& bindings) {
    QJsonArray array;
    for (const Binding& binding : bindings)
        array.append(binding.toJson());
    return QJsonDocument(array).toJson();
}

// Each step result of a row's `before` taken over into its `current`.
template <typename Binding>
QList<Binding> afterStep(const QStringList& before, const QStringList& current, SharedKey key) {
    QStringList stepped;
    for (const QString& token : before)
        stepped.append(token + u'\'');
    const QList<Binding> beforeBindings = bindingsNamed<Binding>(before, key);
    const QList<Binding> steppedBindings = bindingsNamed<Binding>(stepped, key);
    const QList<Binding> currentBindings = bindingsNamed<Binding>(current, key);
    if constexpr (std::is_same_v<Binding, SkillBinding>)
        return bindingsAfterSync(beforeBindings, steppedBindings, currentBindings);
    else
        return repositoryBindingsAfterRefresh(beforeBindings, steppedBindings, currentBindings);
}

// What a row's sync step does to the pending review, and what the user does to it meanwhile.
enum class StepOnReview { keeps, clears, findsNewerRevision };
enum class UserOnReview { marksViewed, defers };

} // namespace

class TestSyncSettings : public QObject {
    Q_OBJECT

private slots:
    void eachBindingKeepsItsOwnResult_data();
    void eachBindingKeepsItsOwnResult();
    void reviewMarkStaysWithItsReview_data();
    void reviewMarkStaysWithItsReview();
    void userChangeReplacesTheBindingItWasMadeOn_data();
    void userChangeReplacesTheBindingItWasMadeOn();
};

// Two bindings share a key, as a hand-edited state.json or an older version may have stored
// them. A background step works on both while the user changes the list; each binding keeps
// the step's result of its own and the user's change made on it.
void TestSyncSettings::eachBindingKeepsItsOwnResult_data() {
    QTest::addColumn<bool>("repositoryInstalls");
    QTest::addColumn<SharedKey>("sharedKey");
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QStringList>("current");
    QTest::addColumn<QStringList>("expected");

    const QStringList both{"first", "second"};
    const struct {
        const char* meanwhile;
        QStringList before;
        QStringList current;
        QStringList expected;
    } cases[] = {
        {"nothing changed", both, both, {"first'", "second'"}},
        {"the first switched off", both, {"first*", "second"}, {"first'*", "second'"}},
        {"the second switched off", both, {"first", "second*"}, {"first'", "second'*"}},
        {"a third added", both, {"first", "second", "third"}, {"first'", "second'", "third"}},
        {"a third added, the first switched off",
         both,
         {"first*", "second", "third"},
         {"first'*", "second'", "third"}},
        {"the first removed", both, {"second"}, {"second'"}},
        {"the second removed", both, {"first"}, {"first'"}},
        {"the first removed, the second switched off", both, {"second*"}, {"second'*"}},
        {"an earlier one removed, the second switched off",
         {"other", "first", "second"},
         {"first", "second*"},
         {"first'", "second'*"}},
    };
    for (const bool repositoryInstalls : {false, true}) {
        for (const SharedKey sharedKey : {SharedKey::folder, SharedKey::skill}) {
            const char* key = sharedKey == SharedKey::folder ? "folder"
                              : repositoryInstalls           ? "repository skill"
                                                             : "workspace skill";
            for (const auto& each : cases)
                QTest::addRow("%s bindings of one %s, %s meanwhile",
                              repositoryInstalls ? "repository" : "workspace", key, each.meanwhile)
                    << repositoryInstalls << sharedKey << each.before << each.current
                    << each.expected;
        }
    }
}

void TestSyncSettings::eachBindingKeepsItsOwnResult() {
    QFETCH(bool, repositoryInstalls);
    QFETCH(SharedKey, sharedKey);
    QFETCH(QStringList, before);
    QFETCH(QStringList, current);
    QFETCH(QStringList, expected);

    if (repositoryInstalls)
        QCOMPARE(stored(afterStep<RepositoryInstallBinding>(before, current, sharedKey)),
                 stored(bindingsNamed<RepositoryInstallBinding>(expected, sharedKey)));
    else
        QCOMPARE(stored(afterStep<SkillBinding>(before, current, sharedKey)),
                 stored(bindingsNamed<SkillBinding>(expected, sharedKey)));
}

// The user marks a pending review while a sync step works on it. The mark stays, also when the
// step cleared that review meanwhile; a newer revision asks again.
void TestSyncSettings::reviewMarkStaysWithItsReview_data() {
    QTest::addColumn<StepOnReview>("step");
    QTest::addColumn<UserOnReview>("user");

    QTest::newRow("kept, viewed meanwhile") << StepOnReview::keeps << UserOnReview::marksViewed;
    QTest::newRow("kept, deferred meanwhile") << StepOnReview::keeps << UserOnReview::defers;
    QTest::newRow("cleared, viewed meanwhile") << StepOnReview::clears << UserOnReview::marksViewed;
    QTest::newRow("cleared, deferred meanwhile") << StepOnReview::clears << UserOnReview::defers;
    QTest::newRow("newer revision, the old one viewed meanwhile")
        << StepOnReview::findsNewerRevision << UserOnReview::marksViewed;
}

void TestSyncSettings::reviewMarkStaysWithItsReview() {
    QFETCH(StepOnReview, step);
    QFETCH(UserOnReview, user);

    SkillBinding before = Fixtures::skillBinding("review-skill", "/skills/review");
    before.installedFromWorkspace = true;
    before.lastSyncedHash = QStringLiteral("a");
    before.pendingWorkspaceReview = WorkspacePendingReview{
        3, QStringLiteral("c"), Fixtures::utc("2026-03-01T09:00:00Z"), true, {}, {}};

    SkillBinding stepped = before;
    if (step == StepOnReview::clears) {
        stepped.lastSyncedHash = QStringLiteral("c");
        stepped.pendingWorkspaceReview.reset();
    } else if (step == StepOnReview::findsNewerRevision) {
        stepped.pendingWorkspaceReview = WorkspacePendingReview{
            4, QStringLiteral("d"), Fixtures::utc("2026-03-01T10:00:00Z"), true, {}, {}};
    }
    const QDateTime markedAt = Fixtures::utc("2026-03-01T09:30:00Z");
    const SkillBinding marked = user == UserOnReview::marksViewed
                                    ? *reviewMarkedViewed(before, markedAt)
                                    : *reviewDeferred(before, markedAt);

    SkillBinding expected = stepped;
    if (step != StepOnReview::findsNewerRevision)
        expected.pendingWorkspaceReview = marked.pendingWorkspaceReview;
    QCOMPARE(stored(bindingsAfterSync({before}, {stepped}, {marked})), stored(QList{expected}));
}

// The user changes the second of two bindings of a key, reached through the entry that shows
// it: the change replaces that binding, never the first.
void TestSyncSettings::userChangeReplacesTheBindingItWasMadeOn_data() {
    QTest::addColumn<SharedKey>("sharedKey");

    QTest::newRow("one folder") << SharedKey::folder;
    QTest::newRow("one workspace skill") << SharedKey::skill;
}

void TestSyncSettings::userChangeReplacesTheBindingItWasMadeOn() {
    QFETCH(SharedKey, sharedKey);

    QList<SkillBinding> bindings = bindingsNamed<SkillBinding>({"first", "second"}, sharedKey);
    upsertBinding(bindings, bindingNamed<SkillBinding>("second*", sharedKey));
    QCOMPARE(stored(bindings),
             stored(bindingsNamed<SkillBinding>({"first", "second*"}, sharedKey)));
}

QTEST_GUILESS_MAIN(TestSyncSettings)
#include "tst_syncsettings.moc"
