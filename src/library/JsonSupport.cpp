/*
 * Sets the JSON conventions the stored records share. UUIDs are written upper-case without braces.
 * Dates are written in whole seconds in UTC as "YYYY-MM-DDTHH:MM:SSZ", and only that exact form
 * parses. JsonReader wraps one object with a context name, and its typed getters throw
 * JsonDecodeError reading "The member \"Context.key\" must be …" when a key is missing, null or of
 * the wrong type. Optional getters treat missing and null alike as none, and insertOptional leaves
 * the key out for none, so an unset optional round-trips to none.
 */
#include "library/JsonSupport.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QRegularExpression>

// WithoutBraces drops the braces and toUpper raises the hex letters. parseUuid accepts either
// case, so the value reads back equal.
QString uuidToJson(const QUuid& uuid) {
    return uuid.toString(QUuid::WithoutBraces).toUpper();
}

// Truncates first, so the output never has a fraction part that parseJsonDate would reject.
QString dateToJson(const QDateTime& date) {
    return wholeSeconds(date).toString(Qt::ISODate);
}

// toSecsSinceEpoch drops the milliseconds, so 09:30:00.999 becomes 09:30:00, and the result is in
// UTC whatever zone the input had.
QDateTime wholeSeconds(const QDateTime& date) {
    const qint64 seconds = date.toSecsSinceEpoch();
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
}

// The anchored pattern rejects offsets such as "+02:00", fractional seconds and missing fields.
// QDate and QTime then reject values that match the pattern but do not exist:
// "2026-02-30T10:00:00Z" fails on the day, and hour 25 fails on the time.
std::optional<QDateTime> parseJsonDate(const QString& text) {
    static const QRegularExpression pattern(
        QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})T(\\d{2}):(\\d{2}):(\\d{2})Z$"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const QDate day(match.captured(1).toInt(), match.captured(2).toInt(),
                    match.captured(3).toInt());
    const QTime time(match.captured(4).toInt(), match.captured(5).toInt(),
                     match.captured(6).toInt());
    if (!day.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(day, time, Qt::UTC);
}

// Indented output keeps written files readable, and decodeJsonObject reads them back the same.
QByteArray encodeJsonDocument(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

// A parse error reports Qt's message and byte offset. Valid JSON whose top level is an array or a
// value still fails, because callers expect an object.
QJsonObject decodeJsonObject(const QByteArray& bytes) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        throw JsonDecodeError(QStringLiteral("The file is not valid JSON (%1 at offset %2).")
                                  .arg(error.errorString())
                                  .arg(error.offset));
    if (!document.isObject())
        throw JsonDecodeError(QStringLiteral("The file does not hold a JSON object."));
    return document.object();
}

// The pattern requires exactly the 36-character hyphenated form, so braced or unhyphenated text
// that QUuid::fromString alone might accept is refused.
std::optional<QUuid> parseUuid(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral(
        "^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}$"));
    if (!pattern.match(text).hasMatch())
        return std::nullopt;
    return QUuid::fromString(text);
}

JsonReader::JsonReader(QJsonObject object, QString context)
    : m_object(std::move(object))
    , m_context(std::move(context)) {}

// Null counts as absent, so a required getter fails on null just as on a missing key, and an
// optional getter returns none for it.
bool JsonReader::has(const QString& key) const {
    const QJsonValue value = m_object.value(key);
    return !value.isUndefined() && !value.isNull();
}

// Always throws, and each getter relies on this to stop before using a missing or mistyped value.
// An empty context gives just the key.
void JsonReader::fail(const QString& key, const QString& expected) const {
    const QString where = m_context.isEmpty() ? key : m_context + u'.' + key;
    throw JsonDecodeError(QStringLiteral("The member \"%1\" must be %2.").arg(where, expected));
}

QJsonValue JsonReader::required(const QString& key, const QString& expected) const {
    if (!has(key))
        fail(key, expected);
    return m_object.value(key);
}

QString JsonReader::string(const QString& key) const {
    const QJsonValue value = required(key, QStringLiteral("a string"));
    if (!value.isString())
        fail(key, QStringLiteral("a string"));
    return value.toString();
}

bool JsonReader::boolean(const QString& key) const {
    const QJsonValue value = required(key, QStringLiteral("a Boolean"));
    if (!value.isBool())
        fail(key, QStringLiteral("a Boolean"));
    return value.toBool();
}

