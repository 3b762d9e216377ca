// This program as ATK's toolkit, in place of the GTK one that ATK normally has: the root object the bridge
// publishes, the toolkit's name, and the global event listeners through which the bridge hears the ATK
// objects' signals (emission hooks on the signals the bridge names). Pairs with atk_toolkit.cpp.
#pragma once

typedef struct _AtkObject AtkObject;

namespace quorvel_ui {

// Main thread. Makes `root` what ATK's root lookup returns (null: none), installing the toolkit's functions
// the first time.
void set_atk_root(AtkObject* root);

} // namespace quorvel_ui
