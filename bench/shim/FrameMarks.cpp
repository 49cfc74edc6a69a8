// Preloaded into a program that shows its frames with SDL_GL_SwapWindow (this game or a peer
// such as another SDL game), so bench_game_window measures every program the same way from
// outside. After each real swap it counts the frame and:
//   - on the first one writes "@first" (the first pixels reached the window);
//   - runs the steps of WM_FRAME_SCRIPT due at this frame, steps separated by ';', each
//     "FRAME ACTION [ARGS]": mark (writes "@mark FRAME"), key NAME (an SDL key name, pressed
//     and released), press X Y, move X Y, release X Y (the left mouse button, window pixels),
//     shot FILE (the frame being shown, as a binary PPM) and quit.
// Lines go to the file descriptor in WM_FRAME_MARKS_FD (default 1), written whole.
// Built as a module of its own; nothing in the game links it.
#include <SDL.h>
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Step {
    long frame = 0;
    std::string action, arg;
    int x = 0, y = 0;
};

struct State {
    bool loaded = false;
    long frame = 0;
    int fd = 1;
    std::vector<Step> steps;
    size_t next = 0;
    int mouseX = 0, mouseY = 0;
};

State& S() {
    static State s;
    return s;
}

void Emit(const std::string& line) {
    std::string l = line + "\n";
    const char* p = l.data();
    size_t left = l.size();
    while (left > 0) {
        ssize_t n = write(S().fd, p, left);
        if (n <= 0) return;
        p += n;
        left -= static_cast<size_t>(n);
    }
}

void Load() {
    State& s = S();
    s.loaded = true;
    if (const char* fd = std::getenv("WM_FRAME_MARKS_FD"); fd && *fd) s.fd = std::atoi(fd);
    const char* script = std::getenv("WM_FRAME_SCRIPT");
    if (!script) return;
    std::string all = script;
    size_t pos = 0;
    while (pos <= all.size()) {
        size_t end = all.find(';', pos);
        if (end == std::string::npos) end = all.size();
        std::string part = all.substr(pos, end - pos);
        pos = end + 1;
        char action[32] = {}, arg[512] = {};
        long frame = 0;
        int n = std::sscanf(part.c_str(), " %ld %31s %511[^\n]", &frame, action, arg);
        if (n < 2) continue;
        Step st;
        st.frame = frame;
        st.action = action;
        st.arg = n > 2 ? arg : "";
        std::sscanf(st.arg.c_str(), "%d %d", &st.x, &st.y);
        s.steps.push_back(st);
    }
}

void PushMouse(SDL_Window* w, Uint32 type, int x, int y) {
    State& s = S();
    SDL_Event e{};
    e.type = type;
    Uint32 id = SDL_GetWindowID(w);
    if (type == SDL_MOUSEMOTION) {
        e.motion.windowID = id;
        e.motion.x = x, e.motion.y = y;
        e.motion.xrel = x - s.mouseX, e.motion.yrel = y - s.mouseY;
        e.motion.state = SDL_BUTTON_LMASK;
    } else {
        e.button.windowID = id;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.clicks = 1;
        e.button.x = x, e.button.y = y;
    }
    s.mouseX = x, s.mouseY = y;
    SDL_PushEvent(&e);
}

void PushKey(SDL_Window* w, const std::string& name) {
    SDL_Keycode k = SDL_GetKeyFromName(name.c_str());
    if (k == SDLK_UNKNOWN) {
        Emit("@error unknown key " + name);
        return;
    }
    for (Uint32 type : {Uint32{SDL_KEYDOWN}, Uint32{SDL_KEYUP}}) {
        SDL_Event e{};
        e.type = type;
        e.key.windowID = SDL_GetWindowID(w);
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.sym = k;
        e.key.keysym.scancode = SDL_GetScancodeFromKey(k);
        SDL_PushEvent(&e);
    }
}

// The picture about to be shown (the back buffer, read just before the swap), through the
// context's own glReadPixels.
void Shot(SDL_Window* w, const std::string& path) {
    using ReadPixels = void (*)(int, int, int, int, unsigned, unsigned, void*);
    using BindFramebuffer = void (*)(unsigned, unsigned);
    using PixelStore = void (*)(unsigned, int);
    auto read = reinterpret_cast<ReadPixels>(SDL_GL_GetProcAddress("glReadPixels"));
    auto bind = reinterpret_cast<BindFramebuffer>(SDL_GL_GetProcAddress("glBindFramebuffer"));
    auto store = reinterpret_cast<PixelStore>(SDL_GL_GetProcAddress("glPixelStorei"));
    int width = 0, height = 0;
    SDL_GL_GetDrawableSize(w, &width, &height);
    if (!read || width <= 0 || height <= 0) return;
    std::vector<unsigned char> px(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
    if (bind) bind(0x8CA8 /* GL_READ_FRAMEBUFFER */, 0);
    if (store) store(0x0D05 /* GL_PACK_ALIGNMENT */, 1);
    read(0, 0, width, height, 0x1907 /* GL_RGB */, 0x1401 /* GL_UNSIGNED_BYTE */, px.data());
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    std::fprintf(f, "P6\n%d %d\n255\n", width, height);
    const size_t row = static_cast<size_t>(width) * 3;
    for (int y = height - 1; y >= 0; --y) std::fwrite(px.data() + row * y, 1, row, f);
    std::fclose(f);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void SDL_GL_SwapWindow(SDL_Window* window) {
    using Swap = void (*)(SDL_Window*);
    static Swap real = reinterpret_cast<Swap>(dlsym(RTLD_NEXT, "SDL_GL_SwapWindow"));
    State& s = S();
    if (!s.loaded) Load();
    ++s.frame;
    // A shot reads the picture before it is swapped out.
    for (size_t i = s.next; i < s.steps.size() && s.steps[i].frame <= s.frame; ++i)
        if (s.steps[i].action == "shot") Shot(window, s.steps[i].arg);
    if (real) real(window);
    if (s.frame == 1) Emit("@first");
    while (s.next < s.steps.size() && s.steps[s.next].frame <= s.frame) {
        const Step& st = s.steps[s.next++];
        if (st.action == "mark")
            Emit("@mark " + std::to_string(s.frame));
        else if (st.action == "key")
            PushKey(window, st.arg);
        else if (st.action == "press")
            PushMouse(window, SDL_MOUSEBUTTONDOWN, st.x, st.y);
        else if (st.action == "move")
            PushMouse(window, SDL_MOUSEMOTION, st.x, st.y);
        else if (st.action == "release")
            PushMouse(window, SDL_MOUSEBUTTONUP, st.x, st.y);
        else if (st.action == "quit") {
            SDL_Event e{};
            e.type = SDL_QUIT;
            SDL_PushEvent(&e);
        }
    }
}
