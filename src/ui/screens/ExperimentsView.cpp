/*
 * Builds one card for each experiment group that the model's surface policy shows, and keeps the
 * cards in step with the model. A switch goes from its card to AppModel::setExperiment, and each
 * experimentOverridesChanged redraws the switches and counts of every card. The refresh at the end
 * of the constructor gives the cards their first states.
 */
#include "ui/screens/ExperimentsView.h"

#include "model/AppModel.h"
#include "ui/screens/ExperimentGroupCard.h"

ExperimentsView::ExperimentsView(AppModel& model, QWidget* parent)
    : ScreenFrame(960, parent)
    , m_model(model) {
    setObjectName(QStringLiteral("experimentsView"));
    // The groups shown depend on the product's surface, which stays the same for the run.
    for (ExperimentGroup group : visibleExperimentGroups(model.surfacePolicy())) {
        auto* card = new ExperimentGroupCard(
            group, visibleExperimentDefinitions(group, model.surfacePolicy()));
        // A flipped switch only asks the model; the card shows the new state after the model emits
        // experimentOverridesChanged and refreshFromModel runs.
        connect(
            card, &ExperimentGroupCard::experimentToggled, this,
            [this](ExperimentFlag flag, bool enabled) { m_model.setExperiment(flag, enabled); });
        addWidget(card);
        m_cards.append(card);
    }
    connect(&m_model, &AppModel::experimentOverridesChanged, this,
            &ExperimentsView::refreshFromModel);
    refreshFromModel();
}

void ExperimentsView::refreshFromModel() {
    for (ExperimentGroupCard* card : std::as_const(m_cards)) {
        // Each card reads every flag from the model, and its count comes from
        // enabledExperimentCount for that card's group with the current overrides.
        card->setEnabledStates(
            [this](ExperimentFlag flag) { return m_model.isExperimentEnabled(flag); },
            enabledExperimentCount(card->group(), m_model.surfacePolicy(),
                                   m_model.experimentOverrides()));
    }
}
