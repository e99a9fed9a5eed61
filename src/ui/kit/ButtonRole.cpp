#include "ui/kit/ButtonRole.h"

#include "ui/kit/Theme.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QPushButton>

namespace {

constexpr const char* kRoleProperty = "role";

// Repaints the button's colours from the application palette whenever that changes.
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
        if (watched == m_button && event->type() == QEvent::ApplicationPaletteChange)
            apply();
        return false;
    }

private:
    void apply() {
        QPalette palette = QApplication::palette(m_button);
        switch (m_role) {
        case ButtonRole::standard:
            break;
        case ButtonRole::prominent:
            palette.setColor(QPalette::Button, palette.color(QPalette::Highlight));
            palette.setColor(QPalette::ButtonText, palette.color(QPalette::HighlightedText));
            break;
        case ButtonRole::destructive:
            palette.setColor(QPalette::ButtonText,
                             Theme::namedText(Theme::NamedColor::red, palette));
            break;
        case ButtonRole::link:
            palette.setColor(QPalette::ButtonText, Theme::color(Theme::ColorRole::link, palette));
            break;
        }
        m_button->setPalette(palette);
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
