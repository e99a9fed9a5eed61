#include "codex/CodexAppServerClientError.h"

CodexAppServerClientError::CodexAppServerClientError(Kind kind, QString message)
    : VeskError(std::move(message))
    , m_kind(kind) {}

CodexAppServerClientError CodexAppServerClientError::serverExited(const QString& detail) {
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
    }
    Q_UNREACHABLE();
}
