/*
 * Builds the errors of the Codex helper client, each pairing a kind with the text the user sees,
 * and turns a response's `error` member into such text. Kinds with fixed wording supply their own
 * message, and the rest take the caller's text unchanged. errorResponseMessage takes the `message`
 * string, unwraps it through unwrapNestedErrorMessage, which calls nestedErrorMessage until the
 * text is no longer a JSON object, and then appends the `data` member as dataText renders it.
 */
#include "codex/CodexAppServerClientError.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QVariant>

#include <cmath>

namespace {

// A value of a JSON `data` member as the error text shows it.
QString dataText(const QJsonValue& data) {
    // Strings are shown bare, without the quotes that JSON would add.
    if (data.isString())
        return data.toString();
    // Whole numbers print without exponent or fraction. 1e20 stored as a double gives
    // "100000000000000000000", not "1e+20".
    if (data.isDouble()) {
        if (data.toVariant().typeId() == QMetaType::LongLong)
            return QString::number(data.toInteger());
        const double number = data.toDouble();
        if (std::isfinite(number) && std::trunc(number) == number)
            return QString::number(number, 'f', 0);
    }
    // Everything else, including booleans, null, fractions, objects and arrays, is written as
    // compact JSON. A QJsonDocument holds only an array or an object, so the value is wrapped in a
    // one-element array and the brackets are cut off: true gives "[true]" and then "true".
    const QByteArray wrapped = QJsonDocument(QJsonArray{data}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(wrapped.mid(1, wrapped.size() - 2));
}

} // namespace

// Private, so every error comes from one of the named factories below, each fixing its own kind.
CodexAppServerClientError::CodexAppServerClientError(Kind kind, QString message)
    : VeskError(std::move(message))
    , m_kind(kind) {}

CodexAppServerClientError CodexAppServerClientError::serverExited(const QString& detail) {
    // The detail follows the fixed sentence directly, so it should itself read as a sentence.
    return {Kind::serverExited, QStringLiteral("The Codex helper stopped unexpectedly. ") + detail};
}

CodexAppServerClientError CodexAppServerClientError::invalidResponse(const QString& text) {
    return {Kind::invalidResponse, text};
}

CodexAppServerClientError CodexAppServerClientError::generationFailed(const QString& text) {
    return {Kind::generationFailed, text};
}

CodexAppServerClientError CodexAppServerClientError::executableNotFound() {
    return {
        Kind::executableNotFound,
        QStringLiteral("Vesk could not find the Codex CLI. Install it or set VESK_CODEX_PATH.")};
}

CodexAppServerClientError CodexAppServerClientError::processUnavailable() {
    return {Kind::processUnavailable, QStringLiteral("The Codex helper is not available.")};
}

CodexAppServerClientError CodexAppServerClientError::malformedMessage() {
    return {Kind::malformedMessage,
            QStringLiteral("The Codex helper returned an unreadable message.")};
}

CodexAppServerClientError CodexAppServerClientError::launchFailed(const QString& platformText) {
    return {Kind::launchFailed, platformText};
}

CodexAppServerClientError CodexAppServerClientError::decodingFailed(const QString& decoderText) {
    return {Kind::decodingFailed, decoderText};
}

CodexAppServerClientError CodexAppServerClientError::timedOut() {
    return {Kind::timedOut, QStringLiteral("The Codex helper did not answer in time. Try again.")};
}

CodexAppServerClientError CodexAppServerClientError::cancelled() {
    return {Kind::cancelled, QStringLiteral("The skill draft was cancelled.")};
}

QString toString(CodexAppServerClientError::Kind kind) {
    using Kind = CodexAppServerClientError::Kind;
    switch (kind) {
    case Kind::serverExited:
        return QStringLiteral("serverExited");
    case Kind::invalidResponse:
        return QStringLiteral("invalidResponse");
    case Kind::generationFailed:
        return QStringLiteral("generationFailed");
    case Kind::executableNotFound:
        return QStringLiteral("executableNotFound");
    case Kind::processUnavailable:
        return QStringLiteral("processUnavailable");
    case Kind::malformedMessage:
        return QStringLiteral("malformedMessage");
    case Kind::launchFailed:
        return QStringLiteral("launchFailed");
    case Kind::decodingFailed:
        return QStringLiteral("decodingFailed");
    case Kind::timedOut:
        return QStringLiteral("timedOut");
    case Kind::cancelled:
        return QStringLiteral("cancelled");
    }
    // Every enumerator returns above, so only a value outside the enum gets here.
    Q_UNREACHABLE();
}

QString errorResponseMessage(const QJsonValue& error) {
    // Covers an absent, null or non-object `error` member.
    if (!error.isObject())
        return QStringLiteral("The Codex helper returned an unknown error.");
    const QJsonObject object = error.toObject();
    const QJsonValue message = object.value(QStringLiteral("message"));
    // The fallback text is not JSON, so unwrapping leaves it unchanged.
    const QString text = unwrapNestedErrorMessage(
        message.isString() ? message.toString()
                           : QStringLiteral("The Codex helper returned an error."));
    const QString dataKey = QStringLiteral("data");
    // Presence is tested rather than the value, so an explicit null `data` still shows as
    // "(null)". {"message":"bad","data":7} gives "bad (7)".
    if (!object.contains(dataKey))
        return text;
    return text + QStringLiteral(" (") + dataText(object.value(dataKey)) + u')';
}

QString unwrapNestedErrorMessage(QString text) {
    // Each step takes a text out of the JSON of the one before, so the loop ends.
    while (std::optional<QString> inner = nestedErrorMessage(text))
        text = *inner;
    return text;
}

std::optional<QString> nestedErrorMessage(const QString& text) {
    // Text that is not a JSON object, such as plain words or an array, yields none and ends the
    // unwrapping loop.
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const QJsonValue error = object.value(QStringLiteral("error"));
    // The `error.message` form wins: {"error":{"message":"a"},"message":"b"} yields "a".
    if (error.isObject()) {
        const QJsonValue message = error.toObject().value(QStringLiteral("message"));
        if (message.isString())
            return message.toString();
    }
    const QJsonValue message = object.value(QStringLiteral("message"));
    if (message.isString())
        return message.toString();
    return std::nullopt;
}
