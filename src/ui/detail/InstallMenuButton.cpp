/*
 * Fills the Install button's drop-down menu. It holds one action per target root, each emitting
 * installRequested with that root, then a separator when there are targets, and always the
 * add-directory action last. The constructor calls setTargets with an empty list, so the menu
 * holds the add action from the start.
 */
#include "ui/detail/InstallMenuButton.h"

#include "installs/ManagedInstallDirectories.h"

#include <QMenu>

InstallMenuButton::InstallMenuButton(QWidget* parent)
    : QPushButton(QStringLiteral("Install"), parent)
    , m_menu(new QMenu(this)) {
    setObjectName(QStringLiteral("installMenuButton"));
    m_menu->setObjectName(QStringLiteral("installMenu"));
    setMenu(m_menu);
    setTargets({});
}

void InstallMenuButton::setTargets(const QList<SkillRoot>& targets) {
    // An equal list skips the rebuild only once the menu has items, so the constructor's first
    // call with an empty list still builds it.
    if (targets == m_targets && !m_menu->isEmpty())
        return;
    m_targets = targets;
    m_menu->clear();
    for (const SkillRoot& root : targets) {
        // The name comes from the user's folders: no '&' of it may become a shortcut.
        QString name = root.name;
        name.replace(u'&', QStringLiteral("&&"));
        QAction* item =
            m_menu->addAction(name + QStringLiteral(" (") + directoryModeCaption(root) + u')');
        item->setObjectName(QStringLiteral("installTarget.") +
                            root.id.toString(QUuid::WithoutBraces));
        // The root is captured by value, so each item requests its own root even after the list is
        // replaced.
        connect(item, &QAction::triggered, this, [this, root] { Q_EMIT installRequested(root); });
    }
    if (!targets.isEmpty())
        m_menu->addSeparator();
    QAction* add = m_menu->addAction(QStringLiteral("Add Managed Directory..."));
    add->setObjectName(QStringLiteral("addManagedDirectoryItem"));
    connect(add, &QAction::triggered, this, &InstallMenuButton::addManagedDirectoryRequested);
}
