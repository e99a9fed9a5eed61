/*
 * Converts the saved application state and two of its records to and from JSON objects, and hashes
 * those two records. Each toJson writes required members directly and optional ones through
 * insertOptional, so an absent value leaves no key behind. Each fromJson reads through a
 * JsonReader, which throws JsonDecodeError naming the key. PersistedAppState::fromJson is lenient:
 * any of its keys may be missing or null and then keeps the default-made value, while the nested
 * records it decodes stay strict about their own members. The qHash functions fold in every member
 * that the defaulted operator== compares, in declaration order.
 */
#include "library/PersistedAppState.h"

#include "library/JsonSupport.h"
#include "library/RecordSupport.h"

namespace {

// Each record supplies its own toJson(), and the array keeps the list's order, so a round trip
// restores the same order.
template <typename Record> QJsonArray toJsonArray(const QList<Record>& records) {
    QJsonArray array;
    for (const Record& record : records)
        array.append(record.toJson());
    return array;
}

// An absent or null array gives an empty list of exactly the type list() would return; for
// &SkillRoot::fromJson that is QList<SkillRoot>. A member that is present but is not an array of
// objects still throws.
template <typename Decode>
auto listOrEmpty(const JsonReader& reader, const QString& key, Decode decode) {
    return reader.has(key) ? reader.list(key, decode) : decltype(reader.list(key, decode))();
}

} // namespace

// Dates go through dateToJson as whole-second UTC, so a detectedAt with milliseconds reads back
// without them and no longer compares equal to the value that was written.
QJsonObject WorkspacePendingReview::toJson() const {
    QJsonObject object{
        {QStringLiteral("remoteRevision"), remoteRevision},
        {QStringLiteral("remoteContentHash"), remoteContentHash},
        {QStringLiteral("detectedAt"), dateToJson(detectedAt)},
        {QStringLiteral("isUnread"), isUnread},
    };
    // An absent date writes no key, and optionalDate reads a missing key back as absent, so the
    // optional survives a round trip.
    insertOptional(object, QStringLiteral("lastViewedAt"), lastViewedAt);
    insertOptional(object, QStringLiteral("deferredAt"), deferredAt);
    return object;
}

// All four plain members are required: a missing or null one throws, unlike the keys of
// PersistedAppState.
WorkspacePendingReview WorkspacePendingReview::fromJson(const QJsonObject& object) {
    const JsonReader reader(object, QStringLiteral("WorkspacePendingReview"));
    WorkspacePendingReview review;
    review.remoteRevision = reader.integer(QStringLiteral("remoteRevision"));
    review.remoteContentHash = reader.string(QStringLiteral("remoteContentHash"));
    review.detectedAt = reader.date(QStringLiteral("detectedAt"));
    review.isUnread = reader.boolean(QStringLiteral("isUnread"));
    review.lastViewedAt = reader.optionalDate(QStringLiteral("lastViewedAt"));
    review.deferredAt = reader.optionalDate(QStringLiteral("deferredAt"));
    return review;
}

// The five plain members are always written, even when they hold their default values.
QJsonObject SkillBinding::toJson() const {
    QJsonObject object{
        {QStringLiteral("workspaceSkillID"), workspaceSkillID},
        {QStringLiteral("localPath"), localPath},
        {QStringLiteral("installedFromWorkspace"), installedFromWorkspace},
        {QStringLiteral("syncEnabled"), syncEnabled},
        {QStringLiteral("autoApplyRemoteUpdates"), autoApplyRemoteUpdates},
    };
    insertOptional(object, QStringLiteral("preferredRootID"), preferredRootID);
    insertOptional(object, QStringLiteral("lastSyncedHash"), lastSyncedHash);
    insertOptional(object, QStringLiteral("lastSyncedRevision"), lastSyncedRevision);
    insertOptional(object, QStringLiteral("conflictSummary"), conflictSummary);
    insertOptional(object, QStringLiteral("dismissedConflictSummary"), dismissedConflictSummary);
    // No insertOptional overload takes a WorkspacePendingReview, so the nested object is inserted
    // by hand, and only when a review is present.
    if (pendingWorkspaceReview)
        object.insert(QStringLiteral("pendingWorkspaceReview"), pendingWorkspaceReview->toJson());
    insertOptional(object, QStringLiteral("lastSyncAt"), lastSyncAt);
    return object;
}

