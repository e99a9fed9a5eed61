#pragma once

#include "editing/SkillFeatureState.h"

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// The names inside "{{ name }}" markers of the text (ASCII letters, digits and underscores,
// any Unicode white space around them), in first-seen order without repeats.
QStringList templateVariableNames(const QString& text);

// The placeholder a new variable gets: the text trimmed, or "variable_name" when nothing is left.
QString templateVariablePlaceholder(const std::optional<QString>& text);

// The readable name of a placeholder: underscores become spaces and every word is capitalized,
// so "API_KEY" reads "Api Key".
QString templateVariableDisplayName(const QString& placeholder);

// Adds a variable for the placeholder to the list under `key`, unless one has exactly that
// placeholder.
void addTemplateVariableUnlessDefined(QMap<QString, QList<SkillTemplateVariable>>& variables,
                                      const QString& key, const QString& placeholder);

// The variables by placeholder; when two share one, the earlier in the list answers.
TemplateVariablesByPlaceholder
templateVariablesByPlaceholder(const QList<SkillTemplateVariable>& variables);

// How well one skill's variables cover the placeholders found in its body.
struct PlaceholderCoverage {
    QSet<QString> names;
    QSet<QString> undefinedNames;
    QSet<QString> namesMissingDefault;
    QSet<QString> definedNames;
    QSet<QString> namesWithDefault;
};

PlaceholderCoverage placeholderCoverage(const QStringList& names,
                                        const QList<SkillTemplateVariable>& variables);
