#include "ui/kit/PaletteFollower.h"

#include "ui/kit/Theme.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace {

class PaletteFollower : public QObject {
public:
    PaletteFollower(QWidget* widget, std::function<QPalette(const QPalette&)> ownColors)
        : QObject(widget)
        , m_widget(widget)
        , m_ownColors(std::move(ownColors)) {
        widget->installEventFilter(this);
        apply();
    }

    void setOwnColors(std::function<QPalette(const QPalette&)> ownColors) {
        m_ownColors = std::move(ownColors);
        apply();
    }

    void apply() {
        const QWidget* parent = m_widget->parentWidget();
        QPalette inherited = parent ? parent->palette() : QApplication::palette(m_widget);
        // The active colours, also while the parent is disabled or in the background just now;
        // otherwise a change in that spell would keep its colours.
        inherited.setCurrentColorGroup(QPalette::Active);
        const QPalette own = m_ownColors(inherited);
        // Setting the same colours again would only send another change.
        const QPalette current = m_widget->palette();
        bool same = true;
        for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            for (int role = 0; role < QPalette::NColorRoles && same; ++role) {
                const auto colorRole = QPalette::ColorRole(role);
                if (own.isBrushSet(group, colorRole))
                    same = current.color(group, colorRole) == own.color(group, colorRole);
            }
        }
        // A rule that now sets fewer colours than before gives the others back to the parent.
        if (!same || own.resolveMask() != m_appliedMask) {
            m_widget->setPalette(own);
            m_appliedMask = own.resolveMask();
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Shown, the widget is in its place: a part built apart and laid on a panel afterwards
        // learns what it is painted on.
        if (watched == m_widget &&
            (event->type() == QEvent::PaletteChange ||
             event->type() == QEvent::ApplicationPaletteChange ||
             event->type() == QEvent::ParentChange || event->type() == QEvent::Show))
            apply();
        return false;
    }

private:
    QWidget* m_widget;
    QPalette::ResolveMask m_appliedMask = 0;
    std::function<QPalette(const QPalette&)> m_ownColors;
};

// Sets the application palette's placeholder text colour whenever the application palette
// changes; setting it changes the palette once more, with nothing left to do.
class PlaceholderTextFollower : public QObject {
public:
    explicit PlaceholderTextFollower(QObject* application)
        : QObject(application) {
        setObjectName(QStringLiteral("placeholderTextFollower"));
        application->installEventFilter(this);
        apply();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == parent() && event->type() == QEvent::ApplicationPaletteChange)
            apply();
        return false;
    }

private:
    static void apply() {
        // The palette as it stands, so the roles the application or the theme set stay theirs.
        QPalette palette = QApplication::palette();
        const QColor secondary = Theme::color(Theme::ColorRole::secondary, palette);
        bool same = true;
        for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            same = same && palette.color(group, QPalette::PlaceholderText) == secondary;
        if (same)
            return;
        palette.setColor(QPalette::PlaceholderText, secondary);
        QApplication::setPalette(palette);
    }
};

} // namespace

void followPalette(QWidget* widget, std::function<QPalette(const QPalette& inherited)> ownColors) {
    for (QObject* child : widget->children()) {
        if (auto* follower = dynamic_cast<PaletteFollower*>(child)) {
            follower->setOwnColors(std::move(ownColors));
            return;
        }
    }
    new PaletteFollower(widget, std::move(ownColors));
}

void refollowPalettes(QWidget* root) {
    for (QObject* child : root->findChildren<QObject*>()) {
        if (auto* follower = dynamic_cast<PaletteFollower*>(child))
            follower->apply();
    }
}

void keepPlaceholderTextReadable() {
    if (!qApp->findChild<QObject*>(QStringLiteral("placeholderTextFollower"),
                                   Qt::FindDirectChildrenOnly))
        new PlaceholderTextFollower(qApp);
}

void keepFieldOutlineVisible(QWidget* field) {
    followPalette(field, [](const QPalette& inherited) {
        const QColor outline = Theme::composited(
            Theme::color(Theme::ColorRole::tertiary, inherited), inherited.color(QPalette::Base));
        QPalette own;
        // The style darkens the window colour by 140% for the outline.
        own.setColor(QPalette::Window, outline.lighter(140));
        return own;
    });
}