SkillBinding SkillBinding::fromJson(const QJsonObject& object) {
    const JsonReader reader(object, QStringLiteral("SkillBinding"));
    SkillBinding binding;
    // These five plain members are required; a binding with any of them missing fails the whole
    // decode.
    binding.workspaceSkillID = reader.string(QStringLiteral("workspaceSkillID"));
    binding.localPath = reader.string(QStringLiteral("localPath"));
    binding.installedFromWorkspace = reader.boolean(QStringLiteral("installedFromWorkspace"));
    binding.syncEnabled = reader.boolean(QStringLiteral("syncEnabled"));
    binding.autoApplyRemoteUpdates = reader.boolean(QStringLiteral("autoApplyRemoteUpdates"));
    binding.preferredRootID = reader.optionalUuid(QStringLiteral("preferredRootID"));
    binding.lastSyncedHash = reader.optionalString(QStringLiteral("lastSyncedHash"));
    binding.lastSyncedRevision = reader.optionalInteger(QStringLiteral("lastSyncedRevision"));
    binding.conflictSummary = reader.optionalString(QStringLiteral("conflictSummary"));
    binding.dismissedConflictSummary =
        reader.optionalString(QStringLiteral("dismissedConflictSummary"));
    // A value that is present but not an object throws; an object that lacks one of the review's
    // required keys throws from WorkspacePendingReview::fromJson.
    if (const std::optional<QJsonObject> review =
            reader.optionalObject(QStringLiteral("pendingWorkspaceReview")))
        binding.pendingWorkspaceReview = WorkspacePendingReview::fromJson(*review);
    binding.lastSyncAt = reader.optionalDate(QStringLiteral("lastSyncAt"));
    return binding;
}

// The function-local static is built once, on the first call, and that initialization is
// thread-safe by the language rules; every call returns the same default-made state.
const PersistedAppState& PersistedAppState::empty() {
    static const PersistedAppState state;
    return state;
}

QJsonObject PersistedAppState::toJson() const {
    // Each flag's value becomes a JSON Boolean under its raw key, so unknown flags are written
    // back unchanged.
    QJsonObject overrides;
    for (auto it = experimentOverrides.cbegin(); it != experimentOverrides.cend(); ++it)
        overrides.insert(it.key(), it.value());

    // These members are written even at their defaults; the plan and the runtime are always
    // written as objects.
    QJsonObject object{
        {QStringLiteral("roots"), toJsonArray(roots)},
        {QStringLiteral("bindings"), toJsonArray(bindings)},
        {QStringLiteral("repositoryBindings"), toJsonArray(repositoryBindings)},
        {QStringLiteral("isSyncPaused"), isSyncPaused},
        {QStringLiteral("experimentOverrides"), overrides},
        {QStringLiteral("gitSources"), toJsonArray(gitSources)},
        {QStringLiteral("hostedCollaborationPlan"), hostedCollaborationPlan.toJson()},
        {QStringLiteral("hostedCollaborationRuntime"), hostedCollaborationRuntime.toJson()},
        {QStringLiteral("completedFirstLaunchOnboarding"), completedFirstLaunchOnboarding},
        {QStringLiteral("completedSkillDirectoryMigration"), completedSkillDirectoryMigration},
    };
    // The workspace key appears only when a workspace is configured; reading treats a missing key
    // as no workspace.
    if (workspace)
        object.insert(QStringLiteral("workspace"), workspace->toJson());
    insertOptional(object, QStringLiteral("lastSelectedEntryID"), lastSelectedEntryID);
    // An empty list writes no key, and reading a missing key leaves the list empty, so both forms
    // read back alike.
    if (!removedLinkFolders.isEmpty())
        object.insert(QStringLiteral("removedLinkFolders"),
                      QJsonArray::fromStringList(removedLinkFolders));
    return object;
}

