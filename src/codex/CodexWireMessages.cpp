/*
 * Turns the client's parameter structs into JSON objects, wraps them in single-line request and
 * notification envelopes, and reads the helper's results and notification parameters back into
 * structs. Every decoder first passes its value through requireObject, then hands the object to a
 * JsonReader whose member reads apply the strict rules stated with the declarations. Ids are
 * handled apart from the payloads. serverRequestID keeps a request's id in its own number-or-text
 * form so the answer can echo it unchanged. responseID reduces a response's id to one 64-bit
 * number so it can be matched against the id given to encodeRequest.
 */
#include "codex/CodexWireMessages.h"

#include "library/JsonSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QVariant>

#include <cmath>

namespace {

// Shared gate of every decoder: null, an array or a scalar throws JsonDecodeError naming what was
// expected, so the member reads that follow only ever see an object.
QJsonObject requireObject(const QJsonValue& value, const QString& what) {
    if (!value.isObject())
        throw JsonDecodeError(QStringLiteral("The %1 must be a JSON object.").arg(what));
    return value.toObject();
}

QJsonObject resultObject(const QJsonValue& value) {
    return requireObject(value, QStringLiteral("result"));
}

QJsonObject notificationParameters(const QJsonValue& value) {
    return requireObject(value, QStringLiteral("notification parameters"));
}

// Compact output puts the whole envelope on one line and adds no trailing line feed; the caller
// supplies the separator.
QByteArray compact(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// A JSON number (or Boolean) as a 64-bit integer with its fraction dropped; none when it does
// not fit, which would make the conversion undefined.
std::optional<qint64> truncatedInteger(const QJsonValue& value) {
    // Booleans are accepted as numeric ids, with true read as 1 and false as 0.
    if (value.isBool())
        return value.toBool() ? 1 : 0;
    // Strings, null, arrays and objects give none here; responseID handles strings itself before
    // falling back to this function.
    if (!value.isDouble())
        return std::nullopt;
    // Integers that fit 64 bits are kept exactly; only the others arrive as doubles.
    if (value.toVariant().typeId() == QMetaType::LongLong)
        return value.toInteger();
    // Truncation happens before the range check. For example, 7.9 becomes 7 and -7.9 becomes -7.
    const double truncated = std::trunc(value.toDouble());
    // 2^63 is exactly representable as a double, so comparing against it finds every value whose
    // cast to qint64 would be undefined.
    constexpr double limit = 9223372036854775808.0; // 2^63
    // NaN and the infinities fail isfinite. The lower bound is inclusive because -2^63 is the
    // smallest qint64; the upper bound is exclusive because 2^63 itself does not fit.
    if (!std::isfinite(truncated) || truncated < -limit || truncated >= limit)
        return std::nullopt;
    return static_cast<qint64>(truncated);
}

} // namespace

// Produces {"capabilities":{"experimentalApi":…},"clientInfo":{"name","title","version"}}; empty
// strings and a false flag are written out, not omitted.
QJsonObject InitializeParams::toJson() const {
    return {{QStringLiteral("clientInfo"),
             QJsonObject{{QStringLiteral("name"), clientInfo.name},
                         {QStringLiteral("title"), clientInfo.title},
                         {QStringLiteral("version"), clientInfo.version}}},
            {QStringLiteral("capabilities"),
             QJsonObject{{QStringLiteral("experimentalApi"), capabilities.experimentalApi}}}};
}

QJsonObject AccountReadParams::toJson() const {
    return {{QStringLiteral("refreshToken"), refreshToken}};
}

QJsonObject LoginAccountParams::toJson() const {
    return {{QStringLiteral("type"), type}};
}

// Each of the seven members is written even when empty, so an empty QString goes out as "" rather
// than being left out.
QJsonObject ThreadStartParams::toJson() const {
    return {{QStringLiteral("baseInstructions"), baseInstructions},
            {QStringLiteral("developerInstructions"), developerInstructions},
            {QStringLiteral("ephemeral"), ephemeral},
            {QStringLiteral("personality"), personality},
            {QStringLiteral("sandbox"), sandbox},
            {QStringLiteral("approvalPolicy"), approvalPolicy},
            {QStringLiteral("serviceName"), serviceName}};
}

QJsonObject TurnInputItem::toJson() const {
    switch (kind) {
    case Kind::text:
        return {{QStringLiteral("type"), QStringLiteral("text")}, {QStringLiteral("text"), text}};
    case Kind::skill:
        return {{QStringLiteral("type"), QStringLiteral("skill")},
                {QStringLiteral("name"), name},
                {QStringLiteral("path"), path}};
    }
    // The switch covers both enum values, so control reaches here only if kind holds a value
    // outside the enum.
    Q_UNREACHABLE();
}

// Items keep the order of input, and an empty outputSchema is still written, as {}.
QJsonObject TurnStartParams::toJson() const {
    QJsonArray items;
    for (const TurnInputItem& item : input)
        items.append(item.toJson());
    return {{QStringLiteral("threadId"), threadId},
            {QStringLiteral("input"), items},
            {QStringLiteral("outputSchema"), outputSchema}};
}

// At every object level, each property is listed as required and additionalProperties is false.
// The answer must therefore have exactly these five members, and each supporting file exactly
// path, kind and purpose.
QJsonObject skillDraftOutputSchema() {
    // Builds a {type, description} property; the two array properties get their items member added
    // afterwards.
    auto property = [](const QString& type, const QString& description) {
        return QJsonObject{{QStringLiteral("type"), type},
                           {QStringLiteral("description"), description}};
    };
    const QString string = QStringLiteral("string");

    const QJsonObject supportingFile{
        {QStringLiteral("type"), QStringLiteral("object")},
        {QStringLiteral("properties"),
         QJsonObject{
             {QStringLiteral("path"),
              property(string, QStringLiteral("A relative path inside the skill directory, such "
                                              "as references/checklist.md."))},
             {QStringLiteral("kind"),
              property(string, QStringLiteral("One of: reference, script, asset."))},
             {QStringLiteral("purpose"),
              property(string, QStringLiteral("A short explanation of why the file would help."))},
         }},
        {QStringLiteral("required"),
         QJsonArray{QStringLiteral("path"), QStringLiteral("kind"), QStringLiteral("purpose")}},
        {QStringLiteral("additionalProperties"), false}};

    // Here notes is an array of strings; items is inserted separately because property builds only
    // type and description.
    QJsonObject notes = property(
        QStringLiteral("array"),
        QStringLiteral("Short creator-facing notes about tradeoffs, assumptions, or recommended "
                       "follow-up work. Return an empty array when there are no special notes."));
    notes.insert(QStringLiteral("items"),
                 property(string, QStringLiteral("A short creator-facing note.")));

    QJsonObject supportingFiles =
        property(QStringLiteral("array"),
                 QStringLiteral("Optional supporting files that would materially improve the "
                                "skill. Return an empty array when SKILL.md alone is sufficient."));
    supportingFiles.insert(QStringLiteral("items"), supportingFile);

    return {
        {QStringLiteral("type"), QStringLiteral("object")},
        {QStringLiteral("properties"),
         QJsonObject{
             {QStringLiteral("name"),
              property(string, QStringLiteral("A concise skill name or identifier suitable for "
                                              "the SKILL.md frontmatter name field."))},
             {QStringLiteral("description"),
              property(string,
                       QStringLiteral(
                           "A short trigger description for when the skill should be used."))},
             {QStringLiteral("body"),
              property(string,
                       QStringLiteral("The complete markdown body that should appear after the "
                                      "frontmatter in SKILL.md. Do not include frontmatter in "
                                      "this field."))},
             {QStringLiteral("notes"), notes},
             {QStringLiteral("suggestedSupportingFiles"), supportingFiles},
         }},
        {QStringLiteral("required"),
         QJsonArray{QStringLiteral("name"), QStringLiteral("description"), QStringLiteral("body"),
                    QStringLiteral("notes"), QStringLiteral("suggestedSupportingFiles")}},
        {QStringLiteral("additionalProperties"), false}};
}

// QJsonObject keeps its keys sorted, so encodeRequest("m", 3, {}) yields
// {"id":3,"method":"m","params":{}} whatever order the members are given in.
QByteArray encodeRequest(const QString& method, qint64 id, const QJsonObject& params) {
    return compact({{QStringLiteral("method"), method},
                    {QStringLiteral("id"), id},
                    {QStringLiteral("params"), params}});
}

// Same shape as a request but with no id member.
QByteArray encodeNotification(const QString& method, const QJsonObject& params) {
    return compact({{QStringLiteral("method"), method}, {QStringLiteral("params"), params}});
}

// Numbers go back as JSON numbers and texts as JSON strings, so an id that arrived as "7" is
// echoed as "7", not 7.
QJsonValue JSONRPCID::toJson() const {
    if (const qint64* number = std::get_if<qint64>(&value))
        return *number;
    return std::get<QString>(value);
}

// The string check comes first, so a text like "12" stays a text. Anything else goes through
// truncatedInteger, so 4.5 becomes 4 and null gives none.
std::optional<JSONRPCID> serverRequestID(const QJsonValue& value) {
    if (value.isString())
        return JSONRPCID{value.toString()};
    if (const std::optional<qint64> number = truncatedInteger(value))
        return JSONRPCID{*number};
    return std::nullopt;
}

// Unlike serverRequestID, a text id is parsed into a number, so both "42" and 42 match a request
// sent with id 42.
std::optional<qint64> responseID(const QJsonValue& value) {
    if (value.isString()) {
        // Anchored to the whole text: "$" alone also matches before a final line feed.
        static const QRegularExpression digits(
            QRegularExpression::anchoredPattern(QStringLiteral("[+-]?[0-9]+")));
        const QString text = value.toString();
        // Rejects text with spaces, a fraction or any other character, such as " 42" or "4.2",
        // before parsing.
        if (!digits.match(text).hasMatch())
            return std::nullopt;
        // The pattern accepts digit strings of any length, so overflow is caught by the ok flag
        // instead: "9223372036854775808" gives none.
        bool fits = false;
        const qint64 number = text.toLongLong(&fits, 10);
        return fits ? std::optional(number) : std::nullopt;
    }
    return truncatedInteger(value);
}

// A missing or null account leaves account empty, while requiresOpenaiAuth must be present as a
// Boolean.
AccountReadResponse AccountReadResponse::fromJson(const QJsonValue& value) {
    const JsonReader reader(resultObject(value));
    std::optional<CodexAccountSummary> account;
    if (const std::optional<QJsonObject> object = reader.optionalObject(QStringLiteral("account")))
        account = CodexAccountSummary::fromJson(*object, QStringLiteral("account"));
    return {account, reader.boolean(QStringLiteral("requiresOpenaiAuth"))};
}

ChatGPTLoginStartResponse ChatGPTLoginStartResponse::fromJson(const QJsonValue& value) {
    const JsonReader reader(resultObject(value));
    const QString type = reader.string(QStringLiteral("type"));
    const QString loginId = reader.string(QStringLiteral("loginId"));
    const QString text = reader.string(QStringLiteral("authUrl"));
    // StrictMode makes the parse reject malformed URL text instead of tolerating it. An empty or
    // invalid text fails on the authUrl member.
    const QUrl url(text, QUrl::StrictMode);
    if (text.isEmpty() || !url.isValid())
        reader.fail(QStringLiteral("authUrl"), QStringLiteral("a URL"));
    return {type, loginId, url};
}

AccountRateLimitsResponse AccountRateLimitsResponse::fromJson(const QJsonValue& value) {
    const JsonReader reader(resultObject(value));
    AccountRateLimitsResponse response;
    if (const std::optional<QJsonObject> bucket =
            reader.optionalObject(QStringLiteral("rateLimits")))
        response.rateLimits = CodexRateLimitBucket::fromJson(*bucket, QStringLiteral("rateLimits"));
    // Each map value is read through a second reader over the same object. A value that is not an
    // object fails under the map's name, and a malformed bucket fails under a path like
    // rateLimitsByLimitId.<key>.
    const QString mapKey = QStringLiteral("rateLimitsByLimitId");
    if (const std::optional<QJsonObject> buckets = reader.optionalObject(mapKey)) {
        const JsonReader mapReader(*buckets, mapKey);
        QMap<QString, CodexRateLimitBucket> byLimitId;
        // QMap orders its keys, so the result is sorted by limit id whatever the JSON order. A
        // present but empty map gives an empty map, not an absent one.
        for (auto it = buckets->constBegin(); it != buckets->constEnd(); ++it) {
            byLimitId.insert(it.key(), CodexRateLimitBucket::fromJson(mapReader.object(it.key()),
                                                                      mapKey + u'.' + it.key()));
        }
        response.rateLimitsByLimitId = byLimitId;
    }
    return response;
}

ThreadStartResponse ThreadStartResponse::fromJson(const QJsonValue& value) {
    const JsonReader reader(resultObject(value));
    // Only thread.id is read; every other member of thread is ignored.
    const JsonReader thread(reader.object(QStringLiteral("thread")), QStringLiteral("thread"));
    return {{thread.string(QStringLiteral("id"))}};
}

TurnStartResponseEnvelope TurnStartResponseEnvelope::fromJson(const QJsonValue& value) {
    const JsonReader reader(resultObject(value));
    const JsonReader turn(reader.object(QStringLiteral("turn")), QStringLiteral("turn"));
    return {{turn.string(QStringLiteral("id"))}};
}

AccountUpdatedNotification AccountUpdatedNotification::fromJson(const QJsonValue& value) {
    const JsonReader reader(notificationParameters(value));
    return {reader.optionalString(QStringLiteral("authMode"))};
}

LoginCompletedNotification LoginCompletedNotification::fromJson(const QJsonValue& value) {
    const JsonReader reader(notificationParameters(value));
    // Here success is required as a Boolean, while loginId and error may be missing or null.
    return {reader.optionalString(QStringLiteral("loginId")),
            reader.boolean(QStringLiteral("success")),
            reader.optionalString(QStringLiteral("error"))};
}

AccountRateLimitsUpdatedNotification
AccountRateLimitsUpdatedNotification::fromJson(const QJsonValue& value) {
    const JsonReader reader(notificationParameters(value));
    std::optional<CodexRateLimitBucket> bucket;
    if (const std::optional<QJsonObject> object =
            reader.optionalObject(QStringLiteral("rateLimits")))
        bucket = CodexRateLimitBucket::fromJson(*object, QStringLiteral("rateLimits"));
    return {bucket};
}

ItemStartedEnvelope ItemStartedEnvelope::fromJson(const QJsonValue& value) {
    const JsonReader reader(notificationParameters(value));
    const JsonReader item(reader.object(QStringLiteral("item")), QStringLiteral("item"));
    // The item's type and id come from the nested item object; threadId comes from the top level
    // of the parameters.
    return {{item.string(QStringLiteral("type")), item.string(QStringLiteral("id"))},
            reader.string(QStringLiteral("threadId"))};
}

AgentMessageDeltaEnvelope AgentMessageDeltaEnvelope::fromJson(const QJsonValue& value) {
    const JsonReader reader(notificationParameters(value));
    return {reader.string(QStringLiteral("threadId")), reader.string(QStringLiteral("itemId")),
            reader.string(QStringLiteral("delta"))};
}

ItemCompletedEnvelope ItemCompletedEnvelope::fromJson(const QJsonValue& value) {
    const JsonReader reader(notificationParameters(value));
    const JsonReader item(reader.object(QStringLiteral("item")), QStringLiteral("item"));
    // text is read as optional, so an item without text still decodes.
    return {{item.string(QStringLiteral("type")), item.optionalString(QStringLiteral("text"))},
            reader.string(QStringLiteral("threadId"))};
}

TurnCompletedEnvelope TurnCompletedEnvelope::fromJson(const QJsonValue& value) {
    const JsonReader reader(notificationParameters(value));
    // threadId is read before turn, so when both are wrong the error names threadId.
    const QString threadId = reader.string(QStringLiteral("threadId"));
    const JsonReader turn(reader.object(QStringLiteral("turn")), QStringLiteral("turn"));
    std::optional<TurnError> error;
    // A missing or null error leaves the turn without one. A present error object must hold a
    // string message, reported under turn.error.
    if (const std::optional<QJsonObject> object = turn.optionalObject(QStringLiteral("error")))
        error = TurnError{
            JsonReader(*object, QStringLiteral("turn.error")).string(QStringLiteral("message"))};
    return {threadId, {turn.string(QStringLiteral("status")), error}};
}
