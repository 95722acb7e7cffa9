// Empty until the glossary links are built.
#include "text/tips_call.h"

void AdvTipsCloseCall() {}
