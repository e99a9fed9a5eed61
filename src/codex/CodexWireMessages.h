#pragma once

#include "codex/CodexRecords.h"

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QString>
#include <QUrl>

#include <optional>
#include <variant>

// The messages exchanged with `codex app-server`: one compact JSON object per line, shaped like
// JSON-RPC but without a protocol-version member.
//
// Writers give every field. Readers are strict: a required member must be present, not null
// and of its type (a Boolean must be true or false); an optional member that is missing or
// null reads as none, one of another type fails; unknown members are ignored. Readers throw
// JsonDecodeError describing the first member that does not fit.

// --- Parameters the client sends ---

struct InitializeParams {
    struct ClientInfo {
        QString name;
        QString title;
        QString version;
        bool operator==(const ClientInfo&) const = default;
    };
    struct Capabilities {
        bool experimentalApi = false;
        bool operator==(const Capabilities&) const = default;
    };

    ClientInfo clientInfo;
    Capabilities capabilities;

    QJsonObject toJson() const;
};

// Always the empty object.
struct EmptyParams {
    QJsonObject toJson() const { return {}; }
};

struct AccountReadParams {
    bool refreshToken = false;
    QJsonObject toJson() const;
};

struct LoginAccountParams {
    QString type;
    QJsonObject toJson() const;
};

struct ThreadStartParams {
    QString baseInstructions;
    QString developerInstructions;
    bool ephemeral = false;
    QString personality;
    QString sandbox;
    QString approvalPolicy;
    QString serviceName;

    QJsonObject toJson() const;
};

// One item of a turn's input; only the members of its own kind are written.
struct TurnInputItem {
    enum class Kind { text, skill };

    Kind kind = Kind::text;
    QString text;
    QString name;
    QString path;

    static TurnInputItem textItem(const QString& text) { return {Kind::text, text, {}, {}}; }
    static TurnInputItem skillItem(const QString& name, const QString& path) {
        return {Kind::skill, {}, name, path};
    }

    QJsonObject toJson() const;
};

struct TurnStartParams {
    QString threadId;
    QList<TurnInputItem> input;
    QJsonObject outputSchema;

    QJsonObject toJson() const;
};

// The JSON schema a drafting turn asks the model's answer to match.
QJsonObject skillDraftOutputSchema();

// --- Envelopes ---

// {"method", "id", "params"} and {"method", "params"}, compact, on one line (line breaks and
// other control characters inside texts are escaped). The line feed is not included.
QByteArray encodeRequest(const QString& method, qint64 id, const QJsonObject& params);
QByteArray encodeNotification(const QString& method, const QJsonObject& params);

// The id of a request from the helper, kept as it came so that the answer echoes it.
struct JSONRPCID {
    std::variant<qint64, QString> value;

    QJsonValue toJson() const;
    bool operator==(const JSONRPCID&) const = default;
};

// The id of a request from the helper: a number (true and false count as 1 and 0) with its
// fraction dropped, or a text unchanged; none for anything else or a number outside the 64-bit
// range.
std::optional<JSONRPCID> serverRequestID(const QJsonValue& value);

// The id of a response: a number as above, or a text that is wholly an optional sign and ASCII
// digits and fits 64 bits; none for anything else.
std::optional<qint64> responseID(const QJsonValue& value);

// --- Results the client reads ---

// Accepts any result and reads nothing from it.
struct InitializeResponse {
    static InitializeResponse fromJson(const QJsonValue&) { return {}; }
};

// Accepts any result and reads nothing from it.
struct EmptyJSONObject {
    static EmptyJSONObject fromJson(const QJsonValue&) { return {}; }
};

struct AccountReadResponse {
    std::optional<CodexAccountSummary> account;
    bool requiresOpenaiAuth = false;

    bool operator==(const AccountReadResponse&) const = default;
    static AccountReadResponse fromJson(const QJsonValue& value);
};

struct ChatGPTLoginStartResponse {
    QString type;
    QString loginId;
    QUrl authURL; // read from the member "authUrl"; never empty

    bool operator==(const ChatGPTLoginStartResponse&) const = default;
    static ChatGPTLoginStartResponse fromJson(const QJsonValue& value);
};

struct AccountRateLimitsResponse {
    std::optional<CodexRateLimitBucket> rateLimits;
    std::optional<QMap<QString, CodexRateLimitBucket>> rateLimitsByLimitId;

    bool operator==(const AccountRateLimitsResponse&) const = default;
    static AccountRateLimitsResponse fromJson(const QJsonValue& value);
};

struct ThreadStartResponse {
    struct ThreadDescriptor {
        QString id;
        bool operator==(const ThreadDescriptor&) const = default;
    };

    ThreadDescriptor thread;

    bool operator==(const ThreadStartResponse&) const = default;
    static ThreadStartResponse fromJson(const QJsonValue& value);
};

struct TurnStartResponseEnvelope {
    struct TurnDescriptor {
        QString id;
        bool operator==(const TurnDescriptor&) const = default;
    };

    TurnDescriptor turn;

    bool operator==(const TurnStartResponseEnvelope&) const = default;
    static TurnStartResponseEnvelope fromJson(const QJsonValue& value);
};

// --- Notifications the helper sends ---

struct AccountUpdatedNotification {
    std::optional<QString> authMode;

    bool operator==(const AccountUpdatedNotification&) const = default;
    static AccountUpdatedNotification fromJson(const QJsonValue& value);
};

struct LoginCompletedNotification {
    std::optional<QString> loginId;
    bool success = false;
    std::optional<QString> error;

    bool operator==(const LoginCompletedNotification&) const = default;
    static LoginCompletedNotification fromJson(const QJsonValue& value);
};

struct AccountRateLimitsUpdatedNotification {
    std::optional<CodexRateLimitBucket> rateLimits;

    bool operator==(const AccountRateLimitsUpdatedNotification&) const = default;
    static AccountRateLimitsUpdatedNotification fromJson(const QJsonValue& value);
};

struct ItemStartedEnvelope {
    struct Item {
        QString type;
        QString id;
        bool operator==(const Item&) const = default;
    };

    Item item;
    QString threadId;

    bool operator==(const ItemStartedEnvelope&) const = default;
    static ItemStartedEnvelope fromJson(const QJsonValue& value);
};

struct AgentMessageDeltaEnvelope {
    QString threadId;
    QString itemId;
    QString delta;

    bool operator==(const AgentMessageDeltaEnvelope&) const = default;
    static AgentMessageDeltaEnvelope fromJson(const QJsonValue& value);
};

struct ItemCompletedEnvelope {
    struct Item {
        QString type;
        std::optional<QString> text;
        bool operator==(const Item&) const = default;
    };

    Item item;
    QString threadId;

    bool operator==(const ItemCompletedEnvelope&) const = default;
    static ItemCompletedEnvelope fromJson(const QJsonValue& value);
};

struct TurnCompletedEnvelope {
    struct TurnError {
        QString message;
        bool operator==(const TurnError&) const = default;
    };
    struct Turn {
        QString status;
        std::optional<TurnError> error;
        bool operator==(const Turn&) const = default;
    };

    QString threadId;
    Turn turn;

    bool operator==(const TurnCompletedEnvelope&) const = default;
    static TurnCompletedEnvelope fromJson(const QJsonValue& value);
};
