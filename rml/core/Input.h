// Key identifiers and modifier flags that platform input backends pass to the context.
#pragma once

namespace Rml::Input {

enum KeyIdentifier : int {
    KI_UNKNOWN = 0,
    KI_SPACE,
    KI_RETURN,
    KI_TAB,
    KI_BACK,
    KI_DELETE,
    KI_LEFT,
    KI_RIGHT,
    KI_UP,
    KI_DOWN,
    KI_HOME,
    KI_END,
    KI_ESCAPE,
    KI_NUMPADENTER,
    KI_INSERT,
    KI_V, // with Ctrl, as Shift with Insert, pastes into a text field
};

enum KeyModifier : int {
    KM_CTRL = 1 << 0,
    KM_SHIFT = 1 << 1,
    KM_ALT = 1 << 2,
};

} // namespace Rml::Input
