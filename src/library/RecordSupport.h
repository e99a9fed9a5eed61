#pragma once

#include "library/EnumTraits.h"
#include "library/JsonSupport.h"

#include <QHashFunctions>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

// Helpers shared by the stored records: enumerations stored as their case names, and hashing
// of optional fields and maps.

// Reads a required enumeration member; any text but a case name fails the decode.
template <NamedEnum Enum> Enum readEnum(const JsonReader& reader, const QString& key) {
    if (const std::optional<Enum> value = enumFromString<Enum>(reader.string(key)))
        return *value;
    QStringList names;
    for (const Enum value : enumValues<Enum>())
        names.append(u'"' + toString(value) + u'"');
    reader.fail(key, QStringLiteral("one of ") + names.join(QStringLiteral(", ")));
}

template <typename T> size_t hashOptional(const std::optional<T>& value, size_t seed) {
    return value ? qHashMulti(seed, true, *value) : qHashMulti(seed, false);
}

template <typename Key, typename Value> size_t hashMap(const QMap<Key, Value>& map, size_t seed) {
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        seed = qHashMulti(seed, it.key(), it.value());
    return seed;
}
