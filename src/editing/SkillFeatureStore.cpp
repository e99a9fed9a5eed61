#include "editing/SkillFeatureStore.h"

#include "library/AppStateStore.h"
#include "library/FileHelpers.h"
#include "library/JsonSupport.h"
#include "library/StorageLocations.h"
#include "library/StoredStateFile.h"

#include <QFileInfo>

namespace {

const QString kFeaturesFileName = QStringLiteral("skill-features.json");

template <typename Value>
QMap<QString, Value> rekeyedMap(const QMap<QString, Value>& map, const QString& legacyFolder,
                                const QString& currentFolder) {
    QMap<QString, Value> result;
    QList<std::pair<QString, Value>> moved;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        const QString key = rekeyPathPrefix(it.key(), legacyFolder, currentFolder);
        if (key == it.key())
            result.insert(key, it.value());
        else
            moved.append({key, it.value()});
    }
    for (const auto& [key, value] : moved) {
        if (!result.contains(key))
            result.insert(key, value);
    }
    return result;
}

} // namespace

SkillFeatureStore::SkillFeatureStore(std::shared_ptr<const Clock> clock)
    : m_clock(std::move(clock)) {
    const StorageDirectories directories = storageDirectories();
    m_fileURL = directories.current + u'/' + kFeaturesFileName;
    m_legacyFileURL = directories.legacy + u'/' + kFeaturesFileName;
}

SkillFeatureStore::SkillFeatureStore(QString fileURL, std::optional<QString> legacyFileURL,
                                     std::shared_ptr<const Clock> clock)
    : m_fileURL(std::move(fileURL))
    , m_legacyFileURL(std::move(legacyFileURL))
    , m_clock(std::move(clock)) {}

QByteArray SkillFeatureStore::encode(const SkillFeatureState& state) const {
    return encodeJsonDocument(state.toJson());
}

SkillFeatureState SkillFeatureStore::decode(const QByteArray& bytes) const {
    return SkillFeatureState::fromJson(decodeJsonObject(bytes));
}

SkillFeatureState SkillFeatureStore::load() {
    const QString currentFolder = parentFolder(m_fileURL);
    const QString legacyFolder = m_legacyFileURL ? parentFolder(*m_legacyFileURL) : currentFolder;
    return loadStoredState<SkillFeatureState>(
        m_fileURL, m_legacyFileURL, *m_clock, QStringLiteral("skill extras"),
        [this](const QByteArray& bytes) { return decode(bytes); },
        [this](const SkillFeatureState& state) { return encode(state); },
        [&](const std::optional<SkillFeatureState>& current,
            const std::optional<SkillFeatureState>& legacy) {
            const SkillFeatureState base = current ? rekeyed(*current, legacyFolder, currentFolder)
                                                   : SkillFeatureState::empty();
            if (!legacy)
                return base;
            return base.merging(rekeyed(*legacy, legacyFolder, currentFolder));
        },
        m_loadWarning);
}

std::optional<QString> SkillFeatureStore::takeLoadWarning() {
    return std::exchange(m_loadWarning, std::nullopt);
}

QString rekeyPathPrefix(const QString& key, const QString& legacyFolder,
                        const QString& currentFolder) {
    return rebasedIdentifier(key, standardizedPath(legacyFolder), standardizedPath(currentFolder));
}

SkillFeatureState rekeyed(const SkillFeatureState& state, const QString& legacyFolder,
                          const QString& currentFolder) {
    SkillFeatureState result;
    result.notesBySkill = rekeyedMap(state.notesBySkill, legacyFolder, currentFolder);
    result.examplePromptsBySkill =
        rekeyedMap(state.examplePromptsBySkill, legacyFolder, currentFolder);
    result.runbookItemsBySkill = rekeyedMap(state.runbookItemsBySkill, legacyFolder, currentFolder);
    result.dependenciesBySkill = rekeyedMap(state.dependenciesBySkill, legacyFolder, currentFolder);
    result.snapshotsBySkill = rekeyedMap(state.snapshotsBySkill, legacyFolder, currentFolder);
    result.templateVariablesBySkill =
        rekeyedMap(state.templateVariablesBySkill, legacyFolder, currentFolder);
    result.reviewMetadataBySkill =
        rekeyedMap(state.reviewMetadataBySkill, legacyFolder, currentFolder);
    result.collections = state.collections;
    result.collectionMemberships =
        rekeyedMap(state.collectionMemberships, legacyFolder, currentFolder);
    return result;
}
