#pragma once

#include <QHashFunctions>

// The product switch for the whole collaboration surface (shared workspaces and the hosted
// variant). It is fixed for the model's life and never stored; this build runs with it off,
// so the collaboration code stays dormant: nothing of it is loaded, run or shown.
struct ProductSurfacePolicy {
    bool showsCollaborationSurface = false;

    bool operator==(const ProductSurfacePolicy&) const = default;
};

inline size_t qHash(const ProductSurfacePolicy& policy, size_t seed = 0) {
    return qHash(policy.showsCollaborationSurface, seed);
}
