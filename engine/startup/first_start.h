// The full-screen start flag and the first-start question.
#pragma once

// 1 with "-DISWND"; 0 when the save folder holds a file system.dat; otherwise the player's
// answer to the first-start question (full screen or window).
int AdvFullScreenStartFlag();
// Asks the first-start question. 1 for full screen.
int AdvFirstStartChoose();
