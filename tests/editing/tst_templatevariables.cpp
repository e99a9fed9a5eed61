/*
 * Tests the template placeholder helpers. They cover finding double-brace markers in text,
 * deriving a display name from a placeholder, choosing the placeholder for a new variable, adding
 * a variable under a key without repeating a placeholder, and sorting the found names by whether
 * they have a variable and a default. The test variables use the placeholder as both name and
 * placeholder and get a fresh id each.
 */
#include "editing/TemplateVariables.h"

#include <QTest>

namespace {

SkillTemplateVariable variable(const QString& placeholder, const QString& defaultValue) {
    return SkillTemplateVariable{QUuid::createUuid(), placeholder, placeholder, defaultValue,
                                 QString()};
}

// QSet iteration order is unspecified, so the names are sorted before being compared with a fixed
// list.
QStringList sorted(const QSet<QString>& names) {
    QStringList list(names.cbegin(), names.cend());
    list.sort();
    return list;
}

} // namespace

class TestTemplateVariables : public QObject {
    Q_OBJECT

private slots:
    void detection_data();
    void detection();
    void displayName_data();
    void displayName();
    void placeholderForANewVariable_data();
    void placeholderForANewVariable();
    void addingKeepsOnePlaceholderEach();
    void coverage();
    void sharedPlaceholderAnswersWithTheFirstVariable();
};

// Names come back in first-seen order with repeats dropped. Whitespace around a name is allowed,
// including line breaks and no-break spaces. A space, a no-break space or a non-ASCII letter
// inside the name matches nothing.
void TestTemplateVariables::detection_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("spaces inside the braces, repeats dropped")
        << "Hi {{ user_name }}, {{user_name}} and {{ Other }}."
        << QStringList{"user_name", "Other"};
    QTest::newRow("no spaces") << "{{x}}{{y_2}}" << QStringList{"x", "y_2"};
    // Triple braces still yield x: the extra brace on each side is not part of the name.
    QTest::newRow("triple braces") << "{{{x}}}" << QStringList{"x"};
    QTest::newRow("space inside the name") << "{{ user name }}" << QStringList();
    QTest::newRow("empty braces") << "{{}} {{ }}" << QStringList();
    QTest::newRow("line breaks around the name") << "{{\n  topic\r\n}}" << QStringList{"topic"};
    QTest::newRow("no-break spaces around the name")
        << QString::fromUtf8("{{\u00A0topic\u2003}}") << QStringList{"topic"};
    QTest::newRow("no-break space inside the name")
        << QString::fromUtf8("{{ a\u00A0b }}") << QStringList();
    QTest::newRow("letters outside ASCII") << QString::fromUtf8("{{ café }}") << QStringList();
    // Matching is case-sensitive, so A and a are two names, and the second A is dropped as a
    // repeat.
    QTest::newRow("case tells names apart") << "{{A}} {{a}} {{A}}" << QStringList{"A", "a"};
    QTest::newRow("single braces") << "{x} and {{ y }" << QStringList();
    QTest::newRow("no markers") << "Plain text" << QStringList();
}

void TestTemplateVariables::detection() {
    QFETCH(QString, text);
    QFETCH(QStringList, names);
    QCOMPARE(templateVariableNames(text), names);
}

// Each underscore becomes one space, and each word gets a capital first letter with the rest
// lowercased. So "userName" becomes "Username", and a leading underscore leaves a leading space.
void TestTemplateVariables::displayName_data() {
    QTest::addColumn<QString>("placeholder");
    QTest::addColumn<QString>("displayName");
    QTest::newRow("default placeholder") << "variable_name"
                                         << "Variable Name";
    QTest::newRow("upper case") << "API_KEY"
                                << "Api Key";
    QTest::newRow("camel case") << "userName"
                                << "Username";
    QTest::newRow("doubled underscore") << "a__b"
                                        << "A  B";
    QTest::newRow("spaces") << "base url"
                            << "Base Url";
    QTest::newRow("leading underscore") << "_id"
                                        << " Id";
}

void TestTemplateVariables::displayName() {
    QFETCH(QString, placeholder);
    QFETCH(QString, displayName);
    QCOMPARE(templateVariableDisplayName(placeholder), displayName);
}

// An absent or whitespace-only placeholder falls back to variable_name; any other value is
// trimmed.
void TestTemplateVariables::placeholderForANewVariable_data() {
    QTest::addColumn<std::optional<QString>>("given");
    QTest::addColumn<QString>("placeholder");
    QTest::newRow("none") << std::optional<QString>() << "variable_name";
    QTest::newRow("blank") << std::optional<QString>(" \n\t") << "variable_name";
    QTest::newRow("trimmed") << std::optional<QString>("  topic\n") << "topic";
}

void TestTemplateVariables::placeholderForANewVariable() {
    QFETCH(std::optional<QString>, given);
    QFETCH(QString, placeholder);
    QCOMPARE(templateVariablePlaceholder(given), placeholder);
}

// Under key k, an identical placeholder is not added twice. The check is case-sensitive, so
// Variable_Name adds a second variable.
void TestTemplateVariables::addingKeepsOnePlaceholderEach() {
    QMap<QString, QList<SkillTemplateVariable>> variables;
    addTemplateVariableUnlessDefined(variables, "k", "variable_name");
    QCOMPARE(variables["k"].size(), 1);
    const SkillTemplateVariable& added = variables["k"].first();
    QVERIFY(!added.id.isNull());
    // The added variable's name is the display name derived from its placeholder.
    QCOMPARE(added.name, QString("Variable Name"));
    QCOMPARE(added.placeholder, QString("variable_name"));
    QVERIFY(added.defaultValue.isEmpty() && added.notes.isEmpty());

    const auto before = variables;
    addTemplateVariableUnlessDefined(variables, "k", "variable_name");
    QCOMPARE(variables, before);

    addTemplateVariableUnlessDefined(variables, "k", "Variable_Name");
    QCOMPARE(variables["k"].size(), 2);
}

// Here a appears twice in the text but counts once. b's default is only spaces, which counts as
// missing. The variable for "unused" is not named in the text and so lands in no set.
void TestTemplateVariables::coverage() {
    const PlaceholderCoverage coverage = placeholderCoverage(
        templateVariableNames("{{a}} {{b}} {{a}}"), {variable("b", "  "), variable("unused", "x")});
    QCOMPARE(sorted(coverage.names), QStringList({"a", "b"}));
    QCOMPARE(sorted(coverage.undefinedNames), QStringList{"a"});
    QCOMPARE(sorted(coverage.namesMissingDefault), QStringList{"b"});
    QCOMPARE(sorted(coverage.definedNames), QStringList{"b"});
    QVERIFY(coverage.namesWithDefault.isEmpty());
}

// When two variables share a placeholder, only the first one in the list decides whether the name
// has a default.
void TestTemplateVariables::sharedPlaceholderAnswersWithTheFirstVariable() {
    const QStringList names{"x"};
    QCOMPARE(placeholderCoverage(names, {variable("x", "set"), variable("x", "")})
                 .namesWithDefault.size(),
             1);
    QCOMPARE(placeholderCoverage(names, {variable("x", ""), variable("x", "set")})
                 .namesMissingDefault.size(),
             1);
}

QTEST_GUILESS_MAIN(TestTemplateVariables)
#include "tst_templatevariables.moc"
