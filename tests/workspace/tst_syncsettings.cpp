#include "workspace/SyncSettings.h"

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

} // namespace

class TestSyncSettings : public QObject {
    Q_OBJECT

private slots:
    void eachBindingKeepsItsOwnResult_data();
    void eachBindingKeepsItsOwnResult();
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

QTEST_GUILESS_MAIN(TestSyncSettings)
#include "tst_syncsettings.moc"
