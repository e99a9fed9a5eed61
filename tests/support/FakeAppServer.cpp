/*
 * Builds, step by step, a JSON script for a fake Codex helper process and reads back the files
 * that process writes. Each builder call appends one step object (expect, send, pause, await a
 * file, exit) to the current run and returns the builder so calls chain; nextRun closes a run, and
 * each run is one launch of the helper. Higher-level calls such as handshake, startThread,
 * startTurn and answerStateRefresh are sequences of expect and send steps shaped like the protocol
 * messages. configuration is called once the script is complete: it writes script.json and passes
 * its path, the transcript path and the launch-log path to the helper through its environment.
 */
#include "support/FakeAppServer.h"

#include "codex/CodexWireMessages.h"
#include "codex/SkillDraftingService.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>

FakeAppServer::FakeAppServer(const QString& folder)
    : m_folder(folder) {
    // The folder must exist before the script, release files, transcript and launch log can be
    // written into it.
    QDir().mkpath(folder);
}

FakeAppServer& FakeAppServer::step(const QJsonObject& step) {
    m_currentRun.append(step);
    return *this;
}

FakeAppServer& FakeAppServer::expect(const QJsonObject& pattern) {
    return step({{QStringLiteral("expect"), pattern}});
}

FakeAppServer& FakeAppServer::expectExactly(const QJsonObject& message) {
    return step({{QStringLiteral("expect"), message}, {QStringLiteral("exact"), true}});
}

FakeAppServer& FakeAppServer::expectRequest(const QString& method, qint64 id) {
    return expect({{QStringLiteral("method"), method}, {QStringLiteral("id"), id}});
}

FakeAppServer& FakeAppServer::send(const QByteArray& bytes) {
    // Bytes go into the script as Base64 so any bytes, including partial lines or invalid UTF-8,
    // survive inside the JSON text.
    return step({{QStringLiteral("sendBase64"), QString::fromLatin1(bytes.toBase64())}});
}

FakeAppServer& FakeAppServer::sendLine(const QJsonObject& message) {
    // Compact JSON keeps the message on one line and the newline ends it, so each message is
    // exactly one line of output.
    return send(QJsonDocument(message).toJson(QJsonDocument::Compact) + '\n');
}

FakeAppServer& FakeAppServer::reply(qint64 id, const QJsonValue& result) {
    return sendLine({{QStringLiteral("id"), id}, {QStringLiteral("result"), result}});
}

FakeAppServer& FakeAppServer::sendToStandardError(const QByteArray& bytes) {
    // Same encoding as send, with a "to" member routing the bytes to standard error instead of
    // standard output.
    return step({{QStringLiteral("sendBase64"), QString::fromLatin1(bytes.toBase64())},
                 {QStringLiteral("to"), QStringLiteral("stderr")}});
}

FakeAppServer& FakeAppServer::pause(int milliseconds) {
    return step({{QStringLiteral("pauseMs"), milliseconds}});
}

FakeAppServer& FakeAppServer::waitForRelease(const QString& name) {
    // The step names a file inside the folder; release creates exactly that path, which lets the
    // fake go on.
    return step({{QStringLiteral("awaitFile"), m_folder + QStringLiteral("/release-") + name}});
}

void FakeAppServer::release(const QString& name) const {
    QFile file(m_folder + QStringLiteral("/release-") + name);
    // Creating the empty file is the whole signal; a test that cannot release the fake cannot go
    // on, so it aborts.
    if (!file.open(QIODevice::WriteOnly))
        qFatal("Could not release the fake helper.");
}

FakeAppServer& FakeAppServer::exit(int code) {
    return step({{QStringLiteral("exit"), code}});
}

FakeAppServer& FakeAppServer::handshake(qint64 initializeID) {
    // The client's initialize request is answered with an empty result, after which its
    // initialized notification must arrive with empty params and nothing else.
    expectRequest(QStringLiteral("initialize"), initializeID);
    reply(initializeID, QJsonObject());
    return expectExactly({{QStringLiteral("method"), QStringLiteral("initialized")},
                          {QStringLiteral("params"), QJsonObject()}});
}

