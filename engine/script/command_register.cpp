// Fills the command table from the command catalogues. Empty until the catalogues exist.
#include "engine/script/script_state.h"

void AdvCommandRegisterAll() {}
