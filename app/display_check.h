// What the survey programs say when there is no display to open windows on.
#pragma once

namespace app {

inline constexpr const char* kNoDisplayMessage =
    "没有可用的图形显示（未设置 DISPLAY 或 WAYLAND_DISPLAY），无法打开窗口。\n"
    "不用窗口打印调查表请用 survey print（说明见 survey print --help）。\n";

}  // namespace app
