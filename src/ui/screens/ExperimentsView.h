#pragma once

#include "ui/kit/ScreenFrame.h"

class AppModel;
class ExperimentGroupCard;

// The experiments screen: a card per group of experiment switches. A switch takes effect at
// once, and every view that an experiment gates follows it.
class ExperimentsView : public ScreenFrame {
    Q_OBJECT

public:
    explicit ExperimentsView(AppModel& model, QWidget* parent = nullptr);

    QList<ExperimentGroupCard*> cards() const { return m_cards; }

private:
    void refreshFromModel();

    AppModel& m_model;
    QList<ExperimentGroupCard*> m_cards;
};
