/*
 * Declares the hosted collaboration enums with their text names and the records kept in state.json
 * and in a hub's directory file. Each record compares with a defaulted operator==, converts with
 * toJson and a throwing fromJson, and has a qHash over the same fields. A
 * HostedCollaborationRuntimeState optionally holds a HostedSession, which nests a HostedAccount. A
 * HostedWorkspaceDirectoryManifest holds its workspace entries in order.
 */
#pragma once

#include "library/EnumTraits.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <array>
#include <optional>

// The plan for a hosted variant of workspace sharing, and the hosted runtime and hub directory
// records.

enum class HostedCollaborationProviderKind { supabase, firebase, custom };
enum class HostedAuthStrategy { emailMagicLink, emailPlusApple, appleOnly, phoneOTP };
enum class HostedWorkspaceAccessMode { workspaceMembersOnly, inviteOnly, trustedConnections };
enum class HostedRuntimeMode { directoryPreview };

// The position (0, 1 or 2) of the raw value equal to the text (exact, case-sensitive), or 3
// when none is.
int findThreeCaseRawValue(const QString& text, const std::array<QString, 3>& rawValues);

// Pairs each provider case with the text toJson writes and fromJson accepts. Renaming a text
// changes what already stored records must contain to read back.
template <> struct EnumTraits<HostedCollaborationProviderKind> {
    static constexpr EnumName<HostedCollaborationProviderKind> names[] = {
        {HostedCollaborationProviderKind::supabase, u"supabase"},
        {HostedCollaborationProviderKind::firebase, u"firebase"},
        {HostedCollaborationProviderKind::custom, u"custom"},
    };
};

template <> struct EnumTraits<HostedAuthStrategy> {
    static constexpr EnumName<HostedAuthStrategy> names[] = {
        {HostedAuthStrategy::emailMagicLink, u"emailMagicLink"},
        {HostedAuthStrategy::emailPlusApple, u"emailPlusApple"},
        {HostedAuthStrategy::appleOnly, u"appleOnly"},
        {HostedAuthStrategy::phoneOTP, u"phoneOTP"},
    };
};

template <> struct EnumTraits<HostedWorkspaceAccessMode> {
    static constexpr EnumName<HostedWorkspaceAccessMode> names[] = {
        {HostedWorkspaceAccessMode::workspaceMembersOnly, u"workspaceMembersOnly"},
        {HostedWorkspaceAccessMode::inviteOnly, u"inviteOnly"},
        {HostedWorkspaceAccessMode::trustedConnections, u"trustedConnections"},
    };
};

template <> struct EnumTraits<HostedRuntimeMode> {
    static constexpr EnumName<HostedRuntimeMode> names[] = {
        {HostedRuntimeMode::directoryPreview, u"directoryPreview"},
    };
};

// Stored in state.json under "hostedCollaborationPlan"; a default-made plan is the default
// plan.
struct HostedCollaborationPlan {
    // A default plan is supabase, emailPlusApple and workspaceMembersOnly, with redirectScheme
    // "vesk" and empty strings. These defaults apply to default-made plans only, not to missing
    // JSON keys.
    HostedCollaborationProviderKind provider = HostedCollaborationProviderKind::supabase;
    HostedAuthStrategy authStrategy = HostedAuthStrategy::emailPlusApple;
    HostedWorkspaceAccessMode accessMode = HostedWorkspaceAccessMode::workspaceMembersOnly;
    QString projectURL;
    QString redirectScheme = QStringLiteral("vesk");
    QString workspaceSlug;
    QString notes;

    // A default-made plan compares equal to the default plan, which is what makes it the default.
    bool operator==(const HostedCollaborationPlan&) const = default;

    QJsonObject toJson() const;
    // All seven members are required.
    static HostedCollaborationPlan fromJson(const QJsonObject& object); // throws JsonDecodeError
};

struct HostedAccount {
    QString userID;
    QString email;
    QString displayName;
    QString profileColor;

