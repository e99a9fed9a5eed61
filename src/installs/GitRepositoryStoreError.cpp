/*
 * Builds each failure of the GitHub source store as a VeskError that carries a Kind for callers to
 * branch on and a message for the user. Every factory pairs one Kind with its own text. The
 * constructor is private, so a kind reaches callers only through these factories.
 */
#include "installs/GitRepositoryStoreError.h"

// The message is handed to VeskError, which holds it; only the kind is kept here, for kind().
GitRepositoryStoreError::GitRepositoryStoreError(Kind kind, QString message)
    : VeskError(std::move(message))
    , m_kind(kind) {}

GitRepositoryStoreError GitRepositoryStoreError::dirtyCheckout(const QString& path) {
    // The path goes into the sentence unquoted, exactly as given.
    return {Kind::dirtyCheckout,
            QStringLiteral("The app-managed checkout at ") + path +
                QStringLiteral(" has local changes. Review or remove those checkout edits before "
                               "approving the incoming GitHub update.")};
}

GitRepositoryStoreError GitRepositoryStoreError::emptyRemoteURL() {
    return {Kind::emptyRemoteURL,
            QStringLiteral("Enter a GitHub repository URL before adding the source.")};
}

GitRepositoryStoreError GitRepositoryStoreError::emptyBranch() {
    return {Kind::emptyBranch, QStringLiteral("Enter a branch name before adding the source.")};
}

GitRepositoryStoreError GitRepositoryStoreError::missingPendingUpdate() {
    return {Kind::missingPendingUpdate,
            QStringLiteral("There is no pending GitHub update to approve.")};
}

// The subpath is quoted, so an empty or oddly spaced one still shows where it starts and ends.
GitRepositoryStoreError GitRepositoryStoreError::invalidTrackedSubpath(const QString& subpath) {
    return {Kind::invalidTrackedSubpath,
            QStringLiteral("The tracked folder \"") + subpath +
                QStringLiteral("\" is not a folder inside the repository. Use folder names "
                               "separated by \"/\", without \".\" or \"..\".")};
}

GitRepositoryStoreError GitRepositoryStoreError::scanRootOutsideCheckout(const QString& subpath) {
    return {Kind::scanRootOutsideCheckout,
            QStringLiteral("The tracked folder \"") + subpath +
                QStringLiteral("\" links outside the app-managed checkout, so its skills are not "
                               "read.")};
}

GitRepositoryStoreError GitRepositoryStoreError::unexpectedCheckoutPath(const QString& path) {
    return {Kind::unexpectedCheckoutPath,
            QStringLiteral("The checkout folder ") + path +
                QStringLiteral(" is not this source's own folder among the app-managed "
                               "checkouts, so it was left untouched.")};
}

// The text becomes the whole message with nothing added, so the caller composes both the clone's
// failure and why the leftover stayed.
GitRepositoryStoreError GitRepositoryStoreError::failedCloneLeftBehind(const QString& text) {
    return {Kind::failedCloneLeftBehind, text};
}

GitRepositoryStoreError GitRepositoryStoreError::missingCheckout() {
    return {Kind::missingCheckout,
            QStringLiteral("The checkout of this source is missing. Vesk clones it again when the "
                           "remote answers; until then the installed skills keep their text.")};
}

GitRepositoryStoreError GitRepositoryStoreError::checkoutNotRemoved(const QString& path,
                                                                    const QString& reason) {
    // With path /tmp/a and reason "busy" this reads "The checkout folder /tmp/a could not be
    // removed (busy), so the source stays listed."
    return {Kind::checkoutNotRemoved, QStringLiteral("The checkout folder ") + path +
                                          QStringLiteral(" could not be removed (") + reason +
                                          QStringLiteral("), so the source stays listed.")};
}
