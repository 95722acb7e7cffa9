// The standard workload (bench/workload_game.h) played by the real program, headless, and
// measured: (a) start to the first line shown, (b) skip through all lines, (c) CPU while a
// line waits for a click, (d) save with thumbnail, (e) load to the scene composed, (f) peak
// RSS. Each figure is the median of several runs; printed with its target.
// With DISPLAY set, (c) is measured in a window too, on both presentation paths.
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <time.h>
#include <vector>

#include "bench/save_scene.h"
#include "bench/workload_game.h"
#include "engine/startup/startup_globals.h"
#include "platform/file_io.h"
#include "save/save_commands.h"
#include "save/save_file.h"
#include "save/save_point.h"

namespace {

namespace fs = std::filesystem;
// Milliseconds on the monotonic clock (<chrono> does not build with the engine's CP932 literals).
double NowMs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}
void SleepS(double s) { usleep(static_cast<useconds_t>(s * 1e6)); }

struct RunResult {
  double wall_ms = 0;
  double shown_ms = -1;  // to the trace of the first frame shown after the first text line (watch_shown)
  double cpu_ms = 0;  // user + system, all threads
  double peak_mb = 0;
  int status = -1;
};

std::string g_root;

// Runs the game's program with the environment given (headless unless `window`); waits for its
// end, or for `watch_s` seconds after `settle_s` when watch_s > 0 (then it is stopped).
// With watch_shown, the program's traces come through a pipe and shown_ms is taken when the
// first frame is presented with a text line already drawn.
RunResult RunGame(const std::string& game, const std::vector<std::string>& env, bool window, bool one_core,
                  double settle_s = 0, double watch_s = 0, bool watch_shown = false) {
  RunResult r;
  int pipe_fd[2] = {-1, -1};
  if (watch_shown && pipe(pipe_fd) != 0) watch_shown = false;
  double t0 = NowMs();
  pid_t pid = fork();
  if (pid == 0) {
    if (one_core) {
      cpu_set_t set;
      CPU_ZERO(&set);
      CPU_SET(0, &set);
      sched_setaffinity(0, sizeof set, &set);
    }
    if (chdir(game.c_str()) != 0) _exit(127);
    setenv("HOME", (g_root + "/home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (g_root + "/cfg").c_str(), 1);
    setenv("XDG_DATA_HOME", (g_root + "/share").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (g_root + "/run").c_str(), 1);
    if (!window) setenv("VEL_HEADLESS", "1", 1);
    for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
    if (watch_shown) {
      setenv("VEL_LOG", "10", 1);
      dup2(pipe_fd[1], 2);
      close(pipe_fd[0]);
      close(pipe_fd[1]);
    } else {
      FILE* err = std::freopen((g_root + "/err.txt").c_str(), "w", stderr);
      (void)err;
    }
    execl("./sorvane", "./sorvane", static_cast<char*>(nullptr));
    _exit(127);
  }
  if (watch_shown) {
    close(pipe_fd[1]);
    std::string pending;
    bool text_seen = false;
    char buf[4096];
    for (;;) {
      ssize_t n = read(pipe_fd[0], buf, sizeof buf);
      if (n <= 0) break;
      double now = NowMs();
      pending.append(buf, static_cast<size_t>(n));
      for (size_t nl; (nl = pending.find('\n')) != std::string::npos; pending.erase(0, nl + 1)) {
        const std::string line = pending.substr(0, nl);
        if (line.find("] text ") != std::string::npos) text_seen = true;
        if (text_seen && r.shown_ms < 0 && line.find("vel: first frame shown") != std::string::npos)
          r.shown_ms = now - t0;
      }
    }
    close(pipe_fd[0]);
  }
  if (watch_s > 0) {
    SleepS(settle_s);
    auto ticks = [&] {
      std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
      std::string s((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      size_t at = s.rfind(')');
      std::vector<std::string> f;
      std::string cur;
      for (size_t i = at + 2; i < s.size(); ++i) {
        if (s[i] == ' ') {
          f.push_back(cur);
          cur.clear();
        } else {
          cur += s[i];
        }
      }
      return f.size() > 13 ? std::stod(f[11]) + std::stod(f[12]) : 0.0;  // utime, stime
    };
    double a = ticks();
    double w0 = NowMs();
    SleepS(watch_s);
    double b = ticks();
    double secs = (NowMs() - w0) / 1000.0;
    r.cpu_ms = (b - a) * 1000.0 / sysconf(_SC_CLK_TCK) / secs;  // ms of CPU per s
    kill(pid, SIGKILL);  // a polite end would ask the player first
  }
  int status = 0;
  struct rusage ru {};
  wait4(pid, &status, 0, &ru);
  r.wall_ms = NowMs() - t0;
  if (watch_s <= 0)
    r.cpu_ms = (ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) * 1000.0 + (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1000.0;
  r.peak_mb = ru.ru_maxrss / 1024.0;
  r.status = status;
  return r;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

void Print(const char* what, double value, const char* unit, const char* target, bool ok) {
  std::printf("%-58s %10.2f %-8s target %-10s %s\n", what, value, unit, target, ok ? "ok" : "MISSED");
}

// (d) and (e) in this process: the workload's scene (background, character) held at a save point.
struct SaveLoad {
  double save_ms = 0, fsync_ms = 0, load_ms = 0;
};

int NoSync(int) { return 0; }

SaveLoad MeasureSaveLoad() {
  SaveLoad out;
  SaveScene sc;
  EngineContext* ctx = sc.ctx();
  std::string folder = g_root + "/saves";
  fs::create_directories(folder);
  AdvStrCopy(SaveFolderPath, kAdvPathMax, folder.c_str());
  std::vector<uint32_t> bg, px;
  workload::Images(workload::kSeed, &bg, &px);
  VelHandle chara = VelSpriteCreate(ctx->hRenderTarget, 400, 600, 20);
  if (uint32_t* to = VelSpriteLock(chara, nullptr, nullptr)) std::copy(px.begin(), px.end(), to);
  VelSpriteUnlock(chara);
  VelSpriteSetPos(chara, 440, 60, 0);
  VelSpriteViewCtrl(chara, 1);
  VelHeadlessStep(16);
  AdvSavePointTake(ctx, 24);
  const std::string path = AdvSaveSlotPath(3, false);
  std::vector<double> save, flushed, load;
  platform::FileIoSeam seam = platform::FileIoSystemSeam();
  seam.sync = NoSync;
  for (int i = 0; i < 15; ++i) {
    platform::FileIoSeamSet(&seam);
    double t0 = NowMs();
    AdvSaveFileWrite(ctx, path.c_str());
    save.push_back(NowMs() - t0);
    platform::FileIoSeamSet(nullptr);
    t0 = NowMs();
    AdvSaveFileWrite(ctx, path.c_str());
    flushed.push_back(NowMs() - t0);
  }
  for (int i = 0; i < 15; ++i) {
    VelHeadlessStep(16);
    double t0 = NowMs();
    AdvSaveLoad(ctx, 3);
    VelHeadlessStep(16);  // the restored scene composed
    load.push_back(NowMs() - t0);
  }
  out.save_ms = Median(save);
  out.fsync_ms = Median(flushed) - out.save_ms;
  out.load_ms = Median(load);
  VelSpriteRelease(ctx->hRenderTarget, chara);
  return out;
}

}  // namespace

int main() {
  char tmpl[] = "/tmp/sorvane_workload_XXXXXX";
  if (::mkdtemp(tmpl) == nullptr) return 1;
  g_root = tmpl;
  for (const char* d : {"/home", "/cfg", "/share", "/run"}) fs::create_directories(g_root + d);
  const std::string build = SORVANE_BUILD_DIR;
  std::string error;
  const std::string start_game = g_root + "/start", skip_game = g_root + "/skip", reveal_game = g_root + "/reveal";
  size_t png = workload::WriteGame(build, start_game, workload::Opening::kStart, &error);
  if (png == 0 || !workload::WriteGame(build, skip_game, workload::Opening::kSkip, &error) ||
      !workload::WriteGame(build, reveal_game, workload::Opening::kReveal, &error)) {
    std::fprintf(stderr, "workload: %s\n", error.c_str());
    return 1;
  }
  std::printf("workload: 1280x720, background PNG %.2f MB, %d lines, seed %u\n", png / 1048576.0, workload::kLines,
              workload::kSeed);
  // First starts answer the window question and write the system file; they are not counted.
  for (const std::string& g : {start_game, skip_game, reveal_game}) RunGame(g, {"VEL_FRAMES=2"}, false, false);

  // (a) The first line is shown at once: frame 1 shows it, the program ends after frame 2.
  // Measured to the trace of that frame; the whole run (with the teardown) is printed beside.
  std::vector<double> start, shown, skip, idle, peak;
  for (int i = 0; i < 7; ++i) {
    RunResult r = RunGame(start_game, {"VEL_FRAMES=2"}, false, true, 0, 0, true);
    start.push_back(r.wall_ms);
    shown.push_back(r.shown_ms);
    peak.push_back(r.peak_mb);
  }
  const bool shown_ok = *std::min_element(shown.begin(), shown.end()) >= 0;
  // (b) Skip mode through every line; the script ends after the last. The start-up (a run to
  // frame 2) is taken off.
  std::vector<double> startcpu;
  std::vector<double> startwall;  // as the skip runs: no traces
  for (int i = 0; i < 3; ++i) {
    RunResult r = RunGame(start_game, {"VEL_FRAMES=2"}, false, true);
    startcpu.push_back(r.cpu_ms);
    startwall.push_back(r.wall_ms);
  }
  for (int i = 0; i < 3; ++i) {
    RunResult r = RunGame(skip_game, {}, false, true);
    skip.push_back(r.wall_ms);
    peak.push_back(r.peak_mb);
  }
  // (c) Headless: the frames of waiting after the reveal, as CPU per second of game time.
  // Idle frames cost microseconds: 100 s of them (6,000 frames) rise above the noise of a start.
  for (int i = 0; i < 3; ++i) {
    RunResult a = RunGame(reveal_game, {"VEL_FRAMES=200"}, false, true);
    RunResult b = RunGame(reveal_game, {"VEL_FRAMES=6200"}, false, true);
    idle.push_back((b.cpu_ms - a.cpu_ms) / 100000.0 * 100.0);
    peak.push_back(b.peak_mb);
  }
  SaveLoad sl = MeasureSaveLoad();
  double lines_s = workload::kLines / ((Median(skip) - Median(startwall)) / 1000.0);
  std::printf("\n");
  if (shown_ok)
    Print("(a) start to the first line shown, headless", Median(shown), "ms", "<= 20", Median(shown) <= 20);
  else
    std::printf("(a) start to the first line shown, headless: no frame shown after a line          MISSED\n");
  std::printf("    whole run to frame 2, teardown included                    %10.2f ms\n", Median(start));
  Print("(b) skip, every line laid out, drawn and composed", lines_s, "lines/s", ">= 2000", lines_s >= 2000);
  Print("(c) idle on a click wait, headless", Median(idle), "% core", "<= 0.3", Median(idle) <= 0.3);
  Print("(d) save one slot with its thumbnail (fsync apart)", sl.save_ms, "ms", "<= 2", sl.save_ms <= 2);
  std::printf("    fsync of that save                                         %10.2f ms\n", sl.fsync_ms);
  Print("(e) load a slot until the scene is composed", sl.load_ms, "ms", "<= 10", sl.load_ms <= 10);
  double pk = *std::max_element(peak.begin(), peak.end());
  Print("(f) peak RSS (headless runs)", pk, "MB", "<= 48", pk <= 48);
  if (std::getenv("DISPLAY") != nullptr) {
    for (const char* path : {"VEL_PRESENT=surface", "VEL_PRESENT=texture"}) {
      RunResult r = RunGame(reveal_game, {path}, true, false, 4, 10);
      const std::string what = std::string("(c) idle on a click wait in a window, ") + (path + 12);
      Print(what.c_str(), r.cpu_ms / 10.0, "% core", "<= 0.3", r.cpu_ms / 10.0 <= 0.3);
      std::printf("    peak RSS of that run                                       %10.2f MB\n", r.peak_mb);
    }
  }
  std::error_code ec;
  if (std::getenv("WORKLOAD_KEEP") == nullptr) fs::remove_all(g_root, ec);
  else std::printf("kept %s\n", g_root.c_str());
  return 0;
}
