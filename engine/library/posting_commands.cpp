// The outside posting service's commands: this engine does not post anywhere. Each says so and
// fails, so the interpreter's internal-error line follows, as the script's makers knew it.
#include "engine/engine_context.h"
#include "engine/library/file_commands.h"
#include "engine/script/interpreter.h"
#include <vel/vel.h>

namespace {

int NotSupported(const char* name) {
  VelDebugPrintf(0, 0, "%s : NOT SUPPORT", name);
  return 0;
}

void PopTwo(EngineContext* ctx) {
  AdvStackPop(ctx);
  AdvStackPop(ctx);
}

}  // namespace

int AdvCmdIsTweet(EngineContext* ctx) {
  AdvResultSet(ctx, 0);
  return NotSupported("is_tweet");
}

int AdvCmdTwitter(EngineContext* ctx) {
  PopTwo(ctx);
  return NotSupported("twitter");
}

int AdvCmdResultTweet(EngineContext* ctx) {
  AdvResultSet(ctx, -1);
  return NotSupported("result_tweet");
}

int AdvCmdGetTweetKey(EngineContext* ctx) {
  PopTwo(ctx);
  return NotSupported("get_tweet_key");
}

int AdvCmdSetTweetKey(EngineContext* ctx) {
  PopTwo(ctx);
  return NotSupported("set_tweet_key");
}

int AdvCmdTweetAuthorize(EngineContext* ctx) {
  (void)ctx;
  return NotSupported("tweet_authorize");
}
