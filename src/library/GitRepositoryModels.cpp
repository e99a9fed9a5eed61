/*
 * Converts Git repository source records, their pending updates and commit summaries to and from
 * JSON objects, derives the scan folder and display address of a source, and hashes each record.
 * Each toJson has a matching fromJson that reads the same keys through a JsonReader named after
 * the type, so a missing required key is reported against that type. Optional fields go through
 * insertOptional on the way out and the optional readers on the way in, and the flag fields fall
 * back to defaults when absent. The hash functions combine every field, threading one seed through
 * all the steps.
 */
#include "library/GitRepositoryModels.h"

#include "library/JsonSupport.h"
#include "library/RecordSupport.h"

namespace {

QJsonArray toJsonArray(const QStringList& list) {
    return QJsonArray::fromStringList(list);
}

// An absent key gives an empty list instead of going to reader.stringList, so records written
// without these lists still read.
QStringList stringListOrEmpty(const JsonReader& reader, const QString& key) {
    return reader.has(key) ? reader.stringList(key) : QStringList();
}

} // namespace

// The switch covers both policies; the empty string after it is reached only by a value outside
// them, such as an integer cast to the enum.
QString title(GitRepositorySyncPolicy policy) {
    switch (policy) {
    case GitRepositorySyncPolicy::manualApproval:
        return QStringLiteral("Manual Review");
    case GitRepositorySyncPolicy::autoApply:
        return QStringLiteral("Auto Apply");
    }
    return {};
}

QJsonObject GitRepositoryCommitSummary::toJson() const {
    return QJsonObject{
        {QStringLiteral("commit"), commit},
        {QStringLiteral("authorName"), authorName},
        {QStringLiteral("subject"), subject},
    };
}

GitRepositoryCommitSummary GitRepositoryCommitSummary::fromJson(const QJsonObject& object) {
    const JsonReader reader(object, QStringLiteral("GitRepositoryCommitSummary"));
    return GitRepositoryCommitSummary{
        reader.string(QStringLiteral("commit")),
        reader.string(QStringLiteral("authorName")),
        reader.string(QStringLiteral("subject")),
    };
}

// Each name is the text after the last slash, e.g. "skills/pdf-tools" gives "pdf-tools"; a path
// without a slash gives itself, and one ending in a slash gives an empty name.
QStringList GitRepositoryPendingUpdate::affectedSkillNames() const {
    QStringList names;
    for (const QString& path : changedSkillPaths)
        names.append(path.section(u'/', -1));
    return names;
}

QJsonObject GitRepositoryPendingUpdate::toJson() const {
    QJsonArray summaries;
    for (const GitRepositoryCommitSummary& summary : commitSummaries)
        summaries.append(summary.toJson());
    QJsonObject object{
        {QStringLiteral("toCommit"), toCommit},
        {QStringLiteral("changedSkillPaths"), toJsonArray(changedSkillPaths)},
        {QStringLiteral("changedFilePaths"), toJsonArray(changedFilePaths)},
        {QStringLiteral("commitSummaries"), summaries},
        {QStringLiteral("fetchedAt"), dateToJson(fetchedAt)},
        {QStringLiteral("isUnread"), isUnread},
    };
    insertOptional(object, QStringLiteral("fromCommit"), fromCommit);
    insertOptional(object, QStringLiteral("lastViewedAt"), lastViewedAt);
    insertOptional(object, QStringLiteral("deferredAt"), deferredAt);
    return object;
}

