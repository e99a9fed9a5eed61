#pragma once

#include "library/FileHelpers.h"

#include <QList>
#include <QString>

// The workspace and install bindings of a local folder that is deleted or moved, found by
// their local path with links resolved, so a binding that names the folder through a link
// counts too. Resolve before the folder changes: a link to it may go with it.

// The bindings whose local path leads elsewhere than `resolvedFolder`, in their order.
template <typename Binding>
QList<Binding> bindingsElsewhere(const QList<Binding>& bindings, const QString& resolvedFolder) {
    QList<Binding> kept;
    for (const Binding& binding : bindings) {
        if (resolvedPath(binding.localPath) != resolvedFolder)
            kept.append(binding);
    }
    return kept;
}

// The bindings with every local path that leads to `resolvedFolder` replaced by `newPath`.
template <typename Binding>
QList<Binding> bindingsMovedTo(QList<Binding> bindings, const QString& resolvedFolder,
                               const QString& newPath) {
    for (Binding& binding : bindings) {
        if (resolvedPath(binding.localPath) == resolvedFolder)
            binding.localPath = newPath;
    }
    return bindings;
}
