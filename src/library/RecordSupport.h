#pragma once

#include "library/JsonSupport.h"

#include <QHashFunctions>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

// Helpers shared by the stored records: enumerations stored as their case names, and hashing
// of optional fields and maps.

template <typename Enum> struct EnumName {
    Enum value;
    const char16_t* name;
};

template <typename Enum, size_t N>
QString enumName(const std::array<EnumName<Enum>, N>& table, Enum value) {
    for (const EnumName<Enum>& entry : table) {
        if (entry.value == value)
            return QString::fromUtf16(entry.name);
    }
    return {};
}

// The case whose name equals the text exactly (case-sensitive, no trimming).
template <typename Enum, size_t N>
std::optional<Enum> enumFromName(const std::array<EnumName<Enum>, N>& table, const QString& text) {
    for (const EnumName<Enum>& entry : table) {
        if (text == QStringView(entry.name))
            return entry.value;
    }
    return std::nullopt;
}

template <typename Enum, size_t N>
QList<Enum> enumValues(const std::array<EnumName<Enum>, N>& table) {
    QList<Enum> values;
    for (const EnumName<Enum>& entry : table)
        values.append(entry.value);
    return values;
}

// Reads a required enumeration member; any text but a case name fails the decode.
template <typename Enum, size_t N>
Enum readEnum(const JsonReader& reader, const QString& key,
              const std::array<EnumName<Enum>, N>& table) {
    if (const std::optional<Enum> value = enumFromName(table, reader.string(key)))
        return *value;
    QStringList names;
    for (const EnumName<Enum>& entry : table)
        names.append(u'"' + QString::fromUtf16(entry.name) + u'"');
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
