#pragma once

#include "library/VeskError.h"

#include <QJsonValue>
#include <QString>

#include <optional>

// The error of everything that talks to the Codex helper. Its message is the text the user
// sees; `launchFailed` and `decodingFailed` carry the platform's or the decoder's own text.
class CodexAppServerClientError : public VeskError {
public:
    enum class Kind {
        serverExited,
        invalidResponse,
        generationFailed,
        executableNotFound,
        processUnavailable,
        malformedMessage,
        launchFailed,
        decodingFailed,
        timedOut,
        cancelled,
    };

    // "The Codex helper stopped unexpectedly. " followed by the detail ("Exit code N.").
    static CodexAppServerClientError serverExited(const QString& detail);
    static CodexAppServerClientError invalidResponse(const QString& text);
    static CodexAppServerClientError generationFailed(const QString& text);
    static CodexAppServerClientError executableNotFound();
    static CodexAppServerClientError processUnavailable();
    static CodexAppServerClientError malformedMessage();
    static CodexAppServerClientError launchFailed(const QString& platformText);
    static CodexAppServerClientError decodingFailed(const QString& decoderText);
    static CodexAppServerClientError timedOut();
    // Its owner stopped waiting for the operation.
    static CodexAppServerClientError cancelled();

    Kind kind() const noexcept { return m_kind; }

private:
    CodexAppServerClientError(Kind kind, QString message);

    Kind m_kind;
};

QString toString(CodexAppServerClientError::Kind kind);

// The text of a response's `error` member.
QString errorResponseMessage(const QJsonValue& error);
// Follows error texts that are themselves JSON objects down to the innermost message.
QString unwrapNestedErrorMessage(QString text);
// One level of `unwrapNestedErrorMessage`: the `error.message` or `message` text of a text
// that is a JSON object; none otherwise.
std::optional<QString> nestedErrorMessage(const QString& text);
