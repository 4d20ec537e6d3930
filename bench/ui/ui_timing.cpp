// Times the real program under Wine, side by side with a baseline in the same run:
//  - cold start: from CreateProcess to the first complete paint of the main window, against the
//    fair baseline (the same 23 standard controls created in place, with no logic) and, as a
//    second figure, the smallest Win32 program that opens one empty window; the programs take
//    turns in every round and the ratios of the medians are what counts, since the machine is
//    shared;
//  - click to result: from the release of the mouse button over "计算" to the new text in
//    编辑框4.
// Usage (under Wine, on a display): ui_timing.exe [start-up rounds] [clicks] [other.exe ...]
// Further programs (e.g. an earlier build of quorvane.exe) are timed in the same rounds.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/e2e/driver.h"

namespace {

using namespace quorvane::e2e;
using Clock = std::chrono::steady_clock;

std::wstring Widen(const char* utf8) {
  std::wstring wide(std::char_traits<char>::length(utf8) + 1, L'\0');
  const int length =
      MultiByteToWideChar(CP_UTF8, 0, utf8, -1, wide.data(), static_cast<int>(wide.size()));
  wide.resize(length > 0 ? static_cast<std::size_t>(length - 1) : 0);
  return wide;
}

// Like WaitFor, but checks without pausing, so the time of the change is not rounded up to
// the polling interval.
template <class Predicate>
bool SpinUntil(Predicate done, Millis timeout) {
  const auto deadline = Clock::now() + timeout;
  while (!done()) {
    if (Clock::now() >= deadline) {
      return false;
    }
    std::this_thread::yield();
  }
  return true;
}

struct TopLevelSearch {
  DWORD processId;
  HWND found;
};

BOOL CALLBACK FindVisibleTopLevel(HWND window, LPARAM param) {
  auto& search = *reinterpret_cast<TopLevelSearch*>(param);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner == search.processId && IsWindowVisible(window) && GetParent(window) == nullptr) {
    search.found = window;
    return FALSE;
  }
  return TRUE;
}

