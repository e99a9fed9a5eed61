/*
 * Declares how a chosen workspace is reached and the stored record of that workspace, with text
 * and JSON conversions for both.
 */
#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

// How the chosen workspace is reached.
enum class WorkspaceTransportKind { sharedFolder, hostedHub };

QString toString(WorkspaceTransportKind kind);
std::optional<WorkspaceTransportKind> workspaceTransportKindFromString(const QString& text);
QList<WorkspaceTransportKind> allWorkspaceTransportKinds();

// The chosen workspace; stored in state.json under "workspace".
struct WorkspaceConfig {
    QUuid id;
    QString name;
    QString path;
    QDateTime createdAt;
    // Defaults to a shared folder, and fromJson keeps this default when the stored object has no
    // transport.
    WorkspaceTransportKind transport = WorkspaceTransportKind::sharedFolder;
    std::optional<QString> hostedHubPath;
    std::optional<QString> hostedWorkspaceSlug;

    bool operator==(const WorkspaceConfig&) const = default;

    QJsonObject toJson() const;
    static WorkspaceConfig fromJson(const QJsonObject& object); // throws JsonDecodeError
};
