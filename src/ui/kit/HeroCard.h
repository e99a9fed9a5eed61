#pragma once

#include "ui/kit/ScreenCard.h"

class DataLabel;

// The top card of a secondary screen: the screen's name, one sentence saying what the screen
// is for and one explaining it. The sentences wrap and are never cut; the card is as wide as
// its text needs, up to the width it is given.
class HeroCard : public ScreenCard {
    Q_OBJECT

public:
    HeroCard(const QString& screenName, const QString& sentence, const QString& explanation,
             bool bordered, QWidget* parent = nullptr);

    QString screenName() const;
    QString sentence() const;
    QString explanation() const;

    QSize sizeHint() const override;

private:
    DataLabel* m_screenName;
    DataLabel* m_sentence;
    DataLabel* m_explanation;
};
