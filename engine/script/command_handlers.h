// Declarations of every command handler the catalogue rows name. Each command group's owner
// adds its handler header here when its commands are built.
#pragma once

#include "engine/script/command_catalog.h"
#include "engine/strings/string_commands.h"
#include "engine/frame/wait_commands.h"
#include "graphics/action_commands.h"
#include "engine/script/flow_commands.h"
#include "text/text_commands.h"
#include "text/message_window_commands.h"
#include "text/text_line.h"
#include "engine/system/system_data.h"
#include "graphics/run_commands.h"
#include "graphics/sprite_commands.h"
#include "graphics/movie_commands.h"
#include "save/save_commands.h"
#include "audio/bgm_commands.h"
#include "audio/se_commands.h"
#include "audio/voice_commands.h"
#include "text/button_commands.h"
#include "text/select_commands.h"
#include "text/skip_commands.h"
