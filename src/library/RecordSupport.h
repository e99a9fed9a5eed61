#pragma once

#include "library/EnumTraits.h"
#include "library/JsonSupport.h"

#include <QHashFunctions>
#include <QJsonArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

// Helpers shared by the stored records: enumerations stored as their case names, and hashing
// of optional fields and maps.

// The case names in double quotes, separated by commas, for the text of a failed decode.
template <NamedEnum Enum> QString quotedEnumNames() {
    QStringList names;
    for (const Enum value : enumValues<Enum>())
        names.append(u'"' + toString(value) + u'"');
    return names.join(QStringLiteral(", "));
}

// Reads a required enumeration member; any text but a case name fails the decode.
template <NamedEnum Enum> Enum readEnum(const JsonReader& reader, const QString& key) {
    if (const std::optional<Enum> value = enumFromString<Enum>(reader.string(key)))
        return *value;
    reader.fail(key, QStringLiteral("one of ") + quotedEnumNames<Enum>());
}

// Reads a required array of enumeration names; one text that is no case name fails the decode.
template <NamedEnum Enum> QList<Enum> readEnumList(const JsonReader& reader, const QString& key) {
    QList<Enum> values;
    for (const QString& text : reader.stringList(key)) {
        const std::optional<Enum> value = enumFromString<Enum>(text);
        if (!value)
            reader.fail(key, QStringLiteral("an array of texts, each one of ") +
                                 quotedEnumNames<Enum>());
        values.append(*value);
    }
    return values;
}

template <NamedEnum Enum> QJsonArray enumListToJson(const QList<Enum>& values) {
    QJsonArray array;
    for (const Enum value : values)
        array.append(toString(value));
    return array;
}

template <typename T> size_t hashOptional(const std::optional<T>& value, size_t seed) {
    return value ? qHashMulti(seed, true, *value) : qHashMulti(seed, false);
}

template <typename Key, typename Value> size_t hashMap(const QMap<Key, Value>& map, size_t seed) {
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        seed = qHashMulti(seed, it.key(), it.value());
    return seed;
}
