#pragma once

#include "model/AppModel.h"

#include <QAbstractButton>
#include <QVariantAnimation>
#include <QWidget>

class QButtonGroup;
class QLineEdit;
class SkillCatalog;

// One destination of the sidebar: an icon tile and the title on a rounded row, tinted with the
// accent while it is the model's destination and faintly while the pointer is over it.
class SidebarDestinationButton : public QAbstractButton {
    Q_OBJECT

public:
    SidebarDestinationButton(SidebarDestination destination, QWidget* parent = nullptr);

    SidebarDestination destination() const { return m_destination; }
    static QString title(SidebarDestination destination);
    static QString symbol(SidebarDestination destination);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    SidebarDestination m_destination;
    QVariantAnimation m_hover;
};

// The main window's left column: the application header, the catalog search and the five
// destinations. It writes the search text and the destination to the model and shows the
// model's values whoever set them.
class SidebarView : public QWidget {
    Q_OBJECT

public:
    static constexpr int fixedWidth = 280;

    SidebarView(AppModel& model, SkillCatalog& catalog, QWidget* parent = nullptr);

    QLineEdit* searchField() const { return m_search; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void refreshFromModel();

    AppModel& m_model;
    SkillCatalog& m_catalog;
    QLineEdit* m_search;
    QAction* m_searchIcon;
    QButtonGroup* m_destinations;
};