FakeAppServer& FakeAppServer::notify(const QString& method, const QJsonObject& params) {
    return sendLine({{QStringLiteral("method"), method}, {QStringLiteral("params"), params}});
}

FakeAppServer& FakeAppServer::startThread(qint64 id, const QString& threadId,
                                          const QString& baseInstructions,
                                          const QString& developerInstructions) {
    // The whole thread/start request must match, so any change in the parameters the client sends,
    // such as sandbox or approval policy, fails this step.
    expectExactly({{QStringLiteral("method"), QStringLiteral("thread/start")},
                   {QStringLiteral("id"), id},
                   {QStringLiteral("params"),
                    QJsonObject{{QStringLiteral("baseInstructions"), baseInstructions},
                                {QStringLiteral("developerInstructions"), developerInstructions},
                                {QStringLiteral("ephemeral"), true},
                                {QStringLiteral("personality"), QStringLiteral("pragmatic")},
                                {QStringLiteral("sandbox"), QStringLiteral("read-only")},
                                {QStringLiteral("approvalPolicy"), QStringLiteral("never")},
                                {QStringLiteral("serviceName"), QStringLiteral("vesk")}}}});
    return reply(
        id, QJsonObject{{QStringLiteral("thread"), QJsonObject{{QStringLiteral("id"), threadId}}}});
}

FakeAppServer& FakeAppServer::startTurn(qint64 id, const QString& threadId, const QString& prompt) {
    const QJsonObject input{{QStringLiteral("type"), QStringLiteral("text")},
                            {QStringLiteral("text"), prompt}};
    expectExactly({{QStringLiteral("method"), QStringLiteral("turn/start")},
                   {QStringLiteral("id"), id},
                   {QStringLiteral("params"),
                    QJsonObject{{QStringLiteral("threadId"), threadId},
                                {QStringLiteral("input"), QJsonArray{input}},
                                {QStringLiteral("outputSchema"), skillDraftOutputSchema()}}}});
    // The turn id is the thread id with "-turn" appended; answerTurn uses the same rule, so its
    // turn/completed names this turn.
    return reply(
        id, QJsonObject{{QStringLiteral("turn"),
                         QJsonObject{{QStringLiteral("id"), threadId + QStringLiteral("-turn")},
                                     {QStringLiteral("status"), QStringLiteral("inProgress")}}}});
}

FakeAppServer& FakeAppServer::answerTurn(const QString& threadId, const QString& text) {
    // The agent message is reported as started and then completed, with its text only on
    // completion, and then the turn completes.
    const QString itemId = threadId + QStringLiteral("-message");
    notify(QStringLiteral("item/started"),
           {{QStringLiteral("threadId"), threadId},
            {QStringLiteral("item"),
             QJsonObject{{QStringLiteral("type"), QStringLiteral("agentMessage")},
                         {QStringLiteral("id"), itemId}}}});
    notify(QStringLiteral("item/completed"),
           {{QStringLiteral("threadId"), threadId},
            {QStringLiteral("item"),
             QJsonObject{{QStringLiteral("type"), QStringLiteral("agentMessage")},
                         {QStringLiteral("id"), itemId},
                         {QStringLiteral("text"), text}}}});
    return notify(QStringLiteral("turn/completed"),
                  {{QStringLiteral("threadId"), threadId},
                   {QStringLiteral("turn"),
                    QJsonObject{{QStringLiteral("id"), threadId + QStringLiteral("-turn")},
                                {QStringLiteral("status"), QStringLiteral("completed")}}}});
}

