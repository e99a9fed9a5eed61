#pragma once

#include "installs/GitRepositoryStore.h"
#include "library/GitRepositorySkill.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

class DataLabel;
class DiffPanel;
class GitHubSources;
class QVBoxLayout;

// The line diffs of a repository skill's pending update: for each of the first changed files,
// the text in the checkout against the text of the fetched commit. It loads the files itself,
// without holding up the window, and takes no space while the skill has no pending update.
class GitRepositoryDiffPanel : public QWidget {
    Q_OBJECT

public:
    static constexpr qsizetype loadedFileCount = 3;

    explicit GitRepositoryDiffPanel(const GitHubSources& gitHub, QWidget* parent = nullptr);

    // Shows the skill; loads its files again when it is another skill or another update.
    void setRepositorySkill(const GitRepositorySkill& skill);
    // Forgets the skill and its files, as a panel made anew.
    void clear();

    const QList<GitRepositoryFilePreview>& filePreviews() const { return m_filePreviews; }
    // The diff panels shown now, in the order of the changed files.
    QList<DiffPanel*> shownFilePanels() const;

signals:
    // A load has ended and its files are shown.
    void filePreviewsLoaded();

private:
    // What a load was made for: a newer fetch for the same skill loads again.
    struct LoadKey {
        QString skillID;
        QStringList changedFilePaths;
        std::optional<QString> updateCommit;

        bool operator==(const LoadKey&) const = default;
    };

    void loadFilePreviews();
    void finishLoad(quint64 load, const QList<GitRepositoryFilePreview>& previews);
    void showFilePreviews();

    const GitHubSources& m_gitHub;
    std::optional<GitRepositorySkill> m_repositorySkill;
    std::optional<LoadKey> m_loadKey;
    // Only the newest load may write its result; an older one still running is dropped.
    quint64 m_currentLoad = 0;
    QList<GitRepositoryFilePreview> m_filePreviews;
    QWidget* m_filePanelList;
    QVBoxLayout* m_filePanelLayout;
    QList<DiffPanel*> m_filePanels;
    DataLabel* m_notLoaded;
};
