#include "ui/kit/TextTint.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace {

// The tinter is found among the widget's children by this name: without a meta-object of its
// own, a cast could not tell it from any other child.
constexpr const char* kTinterName = "textTinter";

// Keeps the widget's text colour in its tint. The colour comes from the palette the widget
// would have without it, since a role such as the secondary text is derived from the text
// colour that the tint replaces.
class TextTinter : public QObject {
public:
    TextTinter(QWidget* widget, const Theme::Tint& tint)
        : QObject(widget)
        , m_widget(widget)
        , m_tint(tint) {
        setObjectName(QString::fromLatin1(kTinterName));
        widget->installEventFilter(this);
        apply();
    }

    void setTint(const Theme::Tint& tint) {
        m_tint = tint;
        apply();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_widget && (event->type() == QEvent::PaletteChange ||
                                    event->type() == QEvent::ApplicationPaletteChange ||
                                    event->type() == QEvent::ParentChange))
            apply();
        return false;
    }

private:
    void apply() {
        const QWidget* parent = m_widget->parentWidget();
        QPalette inherited = parent ? parent->palette() : QApplication::palette(m_widget);
        // The active colours, also while the parent is disabled just now.
        inherited.setCurrentColorGroup(QPalette::Active);
        const QColor color = Theme::textColor(m_tint, inherited);
        // A label draws with its foreground role, an editor with the text role.
        const QPalette::ColorRole roles[] = {QPalette::WindowText, QPalette::Text,
                                             m_widget->foregroundRole()};
        QPalette own = m_widget->palette();
        bool changed = false;
        for (QPalette::ColorRole role : roles) {
            if (own.color(role) != color) {
                own.setColor(role, color);
                changed = true;
            }
        }
        if (changed)
            m_widget->setPalette(own);
    }

    QWidget* m_widget;
    Theme::Tint m_tint;
};

} // namespace

void setTextTint(QWidget* widget, const Theme::Tint& tint) {
    if (QObject* tinter = widget->findChild<QObject*>(QString::fromLatin1(kTinterName),
                                                      Qt::FindDirectChildrenOnly))
        static_cast<TextTinter*>(tinter)->setTint(tint);
    else
        new TextTinter(widget, tint);
}
