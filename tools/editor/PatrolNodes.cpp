/*
 * Puts the events of a controller's patrol nodes into words, one row per node. Each row takes its
 * events from the node itself or from shared settings, and the events are worded one by one and
 * joined with commas.
 */
#include "tools/editor/PatrolNodes.h"

#include <cstdio>

#include "game/guards/SplineMoveController.h"
#include "game/guards/SplineNodeSettings.h"

namespace editor {

namespace {

using Settings = game::SplineNodeSettings;

// %g drops trailing zeros, so 1.20 reads "1.2" and 2 reads "2".
std::string Number(float v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

std::string EventText(const Settings::SplineEvent& e) {
    // The casts below rely on Kind() matching the event's real class. A kind without a case falls
    // through to "?".
    switch (e.Kind()) {
        case Settings::EventKind::SplineEventWait:
            return "wait " + Number(static_cast<const Settings::SplineEventWait&>(e).waitTime) +
                   " s";
        case Settings::EventKind::SplineEventRotate: {
            const auto& r = static_cast<const Settings::SplineEventRotate&>(e);
            return "turn " + Number(r.angle) + "\u00b0 in " + Number(r.waitTime) + " s";
        }
        case Settings::EventKind::SplineEventRandomBreaker:
            // randomValue is a fraction: 0.25 reads "go on 25% of passes".
            return "go on " +
                   Number(static_cast<const Settings::SplineEventRandomBreaker&>(e).randomValue *
                          100) +
                   "% of passes";
        case Settings::EventKind::SplineEventInterationBreaker:
            return "go on 1 pass in " +
                   std::to_string(
                       static_cast<const Settings::SplineEventInterationBreaker&>(e).everyStep);
    }
    return "?";
}

std::string EventsText(const std::vector<Settings::EventSlot>& events) {
    std::string text;
    for (const Settings::EventSlot& slot : events) {
        // Empty slots are skipped before the comma is added; a list of nothing but empty slots
        // reads "nothing".
        if (!slot) continue;
        if (!text.empty()) text += ", ";
        text += EventText(*slot.get());
    }
    return text.empty() ? "nothing" : text;
}

}  // namespace

std::vector<PatrolNodeRow> PatrolNodeRows(const game::SplineMoveController& controller) {
    std::vector<PatrolNodeRow> rows;
    for (const auto& node : controller.splineEvents) {
        PatrolNodeRow row{node.nodeIndex, "none", "nothing"};
        // The node's own events win over the shared settings, as in the game.
        if (!node.events.empty()) {
            // A list holding only empty slots is still not empty, so it hides the shared settings
            // and the row reads "own", "nothing".
            row.source = "own";
            row.text = EventsText(node.events);
        } else if (node.nodeSettings) {
            // Settings without a path show "?", which sets them apart from a node with no settings
            // ("none").
            row.source = node.nodeSettings->Path().empty() ? "?" : node.nodeSettings->Path();
            row.text = EventsText(node.nodeSettings->events);
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace editor
