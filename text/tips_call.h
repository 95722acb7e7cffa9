// The glossary's close call.
#pragma once

// Runs the glossary close label when one is armed.
void AdvTipsCloseCall();
