#pragma once

#include "codex/CodexExecutableConfiguration.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

// Builds the script that the fake helper plays and reads back what it saw. Each run is one
// launch of the helper.
class FakeAppServer {
public:
    explicit FakeAppServer(const QString& folder);

    FakeAppServer& expect(const QJsonObject& pattern);        // the members given must match
    FakeAppServer& expectExactly(const QJsonObject& message); // the whole object must match
    FakeAppServer& expectRequest(const QString& method, qint64 id);
    FakeAppServer& send(const QByteArray& bytes);
    FakeAppServer& sendLine(const QJsonObject& message);
    FakeAppServer& reply(qint64 id, const QJsonValue& result);
    FakeAppServer& sendToStandardError(const QByteArray& bytes);
    FakeAppServer& pause(int milliseconds);
    // Waits until the test calls `release` with the same name, so the test decides when the
    // next answer comes.
    FakeAppServer& waitForRelease(const QString& name);
    // Lets a fake that waits for `name` go on.
    void release(const QString& name) const;
    FakeAppServer& exit(int code);
    // "initialize" with this id answered with {}, then "initialized".
    FakeAppServer& handshake(qint64 initializeID);
    FakeAppServer& notify(const QString& method, const QJsonObject& params);
    // "thread/start" for a drafting thread with these instructions, answered with the thread id.
    FakeAppServer& startThread(qint64 id, const QString& threadId,
                               const QString& baseInstructions = QStringLiteral("B"),
                               const QString& developerInstructions = QStringLiteral("D"));
    // "turn/start" on the thread with the prompt as its one input and the draft schema, accepted.
    FakeAppServer& startTurn(qint64 id, const QString& threadId, const QString& prompt);
    // One agent message with this text, then "turn/completed" with status "completed".
    FakeAppServer& answerTurn(const QString& threadId, const QString& text);
    // What the drafting service's state refresh asks: the handshake when `nextID` is 1, the
    // account read (without a token refresh) answered with `account`, for a ChatGPT account the
    // usage read answered with `rateLimits`, and, when `thread` is not empty, the prepared
    // drafting thread answered with that id. `nextID` moves past the ids used.
    FakeAppServer& answerStateRefresh(qint64& nextID, const QJsonObject& account,
                                      const QJsonObject& rateLimits, const QString& thread);
    FakeAppServer& nextRun();

    // The text of a drafting answer as the model writes it.
    static QString draftAnswer(const QString& name, const QString& description, const QString& body,
                               const QJsonArray& notes, const QJsonArray& suggestedSupportingFiles);

    // Writes the script and gives the configuration that launches the fake with it.
    CodexExecutableConfiguration configuration() const;

    QList<QByteArray> transcript() const; // the lines the fake read, in order
    QList<QJsonObject> launches() const;  // one record per launch

private:
    FakeAppServer& step(const QJsonObject& step);

    QString m_folder;
    QJsonArray m_runs;
    QJsonArray m_currentRun;
};
