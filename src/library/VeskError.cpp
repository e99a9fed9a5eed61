/*
 * Builds each error's text once; a file-system error reads "<path>: <description>".
 */
#include "library/VeskError.h"

// The UTF-8 copy made here backs what(), whose pointer lasts as long as the error.
VeskError::VeskError(QString message)
    : m_message(std::move(message))
    , m_utf8(m_message.toUtf8()) {}

FileSystemError::FileSystemError(const QString& path, std::error_code code)
    : VeskError(QStringLiteral("%1: %2").arg(path, QString::fromStdString(code.message())))
    , m_path(path)
    , m_code(code) {}

FileSystemError::FileSystemError(const QString& path, const QString& description)
    : VeskError(QStringLiteral("%1: %2").arg(path, description))
    , m_path(path) {}
