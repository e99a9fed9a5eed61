#include "ui/kit/ButtonRole.h"

#include "ui/kit/Theme.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QPushButton>

namespace {

constexpr const char* kRoleProperty = "role";

// Keeps the button's colours for its role. Only the roles it changes are set on the button, so
// everything else still comes from the application palette; when that changes, the button's
// palette changes too and the role's colours are worked out again.
class ButtonRoleStyler : public QObject {
public:
    ButtonRoleStyler(QAbstractButton* button, ButtonRole role)
        : QObject(button)
        , m_button(button)
        , m_role(role) {
        button->installEventFilter(this);
        apply();
    }

    void setRole(ButtonRole role) {
        m_role = role;
        apply();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_button && (event->type() == QEvent::PaletteChange ||
                                    event->type() == QEvent::ApplicationPaletteChange))
            apply();
        return false;
    }

private:
    void apply() {
        const QPalette inherited = m_button->palette();
        QPalette own;
        switch (m_role) {
        case ButtonRole::standard:
            break;
        case ButtonRole::prominent:
            own.setColor(QPalette::Button, inherited.color(QPalette::Highlight));
            own.setColor(QPalette::ButtonText, inherited.color(QPalette::HighlightedText));
            break;
        case ButtonRole::destructive:
            own.setColor(QPalette::ButtonText, Theme::namedText(Theme::NamedColor::red, inherited));
            break;
        case ButtonRole::link:
            own.setColor(QPalette::ButtonText, Theme::color(Theme::ColorRole::link, inherited));
            break;
        }
        // Setting the same colours again would only send another change.
        const bool same = own.resolveMask() == m_button->palette().resolveMask() &&
                          own.color(QPalette::Button) == inherited.color(QPalette::Button) &&
                          own.color(QPalette::ButtonText) == inherited.color(QPalette::ButtonText);
        if (!same)
            m_button->setPalette(own);
        if (auto* push = qobject_cast<QPushButton*>(m_button))
            push->setFlat(m_role == ButtonRole::link);
        m_button->setCursor(m_role == ButtonRole::link ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }

    QAbstractButton* m_button;
    ButtonRole m_role;
};

} // namespace

QString toString(ButtonRole role) {
    switch (role) {
    case ButtonRole::standard:
        return QStringLiteral("standard");
    case ButtonRole::prominent:
        return QStringLiteral("prominent");
    case ButtonRole::destructive:
        return QStringLiteral("destructive");
    case ButtonRole::link:
        return QStringLiteral("link");
    }
    return {};
}

void setButtonRole(QAbstractButton* button, ButtonRole role) {
    button->setProperty(kRoleProperty, toString(role));
    if (auto* styler = button->findChild<ButtonRoleStyler*>(QString(), Qt::FindDirectChildrenOnly))
        styler->setRole(role);
    else
        new ButtonRoleStyler(button, role);
}

ButtonRole buttonRole(const QAbstractButton* button) {
    const QString name = button->property(kRoleProperty).toString();
    for (ButtonRole role : {ButtonRole::prominent, ButtonRole::destructive, ButtonRole::link}) {
        if (name == toString(role))
            return role;
    }
    return ButtonRole::standard;
}
