#pragma once

#include <QObject>

// Stores the value and emits the owner's signal when it differs from the field: the model and
// its parts publish every observable property this way, so a signal means a real change.
template <typename Owner, typename T>
void publish(Owner& owner, T& field, const T& value, void (Owner::*changed)()) {
    if (field == value)
        return;
    field = value;
    Q_EMIT(owner.*changed)();
}
