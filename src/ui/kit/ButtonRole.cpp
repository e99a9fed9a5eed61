#include "ui/kit/ButtonRole.h"

#include "ui/kit/SymbolIcon.h"
#include "ui/kit/Theme.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QPushButton>

namespace {

constexpr const char* kRoleProperty = "role";
constexpr const char* kSymbolProperty = "symbol";
// The styler is found among the button's children by this name: without a meta-object of its
// own, a cast could not tell it from any other child.
constexpr const char* kStylerName = "buttonRoleStyler";

// Keeps the button's colours, and its symbol's colour, for its role. Only the roles it changes are
// set on the button, so everything else still comes from the application palette; when that
// changes, the button's palette changes too and the role's colours are worked out again.
class ButtonRoleStyler : public QObject {
public:
    ButtonRoleStyler(QAbstractButton* button, ButtonRole role)
        : QObject(button)
        , m_button(button)
        , m_role(role) {
        setObjectName(QString::fromLatin1(kStylerName));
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
        // Worked out from the active colours, whatever state the button is in just now.
        QPalette inherited = m_button->palette();
        inherited.setCurrentColorGroup(QPalette::Active);
        QPalette own;
        // A disabled button keeps the palette's disabled colours, so it looks disabled.
        const auto set = [&own](QPalette::ColorRole role, const QColor& color) {
            own.setColor(QPalette::Active, role, color);
            own.setColor(QPalette::Inactive, role, color);
        };
        switch (m_role) {
        case ButtonRole::standard:
            break;
        case ButtonRole::prominent:
            // The style lightens a button's colour into a gradient: starting darker ends near the
            // accent, with white text that still reads.
            set(QPalette::Button, inherited.color(QPalette::Highlight).darker(135));
            set(QPalette::ButtonText, inherited.color(QPalette::HighlightedText));
            break;
        case ButtonRole::destructive:
            set(QPalette::ButtonText, Theme::namedText(Theme::NamedColor::red, inherited));
            break;
        case ButtonRole::link:
            set(QPalette::ButtonText, Theme::color(Theme::ColorRole::link, inherited));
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
        // The symbol is drawn in the colour of the button's text.
        const QString symbol = m_button->property(kSymbolProperty).toString();
        if (!symbol.isEmpty()) {
            const int size = m_button->fontMetrics().height();
            m_button->setIconSize(QSize(size, size));
            m_button->setIcon(SymbolIcon::icon(
                symbol, m_button->palette().color(QPalette::Active, QPalette::ButtonText), size));
        }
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
    if (QObject* styler = button->findChild<QObject*>(QString::fromLatin1(kStylerName),
                                                      Qt::FindDirectChildrenOnly))
        static_cast<ButtonRoleStyler*>(styler)->setRole(role);
    else
        new ButtonRoleStyler(button, role);
}

void setButtonSymbol(QAbstractButton* button, const QString& symbol) {
    button->setProperty(kSymbolProperty, symbol);
    setButtonRole(button, buttonRole(button));
}

ButtonRole buttonRole(const QAbstractButton* button) {
    const QString name = button->property(kRoleProperty).toString();
    for (ButtonRole role : {ButtonRole::prominent, ButtonRole::destructive, ButtonRole::link}) {
        if (name == toString(role))
            return role;
    }
    return ButtonRole::standard;
}