// Reads the keys toJson writes; when "commitSummaries" is absent the field keeps its
// default-constructed value, and a missing "isUnread" counts as unread.
GitRepositoryPendingUpdate GitRepositoryPendingUpdate::fromJson(const QJsonObject& object) {
    const JsonReader reader(object, QStringLiteral("GitRepositoryPendingUpdate"));
    GitRepositoryPendingUpdate update;
    update.fromCommit = reader.optionalString(QStringLiteral("fromCommit"));
    update.toCommit = reader.string(QStringLiteral("toCommit"));
    update.changedSkillPaths = stringListOrEmpty(reader, QStringLiteral("changedSkillPaths"));
    update.changedFilePaths = stringListOrEmpty(reader, QStringLiteral("changedFilePaths"));
    if (reader.has(QStringLiteral("commitSummaries")))
        update.commitSummaries =
            reader.list(QStringLiteral("commitSummaries"), &GitRepositoryCommitSummary::fromJson);
    update.fetchedAt = reader.date(QStringLiteral("fetchedAt"));
    update.isUnread = reader.optionalBoolean(QStringLiteral("isUnread")).value_or(true);
    update.lastViewedAt = reader.optionalDate(QStringLiteral("lastViewedAt"));
    update.deferredAt = reader.optionalDate(QStringLiteral("deferredAt"));
    return update;
}

// An empty or all-slash subpath gives no value, the same as having none.
std::optional<QString> GitRepositorySource::normalizedTrackedSubpath() const {
    if (!trackedSubpath)
        return std::nullopt;
    return normalizedSubpath(*trackedSubpath);
}

// Appends the subpath's components one by one, so doubled slashes drop out: checkoutPath
// "/repos/x" with subpath "skills//pdf" gives "/repos/x/skills/pdf"; without a subpath the
// checkout itself is the scan root.
QString GitRepositorySource::scanRootURL() const {
    const std::optional<QString> subpath = normalizedTrackedSubpath();
    if (!subpath)
        return checkoutPath;
    QString folder = checkoutPath;
    for (const QString& component : subpath->split(u'/', Qt::SkipEmptyParts))
        folder += u'/' + component;
    return folder;
}

QString GitRepositorySource::displayURL() const {
    const std::optional<QString> subpath = normalizedTrackedSubpath();
    if (!subpath)
        return remoteURL;
    const QString address = withoutGitSuffix(remoteURL);
    if (address.contains(QStringLiteral("github.com/")))
        return address + QStringLiteral("/tree/") + branch + u'/' + *subpath;
    return address + u'#' + *subpath;
}

QJsonObject GitRepositorySource::toJson() const {
    QJsonObject object{
        {QStringLiteral("id"), uuidToJson(id)},
        {QStringLiteral("name"), name},
        {QStringLiteral("remoteURL"), remoteURL},
        {QStringLiteral("branch"), branch},
        {QStringLiteral("checkoutPath"), checkoutPath},
        {QStringLiteral("authStrategyNote"), authStrategyNote},
        {QStringLiteral("syncPolicy"), ::toString(syncPolicy)},
    };
    insertOptional(object, QStringLiteral("trackedSubpath"), trackedSubpath);
    insertOptional(object, QStringLiteral("lastFetchedCommit"), lastFetchedCommit);
    insertOptional(object, QStringLiteral("lastAppliedCommit"), lastAppliedCommit);
    insertOptional(object, QStringLiteral("lastFetchAt"), lastFetchAt);
    // The pending update is nested as its own object, which fromJson reads back through
    // optionalObject.
    if (pendingUpdate)
        object.insert(QStringLiteral("pendingUpdate"), pendingUpdate->toJson());
    insertOptional(object, QStringLiteral("scanError"), scanError);
    // Written only when true, so files without it read the same.
    if (isCheckoutMissing)
        object.insert(QStringLiteral("isCheckoutMissing"), true);
    if (isCheckoutUnverified)
        object.insert(QStringLiteral("isCheckoutUnverified"), true);
    return object;
}

