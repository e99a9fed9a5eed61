#pragma once

#include <QByteArray>
#include <QString>

#include <exception>
#include <system_error>

// Base of every error a component reports. It carries the fixed English text that the
// model shows unchanged in its error message.
class VeskError : public std::exception {
public:
    explicit VeskError(QString message);

    const QString& message() const noexcept { return m_message; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// A failure of the file system, described by the platform's own text for the error.
class FileSystemError : public VeskError {
public:
    FileSystemError(const QString& path, std::error_code code);
    FileSystemError(const QString& path, const QString& description);

    const QString& path() const noexcept { return m_path; }
    std::error_code code() const noexcept { return m_code; }

private:
    QString m_path;
    std::error_code m_code;
};

// A stored document that does not have the expected shape.
class JsonDecodeError : public VeskError {
public:
    using VeskError::VeskError;
};
