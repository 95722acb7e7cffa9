// Group 0x03 image-operation and pixel-access commands. Main thread (or the script's work
// thread for a background block, under the render lock).
#pragma once

struct EngineContext;

// Slot commands (image_op_commands.cpp): record a slot and apply it.
int AdvCmdSpBoxblur(EngineContext* ctx);
int AdvCmdSpChannelCopy(EngineContext* ctx);
int AdvCmdSpDeleteNoAlpha(EngineContext* ctx);
int AdvCmdSpDeleteNoAlpha255(EngineContext* ctx);
int AdvCmdSpGaussianblur(EngineContext* ctx);
int AdvCmdSpAlphaCopy(EngineContext* ctx);

// Pixels, sprite queries and pixel memory (pixel_access.cpp).
int AdvCmdSpGetPixel(EngineContext* ctx);
int AdvCmdSpSetPixel(EngineContext* ctx);
int AdvCmdSpTextGetSize(EngineContext* ctx);
int AdvCmdSpGetShow(EngineContext* ctx);
int AdvCmdSpGetRect(EngineContext* ctx);
int AdvCmdSpSetInfoWord(EngineContext* ctx);
int AdvCmdSpPeekByte(EngineContext* ctx);
int AdvCmdSpPeekDword(EngineContext* ctx);
int AdvCmdSpPokeByte(EngineContext* ctx);
int AdvCmdSpPokeDword(EngineContext* ctx);
int AdvCmdSpCopyMem(EngineContext* ctx);
int AdvCmdSpLockPixels(EngineContext* ctx);
int AdvCmdSpUnlockPixels(EngineContext* ctx);
