/*
 * Converts the workspace configuration and its transport kind to and from text and JSON. One name
 * table serves both directions, so the names written are the names accepted on reading.
 */
#include "workspace/WorkspaceModels.h"

#include "library/JsonSupport.h"
#include "library/RecordSupport.h"

namespace {

// The order here is the order allWorkspaceTransportKinds returns. The names are the stored JSON
// values, so renaming one changes both what is written and what is read back.
constexpr std::array<EnumName<WorkspaceTransportKind>, 2> kTransportKinds{{
    {WorkspaceTransportKind::sharedFolder, u"sharedFolder"},
    {WorkspaceTransportKind::hostedHub, u"hostedHub"},
}};

} // namespace

QString toString(WorkspaceTransportKind kind) {
    return enumName(kTransportKinds, kind);
}

std::optional<WorkspaceTransportKind> workspaceTransportKindFromString(const QString& text) {
    return enumFromName(kTransportKinds, text);
}

QList<WorkspaceTransportKind> allWorkspaceTransportKinds() {
    return enumValues(kTransportKinds);
}

QJsonObject WorkspaceConfig::toJson() const {
    QJsonObject object{
        {QStringLiteral("id"), uuidToJson(id)},
        {QStringLiteral("name"), name},
        {QStringLiteral("path"), path},
        {QStringLiteral("createdAt"), dateToJson(createdAt)},
        {QStringLiteral("transport"), ::toString(transport)},
    };
    insertOptional(object, QStringLiteral("hostedHubPath"), hostedHubPath);
    insertOptional(object, QStringLiteral("hostedWorkspaceSlug"), hostedWorkspaceSlug);
    return object;
}

WorkspaceConfig WorkspaceConfig::fromJson(const QJsonObject& object) {
    const JsonReader reader(object, QStringLiteral("WorkspaceConfig"));
    WorkspaceConfig config;
    config.id = reader.uuid(QStringLiteral("id"));
    config.name = reader.string(QStringLiteral("name"));
    config.path = reader.string(QStringLiteral("path"));
    config.createdAt = reader.date(QStringLiteral("createdAt"));
    // An object without a transport field keeps the sharedFolder default, so such a config reads
    // as a shared folder.
    if (reader.has(QStringLiteral("transport")))
        config.transport = readEnum(reader, QStringLiteral("transport"), kTransportKinds);
    config.hostedHubPath = reader.optionalString(QStringLiteral("hostedHubPath"));
    config.hostedWorkspaceSlug = reader.optionalString(QStringLiteral("hostedWorkspaceSlug"));
    return config;
}
