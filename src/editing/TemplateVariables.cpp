/*
 * Finds {{name}} placeholders in skill text and keeps per-skill template variable metadata in step
 * with them. templateVariableNames extracts the names, and templateVariablePlaceholder and
 * templateVariableDisplayName derive labels. addTemplateVariableUnlessDefined appends metadata for
 * a new placeholder. placeholderCoverage sorts the found names by whether their metadata is
 * defined and has a default, using the map from templateVariablesByPlaceholder.
 */
#include "editing/TemplateVariables.h"

#include "library/TextUtilities.h"

#include <QRegularExpression>
#include <QUuid>

#include <algorithm>

QStringList templateVariableNames(const QString& text) {
    // Unicode properties make \s match every Unicode space, the no-break space among them.
    static const QRegularExpression marker(QStringLiteral(R"(\{\{\s*([a-zA-Z0-9_]+)\s*\}\})"),
                                           QRegularExpression::UseUnicodePropertiesOption);
    QStringList names;
    // Names keep the order of their first appearance and appear only once: "{{ a }} {{b}} {{a}}"
    // gives a, b. A name containing a hyphen or any other character outside [a-zA-Z0-9_] is not
    // matched.
    for (const QRegularExpressionMatch& match : marker.globalMatch(text)) {
        const QString name = match.captured(1);
        if (!names.contains(name))
            names.append(name);
    }
    return names;
}

QString templateVariablePlaceholder(const std::optional<QString>& text) {
    const QString placeholder = text ? trimmedWhitespaceAndNewlines(*text) : QString();
    // Missing or blank text falls back to variable_name.
    return placeholder.isEmpty() ? QStringLiteral("variable_name") : placeholder;
}

QString templateVariableDisplayName(const QString& placeholder) {
    const QString spaced = QString(placeholder).replace(u'_', u' ');
    QString result;
    bool atWordStart = true;
    // The walk goes by scalars rather than UTF-16 units, so a character outside the basic plane is
    // cased as one. Example: "user_ID" becomes "User Id", and repeated underscores stay as
    // repeated spaces.
    forEachScalar(spaced, [&](char32_t scalar) {
        const QString character = QString::fromUcs4(&scalar, 1);
        const bool isSeparator = QChar::isSpace(scalar);
        result += isSeparator ? character : atWordStart ? character.toUpper() : character.toLower();
        atWordStart = isSeparator;
    });
    return result;
}

void addTemplateVariableUnlessDefined(QMap<QString, QList<SkillTemplateVariable>>& variables,
                                      const QString& key, const QString& placeholder) {
    // operator[] creates an empty list for a new key, so the key is present afterwards.
    QList<SkillTemplateVariable>& list = variables[key];
    const bool defined =
        std::any_of(list.cbegin(), list.cend(), [&](const SkillTemplateVariable& variable) {
            return variable.placeholder == placeholder;
        });
    if (!defined) {
        list.append(SkillTemplateVariable{QUuid::createUuid(),
                                          templateVariableDisplayName(placeholder), placeholder,
                                          QString(), QString()});
    }
}

TemplateVariablesByPlaceholder
templateVariablesByPlaceholder(const QList<SkillTemplateVariable>& variables) {
    TemplateVariablesByPlaceholder byPlaceholder;
    for (const SkillTemplateVariable& variable : variables) {
        // When several variables share a placeholder, the first in list order is the one used.
        if (!byPlaceholder.contains(variable.placeholder))
            byPlaceholder.insert(variable.placeholder, variable);
    }
    return byPlaceholder;
}

PlaceholderCoverage placeholderCoverage(const QStringList& names,
                                        const QList<SkillTemplateVariable>& variables) {
    const TemplateVariablesByPlaceholder byPlaceholder = templateVariablesByPlaceholder(variables);
    PlaceholderCoverage coverage;
    for (const QString& name : names) {
        coverage.names.insert(name);
        if (isUndefinedPlaceholder(name, byPlaceholder))
            coverage.undefinedNames.insert(name);
        if (isPlaceholderMissingDefault(name, byPlaceholder))
            coverage.namesMissingDefault.insert(name);
        if (isPlaceholderDefined(name, byPlaceholder))
            coverage.definedNames.insert(name);
        if (hasPlaceholderDefault(name, byPlaceholder))
            coverage.namesWithDefault.insert(name);
    }
    return coverage;
}
