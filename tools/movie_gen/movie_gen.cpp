// Encodes through FFmpeg's own encoders and muxers; nothing here decodes.
#include "tools/movie_gen/movie_gen.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <memory>

namespace movie_gen {

namespace {

// Encodes pictures and optional stereo sound and muxes them into one movie file. Write opens the
// encoders and the muxer, then converts each picture to YUV 4:2:0 and sends it through Drain,
// followed by the sound up to the same moment, so both streams advance together. Drain is the path
// from either encoder to the muxer and reuses one packet. At the end the encoders are flushed
// before the trailer is written. Out owns the FFmpeg objects, so an early return releases them;
// the streams belong to the format context and need no freeing of their own.
struct Out {
  AVFormatContext* fmt = nullptr;
  AVCodecContext* venc = nullptr;
  AVCodecContext* aenc = nullptr;
  AVStream* vst = nullptr;
  AVStream* ast = nullptr;
  AVFrame* vframe = nullptr;
  AVFrame* aframe = nullptr;
  AVPacket* pkt = nullptr;
  SwsContext* sws = nullptr;
  ~Out() {
    sws_freeContext(sws);
    av_packet_free(&pkt);
    av_frame_free(&vframe);
    av_frame_free(&aframe);
    avcodec_free_context(&venc);
    avcodec_free_context(&aenc);
    if (fmt) {
      if (fmt->pb) avio_closep(&fmt->pb);
      avformat_free_context(fmt);
    }
  }
};

std::string Err(int e) {
  char b[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(e, b, sizeof b);
  return b;
}

// Sends one frame, or null to flush, then moves out the packets the encoder has ready. One frame
// may yield none or several.
bool Drain(Out& o, AVCodecContext* enc, AVStream* st, AVFrame* frame, std::string* error) {
  int r = avcodec_send_frame(enc, frame);
  if (r < 0) {
    *error = "encode: " + Err(r);
    return false;
  }
  for (;;) {
    r = avcodec_receive_packet(enc, o.pkt);
    // EAGAIN means the encoder wants another frame, EOF that a flush is complete; both are normal
    // ends.
    if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
    if (r < 0) {
      *error = "encode: " + Err(r);
      return false;
    }
    // The encoder counts in its own time base, the muxer in the stream's. With 25 fps and a stream
    // base of 1/90000, frame 3 becomes 10800.
    av_packet_rescale_ts(o.pkt, enc->time_base, st->time_base);
    o.pkt->stream_index = st->index;
    // The muxer takes over the packet's data and leaves the packet blank, so it can be used again
    // in the next round.
    r = av_interleaved_write_frame(o.fmt, o.pkt);
    if (r < 0) {
      *error = "mux: " + Err(r);
      return false;
    }
  }
}

}  // namespace

float Tone(double hz, double amp, int64_t i, int rate) {
  return static_cast<float>(amp * std::sin(2.0 * M_PI * hz * static_cast<double>(i) / rate));
}

bool Write(const Spec& spec, const std::string& path, std::string* error) {
  std::string scratch;
  // Lets the code below write error messages without testing for a null pointer.
  if (error == nullptr) error = &scratch;
  // The encoders' and muxers' advice (buffer sizes for DVD players...) is noise here; what
  // fails is returned.
  struct Quiet {
    int saved = av_log_get_level();
    Quiet() { av_log_set_level(AV_LOG_FATAL); }
    ~Quiet() { av_log_set_level(saved); }
  } quiet;
  const bool mpeg = spec.format == Format::kMpeg1 || spec.format == Format::kMpeg2;
  AVCodecID vid = spec.format == Format::kMpeg1   ? AV_CODEC_ID_MPEG1VIDEO
                  : spec.format == Format::kMpeg2 ? AV_CODEC_ID_MPEG2VIDEO
                  : spec.format == Format::kWmv2  ? AV_CODEC_ID_WMV2
                                                  : AV_CODEC_ID_WMV1;
  AVCodecID aid = mpeg ? AV_CODEC_ID_MP2 : AV_CODEC_ID_WMAV2;
  Out o;
  if (avformat_alloc_output_context2(&o.fmt, nullptr, mpeg ? (spec.format == Format::kMpeg1 ? "mpeg" : "vob") : "asf",
                                     path.c_str()) < 0 || o.fmt == nullptr) {
    *error = "no muxer";
    return false;
  }
  const AVCodec* vc = avcodec_find_encoder(vid);
  if (vc == nullptr) {
    *error = "no video encoder";
    return false;
  }
  o.vst = avformat_new_stream(o.fmt, nullptr);
  o.venc = avcodec_alloc_context3(vc);
  o.venc->width = spec.width;
  o.venc->height = spec.height;
  // One tick is one frame, so a frame's number serves as its timestamp.
  o.venc->time_base = AVRational{1, spec.fps};
  o.venc->framerate = AVRational{spec.fps, 1};
  o.venc->pix_fmt = AV_PIX_FMT_YUV420P;
  o.venc->gop_size = spec.gop;
  o.venc->max_b_frames = 0;
  o.venc->thread_count = 1;
  if (spec.bit_rate > 0) {
    o.venc->bit_rate = spec.bit_rate;
    o.venc->rc_max_rate = spec.bit_rate * 2;
    // The buffer holds one second at the target rate, capped because the field is an int. A rate
    // of 1000000 gives a peak of 2000000 and a buffer of 1000000 bits.
    o.venc->rc_buffer_size = static_cast<int>(std::min<int64_t>(spec.bit_rate, INT32_MAX / 2));
  } else {
    // Without a bit rate the quantiser is fixed at 2; global_quality is counted in lambda units,
    // hence the factor.
    o.venc->flags |= AV_CODEC_FLAG_QSCALE;
    o.venc->global_quality = FF_QP2LAMBDA * 2;
  }
  // Some containers keep codec headers in the file header instead of the stream. The flag has to
  // be set before the encoder is opened.
  if (o.fmt->oformat->flags & AVFMT_GLOBALHEADER) o.venc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  int r = avcodec_open2(o.venc, vc, nullptr);
  if (r < 0) {
    *error = "video encoder: " + Err(r);
    return false;
  }
  // Copied after opening, because opening may fill in extradata that the muxer needs.
  avcodec_parameters_from_context(o.vst->codecpar, o.venc);
  o.vst->time_base = o.venc->time_base;

  const bool audio = static_cast<bool>(spec.sound);
  if (audio) {
    const AVCodec* ac = avcodec_find_encoder(aid);
    if (ac == nullptr) {
      *error = "no audio encoder";
      return false;
    }
    o.ast = avformat_new_stream(o.fmt, nullptr);
    o.aenc = avcodec_alloc_context3(ac);
    o.aenc->sample_rate = spec.sample_rate;
    // Takes the encoder's first listed format; the sample loop below writes planar float or
    // interleaved 16-bit.
    o.aenc->sample_fmt = ac->sample_fmts ? ac->sample_fmts[0] : AV_SAMPLE_FMT_S16;
    av_channel_layout_default(&o.aenc->ch_layout, 2);
    o.aenc->bit_rate = 128000;
    o.aenc->time_base = AVRational{1, spec.sample_rate};
    if (o.fmt->oformat->flags & AVFMT_GLOBALHEADER) o.aenc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    r = avcodec_open2(o.aenc, ac, nullptr);
    if (r < 0) {
      *error = "audio encoder: " + Err(r);
      return false;
    }
    avcodec_parameters_from_context(o.ast->codecpar, o.aenc);
    o.ast->time_base = o.aenc->time_base;
  }
  if (!(o.fmt->oformat->flags & AVFMT_NOFILE)) {
    r = avio_open(&o.fmt->pb, path.c_str(), AVIO_FLAG_WRITE);
    if (r < 0) {
      *error = "open " + path + ": " + Err(r);
      return false;
    }
  }
  // The muxer may change the streams' time bases here, which is why Drain reads them afresh for
  // each packet.
  r = avformat_write_header(o.fmt, nullptr);
  if (r < 0) {
    *error = "header: " + Err(r);
    return false;
  }
  o.pkt = av_packet_alloc();
  o.vframe = av_frame_alloc();
  o.vframe->format = AV_PIX_FMT_YUV420P;
  o.vframe->width = spec.width;
  o.vframe->height = spec.height;
  av_frame_get_buffer(o.vframe, 0);
  o.sws = sws_getContext(spec.width, spec.height, AV_PIX_FMT_BGRA, spec.width, spec.height, AV_PIX_FMT_YUV420P,
                         SWS_BILINEAR, nullptr, nullptr, nullptr);
  std::vector<uint32_t> bgra(static_cast<size_t>(spec.width) * spec.height);

  const double video_seconds = static_cast<double>(spec.frames) / spec.fps;
  // Ten frames at 25 fps last 0.4 s, which is 17640 samples at 44100 Hz. An audio_seconds of 0 or
  // more replaces the video's length.
  const int64_t audio_total =
      audio ? static_cast<int64_t>((spec.audio_seconds >= 0 ? spec.audio_seconds : video_seconds) * spec.sample_rate) : 0;
  int64_t audio_done = 0;
  std::vector<float> lr;
  // Encodes whole audio frames until the position reaches until, possibly running past it by part
  // of a frame. With flush only the total stops it.
  auto audio_up_to = [&](int64_t until, bool flush) -> bool {
    // A frame_size of 0 means the encoder sets no fixed size.
    const int fs = o.aenc->frame_size > 0 ? o.aenc->frame_size : 1024;
    while (audio_done < audio_total && (audio_done < until || flush)) {
      // Only n samples are asked of the callback, though the buffer holds fs. For 17640 samples in
      // frames of 1152, the 16th frame has 360 real samples and 792 silent ones.
      int n = static_cast<int>(std::min<int64_t>(fs, audio_total - audio_done));
      lr.assign(static_cast<size_t>(fs) * 2, 0.0f);
      spec.sound(audio_done, n, lr.data());
      // The encoder may still hold a reference to the previous frame, so a new one is made rather
      // than overwriting its samples.
      av_frame_free(&o.aframe);
      o.aframe = av_frame_alloc();
      o.aframe->format = o.aenc->sample_fmt;
      o.aframe->nb_samples = fs;  // the last frame is padded with silence
      av_channel_layout_copy(&o.aframe->ch_layout, &o.aenc->ch_layout);
      o.aframe->sample_rate = spec.sample_rate;
      av_frame_get_buffer(o.aframe, 0);
      for (int i = 0; i < fs; ++i) {
        // Clamping keeps the 16-bit conversion within -32767..32767.
        float l = std::clamp(lr[2 * i], -1.0f, 1.0f), rr = std::clamp(lr[2 * i + 1], -1.0f, 1.0f);
        if (o.aenc->sample_fmt == AV_SAMPLE_FMT_FLTP) {
          reinterpret_cast<float*>(o.aframe->data[0])[i] = l;
          reinterpret_cast<float*>(o.aframe->data[1])[i] = rr;
        } else {
          auto* s = reinterpret_cast<int16_t*>(o.aframe->data[0]);
          s[2 * i] = static_cast<int16_t>(std::lround(l * 32767));
          s[2 * i + 1] = static_cast<int16_t>(std::lround(rr * 32767));
        }
      }
      o.aframe->pts = audio_done;
      audio_done += fs;
      if (!Drain(o, o.aenc, o.ast, o.aframe, error)) return false;
    }
    return true;
  };

  for (int n = 0; n < spec.frames; ++n) {
    if (spec.draw) {
      // The buffer is not cleared between frames, so pixels the callback leaves alone keep their
      // earlier contents.
      spec.draw(n, bgra.data(), spec.width, spec.height);
    } else {
      // The colours repeat in turn: with three of them, frame 3 shows the first again. An empty
      // list gives black.
      uint32_t c = spec.colors.empty() ? 0 : spec.colors[static_cast<size_t>(n) % spec.colors.size()];
      std::fill(bgra.begin(), bgra.end(), c | 0xFF000000u);
    }
    // Copies the picture buffer if the encoder still refers to it, so a frame already sent is not
    // changed.
    av_frame_make_writable(o.vframe);
    const uint8_t* src[1] = {reinterpret_cast<const uint8_t*>(bgra.data())};
    int stride[1] = {spec.width * 4};
    sws_scale(o.sws, src, stride, 0, spec.height, o.vframe->data, o.vframe->linesize);
    // With jump_at 5 and jump_frames 100, frame 4 has timestamp 4 and frame 5 has 105.
    o.vframe->pts = n + (spec.jump_at >= 0 && n >= spec.jump_at ? spec.jump_frames : 0);
    if (!Drain(o, o.venc, o.vst, o.vframe, error)) return false;
    // Sound runs to the end of this frame: after frame 0 at 25 fps and 44100 Hz, that is sample
    // 1764.
    if (audio && !audio_up_to(static_cast<int64_t>((n + 1.0) / spec.fps * spec.sample_rate), false)) return false;
  }
  // The null frame makes the encoder give up what it still holds; without it the last pictures
  // could be lost.
  if (!Drain(o, o.venc, o.vst, nullptr, error)) return false;
  if (audio) {
    if (!audio_up_to(audio_total, true)) return false;
    if (!Drain(o, o.aenc, o.ast, nullptr, error)) return false;
  }
  r = av_write_trailer(o.fmt);
  if (r < 0) {
    *error = "trailer: " + Err(r);
    return false;
  }
  return true;
}

}  // namespace movie_gen