PersistedAppState PersistedAppState::fromJson(const QJsonObject& object) {
    const JsonReader reader(object, QStringLiteral("state"));
    PersistedAppState state;
    // A missing or null roots key gives no roots rather than a decode failure.
    state.roots = listOrEmpty(reader, QStringLiteral("roots"), &SkillRoot::fromJson);
    if (const std::optional<QJsonObject> workspace =
            reader.optionalObject(QStringLiteral("workspace")))
        state.workspace = WorkspaceConfig::fromJson(*workspace);
    state.bindings = listOrEmpty(reader, QStringLiteral("bindings"), &SkillBinding::fromJson);
    state.repositoryBindings = listOrEmpty(reader, QStringLiteral("repositoryBindings"),
                                           &RepositoryInstallBinding::fromJson);
    // A missing or null flag reads as false, the same value a default-made state holds.
    state.isSyncPaused = reader.optionalBoolean(QStringLiteral("isSyncPaused")).value_or(false);
    state.lastSelectedEntryID = reader.optionalString(QStringLiteral("lastSelectedEntryID"));
    // Every value must be a Boolean: {"x": 1} fails the whole decode with "an object of Booleans"
    // rather than dropping that one entry.
    if (const std::optional<QJsonObject> overrides =
            reader.optionalObject(QStringLiteral("experimentOverrides"))) {
        for (auto it = overrides->constBegin(); it != overrides->constEnd(); ++it) {
            if (!it.value().isBool())
                reader.fail(QStringLiteral("experimentOverrides"),
                            QStringLiteral("an object of Booleans"));
            // JSON object keys are unique, so each key is inserted at most once.
            state.experimentOverrides.insert(it.key(), it.value().toBool());
        }
    }
    state.gitSources =
        listOrEmpty(reader, QStringLiteral("gitSources"), &GitRepositorySource::fromJson);
    // Without the key, the default-constructed plan is kept; a present object must decode in full.
    if (const std::optional<QJsonObject> plan =
            reader.optionalObject(QStringLiteral("hostedCollaborationPlan")))
        state.hostedCollaborationPlan = HostedCollaborationPlan::fromJson(*plan);
    if (const std::optional<QJsonObject> runtime =
            reader.optionalObject(QStringLiteral("hostedCollaborationRuntime")))
        state.hostedCollaborationRuntime = HostedCollaborationRuntimeState::fromJson(*runtime);
    state.completedFirstLaunchOnboarding =
        reader.optionalBoolean(QStringLiteral("completedFirstLaunchOnboarding")).value_or(false);
    state.completedSkillDirectoryMigration =
        reader.optionalBoolean(QStringLiteral("completedSkillDirectoryMigration")).value_or(false);
    // When present, the member must be an array of texts, or the decode throws.
    if (reader.has(QStringLiteral("removedLinkFolders")))
        state.removedLinkFolders = reader.stringList(QStringLiteral("removedLinkFolders"));
    return state;
}

// Covers all six members that operator== compares, so equal reviews always hash equally.
size_t qHash(const WorkspacePendingReview& review, size_t seed) {
    seed = qHashMulti(seed, review.remoteRevision, review.remoteContentHash, review.detectedAt,
                      review.isUnread);
    // hashOptional folds in a presence flag, so an absent date hashes differently from a present
    // one.
    seed = hashOptional(review.lastViewedAt, seed);
    return hashOptional(review.deferredAt, seed);
}

// Covers all twelve members of SkillBinding, matching its defaulted operator==.
size_t qHash(const SkillBinding& binding, size_t seed) {
    seed = qHashMulti(seed, binding.workspaceSkillID, binding.localPath,
                      binding.installedFromWorkspace, binding.syncEnabled,
                      binding.autoApplyRemoteUpdates);
    seed = hashOptional(binding.preferredRootID, seed);
    seed = hashOptional(binding.lastSyncedHash, seed);
    seed = hashOptional(binding.lastSyncedRevision, seed);
    seed = hashOptional(binding.conflictSummary, seed);
    seed = hashOptional(binding.dismissedConflictSummary, seed);
    // The nested review is hashed through the qHash overload for WorkspacePendingReview defined
    // above.
    seed = hashOptional(binding.pendingWorkspaceReview, seed);
    return hashOptional(binding.lastSyncAt, seed);
}