FakeAppServer& FakeAppServer::answerStateRefresh(qint64& nextID, const QJsonObject& account,
                                                 const QJsonObject& rateLimits,
                                                 const QString& thread) {
    // Only a fresh launch, where ids start at 1, begins with the handshake; it takes id 1 and the
    // account read gets 2.
    if (nextID == 1)
        handshake(nextID++);
    const qint64 readID = nextID++;
    expectExactly(
        {{QStringLiteral("method"), QStringLiteral("account/read")},
         {QStringLiteral("id"), readID},
         {QStringLiteral("params"), QJsonObject{{QStringLiteral("refreshToken"), false}}}});
    reply(readID, account);
    // Only an account whose type is "chatgpt" gets the usage read. With nextID 1, a chatgpt
    // account and a thread, the ids are 1 handshake, 2 account, 3 limits, 4 thread start, leaving
    // nextID at 5.
    if (account.value(QStringLiteral("account"))[QStringLiteral("type")].toString() == u"chatgpt") {
        const qint64 limitsID = nextID++;
        expectRequest(QStringLiteral("account/rateLimits/read"), limitsID);
        reply(limitsID, rateLimits);
    }
    if (!thread.isEmpty()) {
        startThread(nextID++, thread, SkillDraftingService::draftingBaseInstructions(),
                    SkillDraftingService::draftingDeveloperInstructions());
    }
    return *this;
}

QString FakeAppServer::draftAnswer(const QString& name, const QString& description,
                                   const QString& body, const QJsonArray& notes,
                                   const QJsonArray& suggestedSupportingFiles) {
    // Built from a QJsonObject, which keeps its keys sorted, so members come out in key order
    // whatever order they are written here.
    return QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("name"), name},
                                                       {QStringLiteral("description"), description},
                                                       {QStringLiteral("body"), body},
                                                       {QStringLiteral("notes"), notes},
                                                       {QStringLiteral("suggestedSupportingFiles"),
                                                        suggestedSupportingFiles}})
                                 .toJson(QJsonDocument::Compact));
}

FakeAppServer& FakeAppServer::nextRun() {
    // The finished run is stored and an empty run begins; steps added afterwards belong to the
    // next launch.
    m_runs.append(m_currentRun);
    m_currentRun = QJsonArray();
    return *this;
}

CodexExecutableConfiguration FakeAppServer::configuration() const {
    // Working on a copy keeps this const and leaves the builder unchanged, so the last run needs
    // no nextRun; if nextRun was the last call, the appended run is empty.
    QJsonArray runs = m_runs;
    runs.append(m_currentRun);
    QFile script(m_folder + QStringLiteral("/script.json"));
    if (!script.open(QIODevice::WriteOnly) ||
        script.write(QJsonDocument(QJsonObject{{QStringLiteral("runs"), runs}}).toJson()) < 0)
        qFatal("Could not write the fake helper's script.");

    // The helper inherits the test's environment plus three variables naming the script, the
    // transcript it writes and the launch log.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("FAKE_CODEX_SCRIPT"), script.fileName());
    environment.insert(QStringLiteral("FAKE_CODEX_TRANSCRIPT"),
                       m_folder + QStringLiteral("/transcript.txt"));
    environment.insert(QStringLiteral("FAKE_CODEX_LAUNCHES"),
                       m_folder + QStringLiteral("/launches.txt"));
    return {QUrl::fromLocalFile(QStringLiteral(FAKE_CODEX_APP_SERVER)), environment};
}

namespace {

QList<QByteArray> linesOf(const QString& path) {
    QFile file(path);
    // A missing file, as when the helper never ran, gives no lines rather than a failure.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<QByteArray> lines = file.readAll().split('\n');
    // split leaves an empty last element after a final newline; dropping it makes the count equal
    // the lines written, so "a\nb\n" gives two.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace

QList<QByteArray> FakeAppServer::transcript() const {
    return linesOf(m_folder + QStringLiteral("/transcript.txt"));
}

QList<QJsonObject> FakeAppServer::launches() const {
    QList<QJsonObject> records;
    for (const QByteArray& line : linesOf(m_folder + QStringLiteral("/launches.txt")))
        records.append(QJsonDocument::fromJson(line).object());
    return records;
}