// A missing required key (id, name, remoteURL, branch, checkoutPath, authStrategyNote, syncPolicy)
// is left to the reader; the two checkout flags default to false, matching toJson writing them
// only when true.
GitRepositorySource GitRepositorySource::fromJson(const QJsonObject& object) {
    const JsonReader reader(object, QStringLiteral("GitRepositorySource"));
    GitRepositorySource source;
    source.id = reader.uuid(QStringLiteral("id"));
    source.name = reader.string(QStringLiteral("name"));
    source.remoteURL = reader.string(QStringLiteral("remoteURL"));
    source.branch = reader.string(QStringLiteral("branch"));
    source.trackedSubpath = reader.optionalString(QStringLiteral("trackedSubpath"));
    source.checkoutPath = reader.string(QStringLiteral("checkoutPath"));
    source.authStrategyNote = reader.string(QStringLiteral("authStrategyNote"));
    source.syncPolicy = readEnum<GitRepositorySyncPolicy>(reader, QStringLiteral("syncPolicy"));
    source.lastFetchedCommit = reader.optionalString(QStringLiteral("lastFetchedCommit"));
    source.lastAppliedCommit = reader.optionalString(QStringLiteral("lastAppliedCommit"));
    source.lastFetchAt = reader.optionalDate(QStringLiteral("lastFetchAt"));
    if (const std::optional<QJsonObject> update =
            reader.optionalObject(QStringLiteral("pendingUpdate")))
        source.pendingUpdate = GitRepositoryPendingUpdate::fromJson(*update);
    source.scanError = reader.optionalString(QStringLiteral("scanError"));
    source.isCheckoutMissing =
        reader.optionalBoolean(QStringLiteral("isCheckoutMissing")).value_or(false);
    source.isCheckoutUnverified =
        reader.optionalBoolean(QStringLiteral("isCheckoutUnverified")).value_or(false);
    return source;
}

// Strips slashes from the ends only, keeping inner ones: "/a/b/" gives "a/b", and "///" or ""
// gives no value.
std::optional<QString> normalizedSubpath(const QString& subpath) {
    qsizetype begin = 0;
    qsizetype end = subpath.size();
    while (begin < end && subpath[begin] == u'/')
        ++begin;
    while (end > begin && subpath[end - 1] == u'/')
        --end;
    if (begin == end)
        return std::nullopt;
    return subpath.mid(begin, end - begin);
}

// Matches only a lower-case ".git" ending: "r.git" gives "r", "r.GIT" stays as it is.
QString withoutGitSuffix(const QString& address) {
    static const QString suffix = QStringLiteral(".git");
    return address.endsWith(suffix) ? address.chopped(suffix.size()) : address;
}

size_t qHash(const GitRepositoryCommitSummary& summary, size_t seed) {
    return qHashMulti(seed, summary.commit, summary.authorName, summary.subject);
}

// The optional fields go through hashOptional and the rest through qHashMulti, each step taking
// the previous seed, so the order of the steps is part of the hash value.
size_t qHash(const GitRepositoryPendingUpdate& update, size_t seed) {
    seed = hashOptional(update.fromCommit, seed);
    seed = qHashMulti(seed, update.toCommit, update.changedSkillPaths, update.changedFilePaths,
                      update.commitSummaries, update.fetchedAt, update.isUnread);
    seed = hashOptional(update.lastViewedAt, seed);
    return hashOptional(update.deferredAt, seed);
}

// The sync policy is hashed by its string form, the same text toJson stores.
size_t qHash(const GitRepositorySource& source, size_t seed) {
    seed = qHashMulti(seed, source.id, source.name, source.remoteURL, source.branch);
    seed = hashOptional(source.trackedSubpath, seed);
    seed =
        qHashMulti(seed, source.checkoutPath, source.authStrategyNote, toString(source.syncPolicy));
    seed = hashOptional(source.lastFetchedCommit, seed);
    seed = hashOptional(source.lastAppliedCommit, seed);
    seed = hashOptional(source.lastFetchAt, seed);
    seed = hashOptional(source.pendingUpdate, seed);
    seed = hashOptional(source.scanError, seed);
    seed = qHash(source.isCheckoutMissing, seed);
    return qHash(source.isCheckoutUnverified, seed);
}
