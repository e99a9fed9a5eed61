#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <cstddef>
#include <iterator>
#include <optional>
#include <type_traits>

// Enumerations that are stored or shown by their case names. Each one has a specialization
// beside its declaration that lists every case once, in declaration order, with its name:
//
//     template <> struct EnumTraits<ToolKind> {
//         static constexpr EnumName<ToolKind> names[] = {
//             {ToolKind::codex, u"codex"},
//             ...
//         };
//     };
//
// `toString`, `enumFromString` and `enumValues` then work for it.

template <typename Enum> struct EnumName {
    Enum value;
    const char16_t* name;
};

template <typename Enum> struct EnumTraits;

template <typename Enum>
concept NamedEnum = std::is_enum_v<Enum> && requires {
    EnumTraits<Enum>::names;
};

namespace enum_traits_detail {

// Row i names the case whose value is i: then a name is found by indexing, the list of cases
// comes out in declaration order, and a missing or misplaced row does not compile.
template <NamedEnum Enum> consteval bool rowsFollowDeclarationOrder() {
    std::size_t index = 0;
    for (const EnumName<Enum>& row : EnumTraits<Enum>::names) {
        if (static_cast<std::size_t>(row.value) != index++)
            return false;
    }
    return true;
}

template <NamedEnum Enum> constexpr const auto& rows() {
    static_assert(rowsFollowDeclarationOrder<Enum>(),
                  "EnumTraits<Enum>::names must list every case once, in declaration order");
    return EnumTraits<Enum>::names;
}

} // namespace enum_traits_detail

// The case's name; empty for a value that is no case.
template <NamedEnum Enum> QString toString(Enum value) {
    const auto& rows = enum_traits_detail::rows<Enum>();
    const auto index = static_cast<std::size_t>(value);
    if (index >= std::size(rows))
        return {};
    return QString::fromUtf16(rows[index].name);
}

// The case whose name equals the text exactly (case-sensitive, no trimming).
template <NamedEnum Enum> std::optional<Enum> enumFromString(const QString& text) {
    for (const EnumName<Enum>& row : enum_traits_detail::rows<Enum>()) {
        if (text == QStringView(row.name))
            return row.value;
    }
    return std::nullopt;
}

// Every case, in declaration order.
template <NamedEnum Enum> QList<Enum> enumValues() {
    QList<Enum> values;
    for (const EnumName<Enum>& row : enum_traits_detail::rows<Enum>())
        values.append(row.value);
    return values;
}
