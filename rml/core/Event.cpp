// Events and listeners' default attach and detach hooks. Pairs with Event.h and EventListener.h.
#include "rml/core/Event.h"

#include "rml/core/EventListener.h"

namespace Rml {

Event::Event(Element* target_element, String event_type,
             std::vector<std::pair<String, String>> event_parameters)
    : target(target_element), type(std::move(event_type)), parameters(std::move(event_parameters)) {}

String Event::GetParameter(const String& key, const String& default_value) const {
    for (const auto& [name, value] : parameters)
        if (name == key)
            return value;
    return default_value;
}

EventListener::~EventListener() = default;
void EventListener::OnAttach(Element*) {}
void EventListener::OnDetach(Element*) {}

} // namespace Rml