qint64 JsonReader::integer(const QString& key) const {
    const QJsonValue value = required(key, QStringLiteral("an integer"));
    // The parser keeps a whole number exactly, over the full 64-bit range (toDouble would round
    // it); toInteger falls back to its default only for a fraction or a number out of range,
    // so two different defaults tell those apart.
    const qint64 exact = value.toInteger(0);
    // For 2.5, toInteger(0) gives 0 and toInteger(1) gives 1, so it fails. For 7 both give 7, and
    // for 0 both give 0, so those pass.
    if (!value.isDouble() || exact != value.toInteger(1))
        fail(key, QStringLiteral("an integer"));
    return exact;
}

double JsonReader::number(const QString& key) const {
    const QJsonValue value = required(key, QStringLiteral("a number"));
    if (!value.isDouble())
        fail(key, QStringLiteral("a number"));
    return value.toDouble();
}

// The key is read as a string first. A non-string fails as "a string", and a malformed string
// fails as "a UUID".
QUuid JsonReader::uuid(const QString& key) const {
    const std::optional<QUuid> parsed = parseUuid(string(key));
    if (!parsed)
        fail(key, QStringLiteral("a UUID"));
    return *parsed;
}

// Same order as uuid: the type is checked first, then the exact date form.
QDateTime JsonReader::date(const QString& key) const {
    const std::optional<QDateTime> parsed = parseJsonDate(string(key));
    if (!parsed)
        fail(key, QStringLiteral("a date of the form 2026-03-01T09:30:00Z"));
    return *parsed;
}

QJsonObject JsonReader::object(const QString& key) const {
    const QJsonValue value = required(key, QStringLiteral("an object"));
    if (!value.isObject())
        fail(key, QStringLiteral("an object"));
    return value.toObject();
}

QJsonArray JsonReader::array(const QString& key) const {
    const QJsonValue value = required(key, QStringLiteral("an array"));
    if (!value.isArray())
        fail(key, QStringLiteral("an array"));
    return value.toArray();
}

// One non-string item fails the whole list, and an empty array gives an empty list.
QStringList JsonReader::stringList(const QString& key) const {
    QStringList result;
    for (const QJsonValue& item : array(key)) {
        if (!item.isString())
            fail(key, QStringLiteral("an array of strings"));
        result.append(item.toString());
    }
    return result;
}

// A present value of the wrong type still throws, so only absence or null yields none.
std::optional<QString> JsonReader::optionalString(const QString& key) const {
    return has(key) ? std::optional(string(key)) : std::nullopt;
}

std::optional<bool> JsonReader::optionalBoolean(const QString& key) const {
    return has(key) ? std::optional(boolean(key)) : std::nullopt;
}

std::optional<qint64> JsonReader::optionalInteger(const QString& key) const {
    return has(key) ? std::optional(integer(key)) : std::nullopt;
}

std::optional<double> JsonReader::optionalNumber(const QString& key) const {
    return has(key) ? std::optional(number(key)) : std::nullopt;
}

std::optional<QUuid> JsonReader::optionalUuid(const QString& key) const {
    return has(key) ? std::optional(uuid(key)) : std::nullopt;
}

std::optional<QDateTime> JsonReader::optionalDate(const QString& key) const {
    return has(key) ? std::optional(date(key)) : std::nullopt;
}

std::optional<QJsonObject> JsonReader::optionalObject(const QString& key) const {
    return has(key) ? std::optional(object(key)) : std::nullopt;
}

// For none the key is omitted, not written as null. The optional getters read both cases back as
// none.
void insertOptional(QJsonObject& object, const QString& key, const std::optional<QString>& value) {
    if (value)
        object.insert(key, *value);
}

void insertOptional(QJsonObject& object, const QString& key, const std::optional<bool>& value) {
    if (value)
        object.insert(key, *value);
}

void insertOptional(QJsonObject& object, const QString& key, const std::optional<qint64>& value) {
    if (value)
        object.insert(key, *value);
}

void insertOptional(QJsonObject& object, const QString& key, const std::optional<double>& value) {
    if (value)
        object.insert(key, *value);
}

// Uses the same form uuidToJson gives required UUIDs, so optionalUuid reads it back.
void insertOptional(QJsonObject& object, const QString& key, const std::optional<QUuid>& value) {
    if (value)
        object.insert(key, uuidToJson(*value));
}

// The date goes through dateToJson, so any fraction of a second is dropped before it is stored.
void insertOptional(QJsonObject& object, const QString& key,
                    const std::optional<QDateTime>& value) {
    if (value)
        object.insert(key, dateToJson(*value));
}
