// What receives events: ProcessEvent for each event that reaches an element the listener is attached to;
// OnAttach and OnDetach when it is added to or removed from an element (or the element goes away).
// Pairs with Event.h and Element::AddEventListener.
#pragma once

namespace Rml {

class Element;
class Event;

class EventListener {
public:
    virtual ~EventListener();
    virtual void ProcessEvent(Event& event) = 0;
    virtual void OnAttach(Element* element);
    virtual void OnDetach(Element* element);
};

} // namespace Rml
