#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// What a pasted address and branch make of a new GitHub source.
struct GitHubURLParseResult {
    QString remoteURL;
    QString branch;
    std::optional<QString> trackedSubpath;

    bool operator==(const GitHubURLParseResult&) const = default;
};

// Turns an address on github.com (the repository page, its clone address, or the page of a
// folder or file on some branch) into the clone address, the branch and the folder to track.
// Any other address (another host, user@host:path, a local path, no scheme) passes through
// unchanged with the given branch. Reads nothing and never fails.
GitHubURLParseResult parseGitHubURL(const QString& input, const QString& branch);

// The tracked folder from the path components after the branch of a "tree" or "blob" page; a
// blob page names a file, whose own name is dropped. None when nothing is left.
std::optional<QString> subpathFromComponents(QStringList components, const QString& kind);

// The name a source gets when the user gives none: the tracked folder's last component, else
// the address's last component without a trailing ".git", else "GitHub Source".
QString defaultSourceName(const QString& remoteURL, const std::optional<QString>& trackedSubpath);
