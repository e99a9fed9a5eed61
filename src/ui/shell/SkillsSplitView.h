#pragma once

#include <QSplitter>

class QSettings;

// The catalog beside the detail column. The catalog keeps its width between the bounds when
// the window resizes; a drag of the divider stores the new width in the window's settings
// under "skillsCatalogColumnWidth", and the next split view opens at the stored width.
class SkillsSplitView : public QSplitter {
    Q_OBJECT

public:
    static constexpr int minimumCatalogWidth = 320;
    static constexpr int maximumCatalogWidth = 560;
    static constexpr auto settingsKey = "skillsCatalogColumnWidth";

    SkillsSplitView(QWidget* catalog, QWidget* detail, QSettings& sceneStorage,
                    QWidget* parent = nullptr);

    // The width the catalog is to have: the stored width within the bounds.
    int targetWidth() const { return m_targetWidth; }
    // The stored width as read, or the default when it is missing or not a finite number.
    static double storedWidth(const QSettings& sceneStorage);

protected:
    QSplitterHandle* createHandle() override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void applyTargetWidth();
    void recordDraggedWidth();

    QSettings& m_sceneStorage;
    int m_targetWidth;
    bool m_hasAppliedWidth = false;
};
