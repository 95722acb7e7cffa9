// Layer pictures saved to and loaded from image files.
#pragma once

struct EngineContext;

int AdvCmdSaveJpeg(EngineContext* ctx);
int AdvCmdSavePng(EngineContext* ctx);
int AdvCmdLoadImageFile(EngineContext* ctx);
