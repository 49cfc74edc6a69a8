// The windowed run: opens the portrait window, feeds input to the game, draws every frame.
#pragma once

#include <string>

#include "app/GameApp.h"

namespace wm {

struct WindowedOptions {
    std::string screenshot;     // write a PNG after `frames` frames and exit
    int frames = 0;             // with a screenshot: frames to render first (fixed 1/60 s steps)
    std::string script;         // driver commands to play in the window first (- : standard input)
    bool stats = false;         // print frame statistics once a second (standard error)
    bool statsOverlay = false;  // also draw them over the game (F1 switches it too)
    // Renderer choices (--set render.scale=0.75, render.msaa=4, render.edge_filter=1,
    // render.smooth_edges=0).
    float renderScale = 0.f;
    int msaaSamples = -1;
    bool edgeFilter = false;
    bool smoothEdges = true;
    // The window: its size in screen points (--set window.size=WxH; 0: the largest that
    // fits the display), else the shape of a 720 x canvasHeight canvas (--set ui.height=N).
    int width = 0, height = 0;
    float canvasHeight = 1280.f;
};

// Runs until the window closes. Returns the process exit code.
int RunWindowed(GameOptions options, const WindowedOptions& w);

}  // namespace wm