// Milliseconds from CreateProcess to the first complete paint of the program's window, or a
// negative value when it did not come.
double TimeStart(const std::wstring& exe) {
  const auto start = Clock::now();
  Program program(exe);
  if (!program.Started()) {
    return -1;
  }
  HWND window = nullptr;
  const bool painted = SpinUntil(
      [&] {
        if (window == nullptr) {
          TopLevelSearch search{program.ProcessId(), nullptr};
          EnumWindows(FindVisibleTopLevel, reinterpret_cast<LPARAM>(&search));
          window = search.found;
        }
        return window != nullptr && IsPainted(window);
      },
      20s);
  const auto end = Clock::now();
  if (window != nullptr) {
    PostMessageW(window, WM_CLOSE, 0, 0);
  }
  if (!painted || !program.WaitForExit()) {
    return -1;
  }
  return std::chrono::duration<double, std::milli>(end - start).count();
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

struct Timed {
  std::wstring name;
  std::wstring exe;
  std::vector<double> times;
};

void ReportStart(int rounds, const std::vector<std::wstring>& others) {
  std::vector<Timed> programs = {
      {L"baseline (23 controls)", Widen(QUORVANE_BASELINE_EXE), {}},
      {L"empty window", Widen(QUORVANE_EMPTY_WINDOW_EXE), {}},
      {L"quorvane", Widen(QUORVANE_EXE), {}},
  };
  for (const std::wstring& other : others) {
    programs.push_back({other, other, {}});
  }
  // One untimed start of each warms the file cache and Wine's server.
  for (const Timed& program : programs) {
    TimeStart(program.exe);
  }
  for (int round = 0; round < rounds; ++round) {
    // The order turns every round, so that no program always runs right after another.
    for (std::size_t i = 0; i < programs.size(); ++i) {
      Timed& program = programs[(i + static_cast<std::size_t>(round)) % programs.size()];
      const double time = TimeStart(program.exe);
      if (time < 0) {
        std::printf("start-up: %ls did not show its window\n", program.name.c_str());
        return;
      }
      program.times.push_back(time);
    }
  }
  const double baseline = Median(programs[0].times);
  const double empty = Median(programs[1].times);
  // Each program against the baseline of the same round: a load that comes and goes on the
  // machine weighs on both alike.
  const auto medianRoundRatio = [&](const Timed& program) {
    std::vector<double> ratios;
    for (std::size_t round = 0; round < program.times.size(); ++round) {
      ratios.push_back(program.times[round] / programs[0].times[round]);
    }
    return Median(ratios);
  };
  std::printf(
      "start to first paint, %d rounds: median (fastest) time; ratio of the medians to the "
      "baseline and to the empty window; median of the ratios to the baseline of the same round\n",
      rounds);
  for (const Timed& program : programs) {
    const double median = Median(program.times);
    std::printf("  %-36ls %7.1f ms (%6.1f)  %.2f x baseline  %.2f x empty window  %.2f in rounds\n",
                program.name.c_str(), median,
                *std::min_element(program.times.begin(), program.times.end()), median / baseline,
                median / empty, medianRoundRatio(program));
  }
}

void ReportClicks(int clicks) {
  Program program(Widen(QUORVANE_EXE));
  if (!program.Started() || program.WaitForMainWindow() == nullptr) {
    std::printf("click to result: the program did not start\n");
    return;
  }
  for (const auto radio : {quorvane::Control::单选框5, quorvane::Control::单选框7,
                           quorvane::Control::单选框1, quorvane::Control::单选框3}) {
    Click(Centre(ScreenRect(program.Child(radio))));
  }
  SendMessageW(program.Child(quorvane::Control::编辑框1), WM_SETTEXT, 0,
               reinterpret_cast<LPARAM>(L"10"));
  SendMessageW(program.Child(quorvane::Control::编辑框2), WM_SETTEXT, 0,
               reinterpret_cast<LPARAM>(L"100"));
  HWND output = program.Child(quorvane::Control::编辑框4);
  MoveMouse(Centre(ScreenRect(program.Child(quorvane::Control::按钮1))));
  std::vector<double> times;
  for (int click = 0; click < clicks; ++click) {
    SendMessageW(output, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L""));
    LeftDown();
    // The button takes the press (and shows itself pushed) before the release is timed.
    WaitFor([&] {
      return (SendMessageW(program.Child(quorvane::Control::按钮1), BM_GETSTATE, 0, 0) &
              BST_PUSHED) != 0;
    });
    const auto release = Clock::now();
    LeftUp();
    // One message per check: every check is a round trip through the program's own thread,
    // which then has that much less time for the click.
    if (!SpinUntil([&] { return SendMessageW(output, WM_GETTEXTLENGTH, 0, 0) > 0; }, 5s)) {
      std::printf("click to result: no result after click %d\n", click);
      return;
    }
    times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - release).count());
    // Every click must have computed the same text, the right one for these inputs.
    const std::wstring text = TextOf(output);
    if (text != L"299.16") {
      std::printf("click to result: click %d gave \"%ls\"\n", click, text.c_str());
      return;
    }
  }
  std::sort(times.begin(), times.end());
  std::printf(
      "click to result, %d clicks: median %.2f ms, fastest %.2f ms, 90th percentile %.2f ms\n",
      clicks, Median(times), times.front(), times[times.size() * 9 / 10]);
  PostMessageW(program.MainWindow(), WM_CLOSE, 0, 0);
  program.WaitForExit();
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const int rounds = argc > 1 ? std::max(1, _wtoi(argv[1])) : 15;
  const int clicks = argc > 2 ? std::max(0, _wtoi(argv[2])) : 50;
  const std::vector<std::wstring> others(argv + std::min(argc, 3), argv + argc);
  ReportStart(rounds, others);
  if (clicks > 0) {
    ReportClicks(clicks);
  }
  return 0;
}
