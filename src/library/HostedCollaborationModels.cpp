/*
 * Converts the hosted collaboration records to and from JSON and hashes them. Each toJson writes
 * enums as their text from toString and dates through dateToJson. Each fromJson reads through a
 * JsonReader named after the record, so a missing, null or mistyped member throws JsonDecodeError
 * naming, for example, "HostedSession.signedInAt". Nested records are read by their own fromJson,
 * and their errors name the nested record. Each qHash covers the same fields as the record's
 * defaulted operator==, so equal values hash equal and the records can be QHash keys.
 */
#include "library/HostedCollaborationModels.h"

#include "library/JsonSupport.h"
#include "library/RecordSupport.h"

// Scans the three texts in order and returns the first exact, case-sensitive match. With {"a",
// "b", "c"}, "b" gives 1 and "B" gives 3. If two raw values are equal, the lower position wins.
int findThreeCaseRawValue(const QString& text, const std::array<QString, 3>& rawValues) {
    for (int index = 0; index < 3; ++index) {
        if (text == rawValues[static_cast<size_t>(index)])
            return index;
    }
    return 3;
}

// Writes all seven members, including empty strings, which keeps the output readable by fromJson
// below, since it requires every key.
QJsonObject HostedCollaborationPlan::toJson() const {
    return QJsonObject{
        {QStringLiteral("provider"), ::toString(provider)},
        {QStringLiteral("authStrategy"), ::toString(authStrategy)},
        {QStringLiteral("accessMode"), ::toString(accessMode)},
        {QStringLiteral("projectURL"), projectURL},
        {QStringLiteral("redirectScheme"), redirectScheme},
        {QStringLiteral("workspaceSlug"), workspaceSlug},
        {QStringLiteral("notes"), notes},
    };
}

// Every member is required, and the defaults set by the constructor, such as redirectScheme
// "vesk", are not a fallback. An object without "redirectScheme" throws instead of reading as
// "vesk".
HostedCollaborationPlan HostedCollaborationPlan::fromJson(const QJsonObject& object) {
    const JsonReader reader(object, QStringLiteral("HostedCollaborationPlan"));
    HostedCollaborationPlan plan;
    plan.provider = readEnum<HostedCollaborationProviderKind>(reader, QStringLiteral("provider"));
    plan.authStrategy = readEnum<HostedAuthStrategy>(reader, QStringLiteral("authStrategy"));
    plan.accessMode = readEnum<HostedWorkspaceAccessMode>(reader, QStringLiteral("accessMode"));
    plan.projectURL = reader.string(QStringLiteral("projectURL"));
    plan.redirectScheme = reader.string(QStringLiteral("redirectScheme"));
    plan.workspaceSlug = reader.string(QStringLiteral("workspaceSlug"));
    plan.notes = reader.string(QStringLiteral("notes"));
    return plan;
}

// All four strings are written, even when empty, because fromJson requires each of them.
QJsonObject HostedAccount::toJson() const {
    return QJsonObject{
        {QStringLiteral("userID"), userID},
        {QStringLiteral("email"), email},
        {QStringLiteral("displayName"), displayName},
        {QStringLiteral("profileColor"), profileColor},
    };
}

// The braced initializer fills members in declaration order: userID, email, displayName,
// profileColor. Reordering the struct's members would silently swap values read from JSON.
HostedAccount HostedAccount::fromJson(const QJsonObject& object) {
    const JsonReader reader(object, QStringLiteral("HostedAccount"));
    return HostedAccount{
        reader.string(QStringLiteral("userID")),
        reader.string(QStringLiteral("email")),
        reader.string(QStringLiteral("displayName")),
        reader.string(QStringLiteral("profileColor")),
    };
}

// The account is nested as an object. Both dates pass through dateToJson, which drops fractions of
// a second. A session signed in at 09:30:00.750 is stored as 09:30:00Z and reads back unequal to
// the value written.
QJsonObject HostedSession::toJson() const {
    return QJsonObject{
        {QStringLiteral("runtimeMode"), ::toString(runtimeMode)},
        {QStringLiteral("provider"), ::toString(provider)},
        {QStringLiteral("authStrategy"), ::toString(authStrategy)},
        {QStringLiteral("account"), account.toJson()},
        {QStringLiteral("signedInAt"), dateToJson(signedInAt)},
        {QStringLiteral("lastValidatedAt"), dateToJson(lastValidatedAt)},
    };
}

