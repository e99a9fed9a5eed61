/*
 * Turns a pasted github.com page or clone address into the clone address, the branch and the
 * tracked folder, and names new sources. parseGitHubURL splits the path into decoded components
 * and builds the clone address from the first two. For a tree or blob page it takes the branch and
 * folder from the components after the kind, preferring the typed branch when the address starts
 * with its pieces. subpathFromComponents turns what is left into the folder.
 */
#include "installs/GitHubURLParser.h"

#include "library/GitRepositoryModels.h"
#include "library/TextUtilities.h"

#include <QUrl>

namespace {

// The path's non-empty pieces, each percent-decoded on its own so an encoded "/" stays inside
// its piece; a piece whose decoding is not UTF-8 stays encoded. QUrl::path() would decode
// "%2F" into a separator first.
QStringList pathComponents(const QUrl& url) {
    QStringList components;
    const QString path = url.path(QUrl::FullyEncoded);
    for (const QString& piece : path.split(u'/', Qt::SkipEmptyParts)) {
        // The fully encoded path is plain ASCII, so toLatin1 loses nothing: "/o/b%2Fc" gives "o"
        // and "b/c".
        const QByteArray bytes = QByteArray::fromPercentEncoding(piece.toLatin1());
        components.append(decodedUtf8(bytes).value_or(piece));
    }
    return components;
}

// The leading pieces of the typed branch, when the address's components start with them.
bool startsWithBranch(const QStringList& rest, const QStringList& branchPieces) {
    // An empty typed branch never matches, so the address's own component is taken as the branch
    // instead.
    if (branchPieces.isEmpty() || rest.size() < branchPieces.size())
        return false;
    for (qsizetype i = 0; i < branchPieces.size(); ++i) {
        if (rest[i] != branchPieces[i])
            return false;
    }
    return true;
}

} // namespace

GitHubURLParseResult parseGitHubURL(const QString& input, const QString& branch) {
    const GitHubURLParseResult unchanged{input, branch, std::nullopt};
    const QUrl url(input);
    if (!url.isValid() || url.host().isEmpty())
        return unchanged;
    const QString host = url.host().toLower();
    if (host != u"github.com" && host != u"www.github.com")
        return unchanged;
    const QStringList components = pathComponents(url);
    if (components.size() < 2)
        return unchanged;

    const QString remoteURL = QStringLiteral("https://github.com/") + components[0] + u'/' +
                              withoutGitSuffix(components[1]) + QStringLiteral(".git");
    // A tree or blob page needs at least one component after the kind: "github.com/o/r/tree" alone
    // keeps the given branch and tracks no folder.
    const QString kind = components.size() >= 4 ? components[2] : QString();
    if (kind != u"tree" && kind != u"blob")
        return {remoteURL, branch, std::nullopt};

    const QStringList rest = components.mid(3);
    const QStringList branchPieces = branch.split(u'/', Qt::SkipEmptyParts);
    // Branch names may hold slashes. With branch "feature/x", "/o/r/tree/feature/x/skills" gives
    // subpath "skills"; with branch "main" the first component wins, giving branch "feature" and
    // subpath "x/skills".
    if (startsWithBranch(rest, branchPieces))
        return {remoteURL, branch, subpathFromComponents(rest.mid(branchPieces.size()), kind)};
    return {remoteURL, rest.first(), subpathFromComponents(rest.mid(1), kind)};
}

std::optional<QString> subpathFromComponents(QStringList components, const QString& kind) {
    if (components.isEmpty())
        return std::nullopt;
    if (kind == u"blob")
        components.removeLast();
    return normalizedSubpath(components.join(u'/'));
}

QString defaultSourceName(const QString& remoteURL, const std::optional<QString>& trackedSubpath) {
    if (trackedSubpath) {
        const QStringList pieces = trackedSubpath->split(u'/', Qt::SkipEmptyParts);
        if (!pieces.isEmpty())
            return pieces.last();
    }
    const QStringList pieces =
        trimmedWhitespaceAndNewlines(remoteURL).split(u'/', Qt::SkipEmptyParts);
    if (!pieces.isEmpty()) {
        const QString name = withoutGitSuffix(pieces.last());
        if (!name.isEmpty())
            return name;
    }
    return QStringLiteral("GitHub Source");
}
