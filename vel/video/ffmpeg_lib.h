// FFmpeg, opened on the first movie rather than at start: its libraries pull in about 150
// shared objects, most of a start's time and memory, for games that may never show a movie.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/mem.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <string>

namespace vel::video {

// Every FFmpeg function the decoder calls, with the library it lives in.
#define VEL_FFMPEG_FUNCTIONS(X)                                                                  \
  X(avutil, av_channel_layout_default)                                                           \
  X(avutil, av_dict_free)                                                                        \
  X(avutil, av_dict_set)                                                                         \
  X(avutil, av_frame_alloc)                                                                      \
  X(avutil, av_frame_free)                                                                       \
  X(avutil, av_frame_ref)                                                                        \
  X(avutil, av_frame_unref)                                                                      \
  X(avutil, av_free)                                                                             \
  X(avutil, av_freep)                                                                            \
  X(avutil, av_log_set_callback)                                                                 \
  X(avutil, av_malloc)                                                                           \
  X(avutil, av_max_alloc)                                                                        \
  X(avutil, av_rescale_q)                                                                        \
  X(avutil, av_strerror)                                                                         \
  X(swresample, swr_alloc_set_opts2)                                                             \
  X(swresample, swr_convert)                                                                     \
  X(swresample, swr_free)                                                                        \
  X(swresample, swr_get_out_samples)                                                             \
  X(swresample, swr_init)                                                                        \
  X(swscale, sws_freeContext)                                                                    \
  X(swscale, sws_getCoefficients)                                                                \
  X(swscale, sws_getContext)                                                                     \
  X(swscale, sws_scale)                                                                          \
  X(swscale, sws_setColorspaceDetails)                                                           \
  X(avcodec, av_packet_alloc)                                                                    \
  X(avcodec, av_packet_clone)                                                                    \
  X(avcodec, av_packet_free)                                                                     \
  X(avcodec, av_packet_unref)                                                                    \
  X(avcodec, avcodec_alloc_context3)                                                             \
  X(avcodec, avcodec_flush_buffers)                                                              \
  X(avcodec, avcodec_free_context)                                                               \
  X(avcodec, avcodec_open2)                                                                      \
  X(avcodec, avcodec_parameters_to_context)                                                      \
  X(avcodec, avcodec_receive_frame)                                                              \
  X(avcodec, avcodec_send_packet)                                                                \
  X(avformat, av_find_best_stream)                                                               \
  X(avformat, av_read_frame)                                                                     \
  X(avformat, av_seek_frame)                                                                     \
  X(avformat, avformat_alloc_context)                                                            \
  X(avformat, avformat_close_input)                                                              \
  X(avformat, avformat_find_stream_info)                                                         \
  X(avformat, avformat_open_input)                                                               \
  X(avformat, avformat_seek_file)                                                                \
  X(avformat, avio_alloc_context)                                                                \
  X(avformat, avio_context_free)

// Holds one typed pointer for each FFmpeg function in the list above, so callers reach FFmpeg
// through a table instead of symbols bound at link time. The list is the single source: it is
// expanded here into the fields and in LoadAll into the dlsym lookups, so a name added to it gets
// both. A caller must first see FfmpegLoad return true and then calls through the table, as in
// Ff().av_frame_alloc(). Until a load has succeeded every pointer in the shared table is null.
struct FfmpegApi {
// The pointer type comes from FFmpeg's own declaration, so the fields follow the headers this is
// built with. The operand of decltype is not evaluated and so needs no symbol from the linker.
// X(avutil, av_free), for instance, becomes a void (*)(void*) named av_free that starts as null.
// The leading :: names the global function, which is needed because the field bears the same name.
// The lib argument goes unused here; only the loader reads it.
#define VEL_FFMPEG_FIELD(lib, name) decltype(&::name) name = nullptr;
  // Each entry must be a real exported function, since a macro or an inline function has no symbol
  // for dlsym to find. Its library tag must be one of the names in LoadAll's table, because the
  // tag picks the handle that is searched. One name that cannot be found makes the whole load
  // fail, so adding an entry makes that function a requirement for any use of FFmpeg here, even if
  // it is seldom called.
  VEL_FFMPEG_FUNCTIONS(VEL_FFMPEG_FIELD)
#undef VEL_FFMPEG_FIELD
};

// Opens the libraries once (any thread); false, with *why, when they cannot be had.
bool FfmpegLoad(std::string* why);
// True once a load has succeeded (never loads).
bool FfmpegLoaded();
// The functions; only after FfmpegLoad returned true.
const FfmpegApi& Ff();

}  // namespace vel::video
