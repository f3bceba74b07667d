/*
 * Puts up a panel describing the save troubles the player has not yet been told about. The
 * preference store reports troubles as bits, and told() keeps the bits already shown for as long
 * as the process runs, so a later call shows only new ones. The panel is built from scratch each
 * time, replacing one still on screen.
 */
#include "game/flow/SaveProblemNotice.h"

#include "engine/scene/Engine.h"
#include "engine/store/PreferenceStore.h"
#include "engine/ui/UiCanvas.h"
#include "engine/ui/UiImage.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiText.h"
#include "game/persistence/SaveProblems.h"

using tovrel::PreferenceStore;

unsigned& SaveProblemNotice::told() {
    static unsigned causes = 0;
    return causes;
}

bool SaveProblemNotice::showIfDue(tovrel::Engine& engine) {
    // With troubles 0b011 and told 0b001, only 0b010 is due.
    const unsigned due = PreferenceStore::global().troubles() & ~told();
    if (due == 0) return false;
    told() |= due;
    const std::string text = SaveProblems::textFor(due);
    // Over everything on the screen, at its top edge, sized to its lines, taking no presses.
    if (tovrel::Object* old = engine.findRoot(OBJECT_NAME)) engine.destroy(*old);
    tovrel::Object& root = engine.createObject(OBJECT_NAME);
    root.addComponent<tovrel::UiCanvas>().sortOrder = 900;
    tovrel::Object& panel = engine.createObject("Panel", &root);
    auto& rect = panel.addComponent<tovrel::UiRect>();
    auto& back = panel.addComponent<tovrel::UiImage>();
    tovrel::Object& line = engine.createObject("Text", &panel);
    auto& lineRect = line.addComponent<tovrel::UiRect>();
    auto& label = line.addComponent<tovrel::UiText>();
    label.text = text;
    label.fontSize = 26;
    label.bold = true;
    label.wrap = false;
    label.color = tovrel::Color(1, 0.95f, 0.9f, 1);
    label.raycastTarget = false;
    lineRect.anchorMin = {0, 0};
    lineRect.anchorMax = {1, 1};
    lineRect.sizeDelta = {0, 0};
    // Measured only after text, size, weight and wrapping are set, since the panel's size is
    // derived from it.
    const tovrel::Vec2 size = label.preferredSize();
    // Anchor and pivot both sit at the middle of the top edge, so the panel hangs 14 units below
    // it and grows downwards and evenly to both sides.
    rect.anchorMin = rect.anchorMax = {0.5f, 1};
    rect.pivot = {0.5f, 1};
    rect.anchoredPosition = {0, -14};
    rect.sizeDelta = {size.x + 48, size.y + 18};
    back.shape = "rounded";
    back.cornerRadius = 12;
    back.color = tovrel::Color(0.45f, 0.06f, 0.08f, 0.92f);
    back.raycastTarget = false;
    return true;
}
