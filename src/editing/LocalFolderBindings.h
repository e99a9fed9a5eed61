#pragma once

#include "library/FileHelpers.h"

#include <QList>
#include <QString>

// The workspace and install bindings of a local folder that is deleted or moved, found by
// their local path with links resolved, so a binding that names the folder through a link
// counts too, and so does one of a skill inside the folder, which goes or moves with it.
// Resolve before the folder changes: a link to it may go with it.

// The bindings whose local path leads neither to `resolvedFolder` nor inside it, in their order.
template <typename Binding>
QList<Binding> bindingsElsewhere(const QList<Binding>& bindings, const QString& resolvedFolder) {
    QList<Binding> kept;
    for (const Binding& binding : bindings) {
        if (!isSameOrInside(resolvedPath(binding.localPath), resolvedFolder))
            kept.append(binding);
    }
    return kept;
}

// The bindings with every local path that leads to `resolvedFolder` replaced by `newPath`, and
// every one that leads inside it by the same place inside `newPath`.
template <typename Binding>
QList<Binding> bindingsMovedTo(QList<Binding> bindings, const QString& resolvedFolder,
                               const QString& newPath) {
    for (Binding& binding : bindings) {
        const QString resolved = resolvedPath(binding.localPath);
        if (resolved == resolvedFolder)
            binding.localPath = newPath;
        else if (isSameOrInside(resolved, resolvedFolder))
            binding.localPath = childPath(newPath, resolved.mid(resolvedFolder.size() + 1));
    }
    return bindings;
}
