// The ATK objects that stand for the accessibility tree's nodes on the accessibility bus: one GObject type
// per kind of node, each implementing the ATK interfaces that kind answers (extents for all; the click action
// for buttons; text for labels, headings and the field, which is editable too; the value for the progress
// bar; the window signals for the frame). Pairs with atk_accessibles.cpp and accessible_node.h.
#pragma once

#include "ui/accessibility/accessible_node.h"

namespace quorvel_ui {

// Initialises the types' classes, and with them the signals of the ATK interfaces they implement, so that
// the bridge finds those signals by name before the first object of each kind exists.
void prepare_accessible_types();

// A new ATK object answering for `node`, of the type its role calls for, with the role and name set; the
// caller holds its one reference.
AtkObject* make_accessible(AccessibleNode& node);

// The node goes: the object answers as defunct from now on, for clients that still hold it.
void detach_accessible(AtkObject* accessible);

} // namespace quorvel_ui
