#pragma once

#include "ui/kit/ScreenCard.h"

class SectionHeading;

// A card of the settings screen: a title and a summary over its content, 16 apart.
class SettingsSectionCard : public ScreenCard {
    Q_OBJECT

public:
    SettingsSectionCard(const QString& title, const QString& summary, QWidget* parent = nullptr);

    SectionHeading* heading() const { return m_heading; }
    void addContent(QWidget* widget);

private:
    SectionHeading* m_heading;
};
