// One event on its way through the document: its type, the element it was sent to, the element whose
// listeners are running now, the phase, and named parameters (mouse position, key, ...).
// Pairs with EventListener.h and Element::DispatchEvent.
#pragma once

#include "rml/core/Types.h"

#include <utility>
#include <vector>

namespace Rml {

class Element;

enum class EventPhase { None, Capture, Target, Bubble };

class Event {
public:
    Event(Element* target, String type, std::vector<std::pair<String, String>> parameters);

    const String& GetType() const { return type; }
    Element* GetTargetElement() const { return target; }
    Element* GetCurrentElement() const { return current; }
    EventPhase GetPhase() const { return phase; }

    // The parameter's value, or `default_value` when the event has none of that name.
    String GetParameter(const String& key, const String& default_value) const;
    const std::vector<std::pair<String, String>>& GetParameters() const { return parameters; }

    // Ends the propagation after the listeners of the current element (StopPropagation) or at once.
    void StopPropagation() { propagating = false; }
    void StopImmediatePropagation() { propagating = immediate_propagating = false; }
    bool IsPropagating() const { return propagating; }
    bool IsImmediatePropagating() const { return immediate_propagating; }

private:
    friend class Element;

    Element* target;
    Element* current = nullptr;
    EventPhase phase = EventPhase::None;
    String type;
    std::vector<std::pair<String, String>> parameters;
    bool propagating = true;
    bool immediate_propagating = true;
};

} // namespace Rml