    // Returns a reference into the account, which stays valid only as long as the account lives.
    const QString& id() const { return userID; }

    bool operator==(const HostedAccount&) const = default;

    QJsonObject toJson() const;
    static HostedAccount fromJson(const QJsonObject& object); // throws JsonDecodeError
};

struct HostedSession {
    // The runtime mode has a single case, so every session holds directoryPreview.
    HostedRuntimeMode runtimeMode = HostedRuntimeMode::directoryPreview;
    HostedCollaborationProviderKind provider = HostedCollaborationProviderKind::supabase;
    HostedAuthStrategy authStrategy = HostedAuthStrategy::emailPlusApple;
    HostedAccount account;
    // Both dates are stored in whole seconds. Sub-second parts do not survive a JSON round trip
    // and would make operator== differ.
    QDateTime signedInAt;
    QDateTime lastValidatedAt;

    bool operator==(const HostedSession&) const = default;

    QJsonObject toJson() const;
    static HostedSession fromJson(const QJsonObject& object); // throws JsonDecodeError
};

// Stored in state.json under "hostedCollaborationRuntime"; a default-made value is the empty
// runtime state.
struct HostedCollaborationRuntimeState {
    // None leaves the "session" key out of the JSON entirely.
    std::optional<HostedSession> session;
    std::optional<QString> hubRootPath;
    QString preferredEmail;
    QString preferredDisplayName;
    std::optional<QUuid> selectedWorkspaceID;

    // Returns one shared default instance, so comparing with it tests for a state with nothing
    // set.
    static const HostedCollaborationRuntimeState& empty();

    bool operator==(const HostedCollaborationRuntimeState&) const = default;

    QJsonObject toJson() const;
    static HostedCollaborationRuntimeState fromJson(const QJsonObject& object); // throws
};

// One workspace folder of a hosted hub.
struct HostedWorkspaceDirectoryEntry {
    QUuid workspaceID;
    QString slug;
    QString name;
    QString summary;
    QString workspaceRelativePath;
    QString ownerMemberID;
    QString ownerDisplayName;
    // qint64 matches the range JsonReader::integer reads exactly.
    qint64 memberCount = 0;
    qint64 skillCount = 0;
    QStringList skillNamesPreview;
    QDateTime updatedAt;

    // Returns a reference to workspaceID.
    const QUuid& id() const { return workspaceID; }

    bool operator==(const HostedWorkspaceDirectoryEntry&) const = default;

    QJsonObject toJson() const;
    static HostedWorkspaceDirectoryEntry fromJson(const QJsonObject& object); // throws
};

// The content of a hub's ".vesk-hosted-directory.json".
struct HostedWorkspaceDirectoryManifest {
    // Starts at 1 for new manifests. fromJson keeps whatever integer is stored without checking
    // it.
    qint64 schemaVersion = 1;
    HostedCollaborationProviderKind provider = HostedCollaborationProviderKind::supabase;
    HostedWorkspaceAccessMode accessMode = HostedWorkspaceAccessMode::workspaceMembersOnly;
    QDateTime createdAt;
    QDateTime updatedAt;
    // The order is kept through JSON and counts in equality and hashing.
    QList<HostedWorkspaceDirectoryEntry> workspaces;

    bool operator==(const HostedWorkspaceDirectoryManifest&) const = default;

    QJsonObject toJson() const;
    static HostedWorkspaceDirectoryManifest fromJson(const QJsonObject& object); // throws
};

// Each default seed of 0 lets these be used directly by QHash and QSet.
size_t qHash(const HostedCollaborationPlan& plan, size_t seed = 0);
size_t qHash(const HostedAccount& account, size_t seed = 0);
size_t qHash(const HostedSession& session, size_t seed = 0);
size_t qHash(const HostedCollaborationRuntimeState& state, size_t seed = 0);
size_t qHash(const HostedWorkspaceDirectoryEntry& entry, size_t seed = 0);
size_t qHash(const HostedWorkspaceDirectoryManifest& manifest, size_t seed = 0);
