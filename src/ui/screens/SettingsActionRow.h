#pragma once

#include "ui/kit/CardFrame.h"

class QPushButton;

// One manual action of the settings screen: what it does, and its button at the trailing end.
class SettingsActionRow : public CardFrame {
    Q_OBJECT

public:
    SettingsActionRow(const QString& title, const QString& summary,
                      const QString& buttonSystemImage, bool isProminent,
                      QWidget* parent = nullptr);

    QPushButton* button() const { return m_button; }
    void setButton(const QString& title, bool isDisabled);

Q_SIGNALS:
    void triggered();

private:
    QPushButton* m_button;
};