// The account must be present as an object. Errors inside it are reported under "HostedAccount",
// not under the session's key.
HostedSession HostedSession::fromJson(const QJsonObject& object) {
    const JsonReader reader(object, QStringLiteral("HostedSession"));
    HostedSession session;
    session.runtimeMode = readEnum<HostedRuntimeMode>(reader, QStringLiteral("runtimeMode"));
    session.provider =
        readEnum<HostedCollaborationProviderKind>(reader, QStringLiteral("provider"));
    session.authStrategy = readEnum<HostedAuthStrategy>(reader, QStringLiteral("authStrategy"));
    // reader.object throws first if "account" is missing, null or not an object. Only then does
    // HostedAccount::fromJson check its four strings.
    session.account = HostedAccount::fromJson(reader.object(QStringLiteral("account")));
    session.signedInAt = reader.date(QStringLiteral("signedInAt"));
    session.lastValidatedAt = reader.date(QStringLiteral("lastValidatedAt"));
    return session;
}

// A function-local static, built once on first use and kept until exit. It has no session, no hub
// path, empty preferred strings and no selected workspace, and callers share this one instance by
// reference.
const HostedCollaborationRuntimeState& HostedCollaborationRuntimeState::empty() {
    static const HostedCollaborationRuntimeState state;
    return state;
}

// The two preferred strings are always written, because fromJson requires them. The three optional
// members are written only when set, so the empty state serializes to an object holding just the
// two strings.
QJsonObject HostedCollaborationRuntimeState::toJson() const {
    QJsonObject object{
        {QStringLiteral("preferredEmail"), preferredEmail},
        {QStringLiteral("preferredDisplayName"), preferredDisplayName},
    };
    // Leaving the key out for no session, rather than writing null, matches optionalObject on
    // read, which treats a missing or null key as no session.
    if (session)
        object.insert(QStringLiteral("session"), session->toJson());
    insertOptional(object, QStringLiteral("hubRootPath"), hubRootPath);
    insertOptional(object, QStringLiteral("selectedWorkspaceID"), selectedWorkspaceID);
    return object;
}

// An absent or null session, hubRootPath or selectedWorkspaceID reads as none. A present value of
// the wrong type still throws. The two preferred strings must be present.
HostedCollaborationRuntimeState
HostedCollaborationRuntimeState::fromJson(const QJsonObject& object) {
    const JsonReader reader(object, QStringLiteral("HostedCollaborationRuntimeState"));
    HostedCollaborationRuntimeState state;
    if (const std::optional<QJsonObject> session = reader.optionalObject(QStringLiteral("session")))
        state.session = HostedSession::fromJson(*session);
    state.hubRootPath = reader.optionalString(QStringLiteral("hubRootPath"));
    state.preferredEmail = reader.string(QStringLiteral("preferredEmail"));
    state.preferredDisplayName = reader.string(QStringLiteral("preferredDisplayName"));
    state.selectedWorkspaceID = reader.optionalUuid(QStringLiteral("selectedWorkspaceID"));
    return state;
}

// The workspace ID is written as an upper-case UUID without braces, the counts as JSON numbers,
// and the date in whole seconds.
QJsonObject HostedWorkspaceDirectoryEntry::toJson() const {
    return QJsonObject{
        {QStringLiteral("workspaceID"), uuidToJson(workspaceID)},
        {QStringLiteral("slug"), slug},
        {QStringLiteral("name"), name},
        {QStringLiteral("summary"), summary},
        {QStringLiteral("workspaceRelativePath"), workspaceRelativePath},
        {QStringLiteral("ownerMemberID"), ownerMemberID},
        {QStringLiteral("ownerDisplayName"), ownerDisplayName},
        {QStringLiteral("memberCount"), memberCount},
        {QStringLiteral("skillCount"), skillCount},
        {QStringLiteral("skillNamesPreview"), QJsonArray::fromStringList(skillNamesPreview)},
        {QStringLiteral("updatedAt"), dateToJson(updatedAt)},
    };
}

// Every member except skillNamesPreview is required.
HostedWorkspaceDirectoryEntry HostedWorkspaceDirectoryEntry::fromJson(const QJsonObject& object) {
    const JsonReader reader(object, QStringLiteral("HostedWorkspaceDirectoryEntry"));
    HostedWorkspaceDirectoryEntry entry;
    entry.workspaceID = reader.uuid(QStringLiteral("workspaceID"));
    entry.slug = reader.string(QStringLiteral("slug"));
    entry.name = reader.string(QStringLiteral("name"));
    entry.summary = reader.string(QStringLiteral("summary"));
    entry.workspaceRelativePath = reader.string(QStringLiteral("workspaceRelativePath"));
    entry.ownerMemberID = reader.string(QStringLiteral("ownerMemberID"));
    entry.ownerDisplayName = reader.string(QStringLiteral("ownerDisplayName"));
    // Both counts must be whole numbers in the qint64 range, so 3.5 or "3" throws.
    entry.memberCount = reader.integer(QStringLiteral("memberCount"));
    entry.skillCount = reader.integer(QStringLiteral("skillCount"));
    // toJson always writes this list, but on read an absent or null list is allowed and leaves it
    // empty. A present value that is not an array of strings still throws.
    if (reader.has(QStringLiteral("skillNamesPreview")))
        entry.skillNamesPreview = reader.stringList(QStringLiteral("skillNamesPreview"));
    entry.updatedAt = reader.date(QStringLiteral("updatedAt"));
    return entry;
}

