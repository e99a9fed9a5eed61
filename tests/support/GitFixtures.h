#pragma once

#include "support/TestEnvironment.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// Real git repositories for tests, all inside the test's temporary folder.
namespace Fixtures {

// Runs git for a test's setup and returns its standard output, trimmed; the test fails when git
// does.
QString git(const QStringList& arguments, const QString& workingDirectory);

// A bare repository on the branch "main", reached from its GitHub address through the test's
// git configuration (url.<bare>.insteadOf), so code that is handed the GitHub address clones
// it offline. Commits are made in a scratch clone and pushed.
class GitRemote {
public:
    GitRemote(const TestEnvironment& environment, const QString& name);

    const QString& barePath() const { return m_bare; }
    // "https://github.com/vesk-tests/<name>.git"
    const QString& githubURL() const { return m_url; }

    // Change the scratch clone for the next commit; paths are relative to the repository.
    void write(const QString& relative, const QByteArray& bytes) const;
    void writeSkill(const QString& folder, const QString& name) const;
    void link(const QString& target, const QString& relative) const;
    void move(const QString& from, const QString& to) const;
    void remove(const QString& relative) const;

    // Commits every change and pushes it; returns the new commit's id.
    QString commit(const QString& message) const;

private:
    QString m_bare;
    QString m_work;
    QString m_url;
};

} // namespace Fixtures
