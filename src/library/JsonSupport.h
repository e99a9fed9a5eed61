#pragma once

#include "library/VeskError.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QStringList>
#include <QUuid>

#include <optional>

// Shared rules of every stored JSON document: UUIDs in upper case, dates as whole-second UTC
// "YYYY-MM-DDThh:mm:ssZ", absent optionals left out, null read as absent.

QString uuidToJson(const QUuid& uuid);
QString dateToJson(const QDateTime& date);

// Reads exactly "YYYY-MM-DDThh:mm:ssZ"; anything else (a fraction, an offset, no zone) is
// no date, so a date is never taken as local time.
std::optional<QDateTime> parseJsonDate(const QString& text);

// Drops the fraction of a second, as a write and read back would.
QDateTime wholeSeconds(const QDateTime& date);

// The stored form of a document: pretty-printed, keys in ascending order.
QByteArray encodeJsonDocument(const QJsonObject& object);

// Parses a document whose top level must be an object; throws JsonDecodeError.
QJsonObject decodeJsonObject(const QByteArray& bytes);

// Reads the members of one stored object. Every accessor throws JsonDecodeError naming the
// key when a required member is missing or null, or a member has the wrong type.
class JsonReader {
public:
    explicit JsonReader(QJsonObject object, QString context = {});

    bool has(const QString& key) const; // present and not null

    QString string(const QString& key) const;
    bool boolean(const QString& key) const;
    qint64 integer(const QString& key) const;
    double number(const QString& key) const;
    QUuid uuid(const QString& key) const;
    QDateTime date(const QString& key) const;
    QJsonObject object(const QString& key) const;
    QJsonArray array(const QString& key) const;
    QStringList stringList(const QString& key) const;

    std::optional<QString> optionalString(const QString& key) const;
    std::optional<bool> optionalBoolean(const QString& key) const;
    std::optional<qint64> optionalInteger(const QString& key) const;
    std::optional<double> optionalNumber(const QString& key) const;
    std::optional<QUuid> optionalUuid(const QString& key) const;
    std::optional<QDateTime> optionalDate(const QString& key) const;
    std::optional<QJsonObject> optionalObject(const QString& key) const;

    // Decodes each element of an array member with `decode(QJsonObject)`.
    template <typename Decode> auto list(const QString& key, Decode decode) const {
        QList<decltype(decode(QJsonObject()))> result;
        const QJsonArray items = array(key);
        result.reserve(items.size());
        for (const QJsonValue& item : items) {
            if (!item.isObject())
                fail(key, QStringLiteral("an array of objects"));
            result.append(decode(item.toObject()));
        }
        return result;
    }

    [[noreturn]] void fail(const QString& key, const QString& expected) const;

private:
    QJsonValue required(const QString& key, const QString& expected) const;

    QJsonObject m_object;
    QString m_context;
};

// Reads a UUID written in either case; none for anything else.
std::optional<QUuid> parseUuid(const QString& text);

// Writers of optional members: nothing is written when the value is absent.
void insertOptional(QJsonObject& object, const QString& key, const std::optional<QString>& value);
void insertOptional(QJsonObject& object, const QString& key, const std::optional<bool>& value);
void insertOptional(QJsonObject& object, const QString& key, const std::optional<qint64>& value);
void insertOptional(QJsonObject& object, const QString& key, const std::optional<double>& value);
void insertOptional(QJsonObject& object, const QString& key, const std::optional<QUuid>& value);
void insertOptional(QJsonObject& object, const QString& key, const std::optional<QDateTime>& value);
