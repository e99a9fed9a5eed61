#pragma once

#include "library/Clock.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QTemporaryDir>

// A private world for one test: a temporary home folder, data folder and git configuration.
// While it lives, HOME, XDG_DATA_HOME, XDG_CONFIG_HOME and git's configuration variables point
// into it, so even code that asks the environment never reaches the real ones; the previous
// values come back when it is destroyed.
class TestEnvironment {
public:
    TestEnvironment();
    ~TestEnvironment();
    TestEnvironment(const TestEnvironment&) = delete;
    TestEnvironment& operator=(const TestEnvironment&) = delete;

    QString root() const { return m_root.path(); }
    QString home() const { return root() + QStringLiteral("/home"); }
    QString dataDirectory() const { return root() + QStringLiteral("/data"); }
    QString gitConfigPath() const { return root() + QStringLiteral("/gitconfig"); }

    // A path under the temporary root; its parent folders are created.
    QString path(const QString& relative) const;

private:
    void setVariable(const char* name, const QByteArray& value);

    QTemporaryDir m_root;
    QHash<QByteArray, std::optional<QByteArray>> m_saved;
};

// A clock that stays where the test puts it.
class FixedClock final : public Clock {
public:
    explicit FixedClock(QDateTime now)
        : m_now(std::move(now)) {}
    QDateTime now() const override { return m_now; }
    void set(const QDateTime& now) { m_now = now; }
    void advance(qint64 seconds) { m_now = m_now.addSecs(seconds); }

private:
    QDateTime m_now;
};