// Entries are written in list order, which fromJson keeps, so a round trip preserves order.
QJsonObject HostedWorkspaceDirectoryManifest::toJson() const {
    QJsonArray entries;
    for (const HostedWorkspaceDirectoryEntry& entry : workspaces)
        entries.append(entry.toJson());
    return QJsonObject{
        {QStringLiteral("schemaVersion"), schemaVersion},
        {QStringLiteral("provider"), ::toString(provider)},
        {QStringLiteral("accessMode"), ::toString(accessMode)},
        {QStringLiteral("createdAt"), dateToJson(createdAt)},
        {QStringLiteral("updatedAt"), dateToJson(updatedAt)},
        {QStringLiteral("workspaces"), entries},
    };
}

HostedWorkspaceDirectoryManifest
HostedWorkspaceDirectoryManifest::fromJson(const QJsonObject& object) {
    // schemaVersion is read as any integer, and its value is not checked here.
    const JsonReader reader(object, QStringLiteral("HostedWorkspaceDirectoryManifest"));
    HostedWorkspaceDirectoryManifest manifest;
    manifest.schemaVersion = reader.integer(QStringLiteral("schemaVersion"));
    manifest.provider =
        readEnum<HostedCollaborationProviderKind>(reader, QStringLiteral("provider"));
    manifest.accessMode = readEnum<HostedWorkspaceAccessMode>(reader, QStringLiteral("accessMode"));
    manifest.createdAt = reader.date(QStringLiteral("createdAt"));
    manifest.updatedAt = reader.date(QStringLiteral("updatedAt"));
    // Each array element is handed to HostedWorkspaceDirectoryEntry::fromJson, so an element error
    // names "HostedWorkspaceDirectoryEntry".
    manifest.workspaces =
        reader.list(QStringLiteral("workspaces"), &HostedWorkspaceDirectoryEntry::fromJson);
    return manifest;
}

// Enums enter the hash through their text from toString, the same form toJson writes.
size_t qHash(const HostedCollaborationPlan& plan, size_t seed) {
    return qHashMulti(seed, toString(plan.provider), toString(plan.authStrategy),
                      toString(plan.accessMode), plan.projectURL, plan.redirectScheme,
                      plan.workspaceSlug, plan.notes);
}

size_t qHash(const HostedAccount& account, size_t seed) {
    return qHashMulti(seed, account.userID, account.email, account.displayName,
                      account.profileColor);
}

// qHashMulti hashes the account through qHash(HostedAccount) above.
size_t qHash(const HostedSession& session, size_t seed) {
    return qHashMulti(seed, toString(session.runtimeMode), toString(session.provider),
                      toString(session.authStrategy), session.account, session.signedInAt,
                      session.lastValidatedAt);
}

// The seed is threaded through each step, so swapping two steps changes the result even for the
// same state.
size_t qHash(const HostedCollaborationRuntimeState& state, size_t seed) {
    seed = hashOptional(state.session, seed);
    seed = hashOptional(state.hubRootPath, seed);
    seed = qHashMulti(seed, state.preferredEmail, state.preferredDisplayName);
    return hashOptional(state.selectedWorkspaceID, seed);
}

size_t qHash(const HostedWorkspaceDirectoryEntry& entry, size_t seed) {
    return qHashMulti(seed, entry.workspaceID, entry.slug, entry.name, entry.summary,
                      entry.workspaceRelativePath, entry.ownerMemberID, entry.ownerDisplayName,
                      entry.memberCount, entry.skillCount, entry.skillNamesPreview,
                      entry.updatedAt);
}

// The workspace list is hashed element by element through qHash(HostedWorkspaceDirectoryEntry), so
// entry order matters.
size_t qHash(const HostedWorkspaceDirectoryManifest& manifest, size_t seed) {
    return qHashMulti(seed, manifest.schemaVersion, toString(manifest.provider),
                      toString(manifest.accessMode), manifest.createdAt, manifest.updatedAt,
                      manifest.workspaces);
}
