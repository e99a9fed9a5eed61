#pragma once

#include "library/VeskError.h"

#include <QString>

// The failures of the GitHub source store that are not git's own.
class GitRepositoryStoreError : public VeskError {
public:
    enum class Kind {
        dirtyCheckout,
        emptyRemoteURL,
        emptyBranch,
        missingPendingUpdate,
        invalidTrackedSubpath,
        scanRootOutsideCheckout,
        unexpectedCheckoutPath,
        failedCloneLeftBehind,
        missingCheckout,
        checkoutNotRemoved,
    };

    // The checkout has edits of its own, which a reset would destroy.
    static GitRepositoryStoreError dirtyCheckout(const QString& path);
    static GitRepositoryStoreError emptyRemoteURL();
    static GitRepositoryStoreError emptyBranch();
    static GitRepositoryStoreError missingPendingUpdate();
    // A tracked folder with an empty, ".", ".." or NUL component.
    static GitRepositoryStoreError invalidTrackedSubpath(const QString& subpath);
    // The tracked folder is, or passes through, a link that leads out of the checkout.
    static GitRepositoryStoreError scanRootOutsideCheckout(const QString& subpath);
    // The stored checkout path is not the source's own folder among the checkouts, so nothing
    // there is ever removed or cloned into.
    static GitRepositoryStoreError unexpectedCheckoutPath(const QString& path);
    // A clone failed and what it left could not be removed: the clone's failure, then why.
    static GitRepositoryStoreError failedCloneLeftBehind(const QString& text);
    // The source had a checkout, and none is there until a clone takes its place again; the
    // sources screen says the same.
    static GitRepositoryStoreError missingCheckout();
    // Removing a source stopped at the folder that could not be removed, for the reason given.
    static GitRepositoryStoreError checkoutNotRemoved(const QString& path, const QString& reason);

    Kind kind() const noexcept { return m_kind; }

private:
    GitRepositoryStoreError(Kind kind, QString message);

    Kind m_kind;
};
