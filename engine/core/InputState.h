// Keys pressed in this frame and the application's focus.
#pragma once

#include <set>

namespace wm {

enum class KeyCode { Space, Escape, Return, Left, Right, Up, Down };

// A finger (or the mouse) pressed, moved while down, lifted: the window reports it and the
// interface's event system takes it, in these words.
enum class PointerKind { Down, Move, Up };

class InputState {
  public:
    void Press(KeyCode k) { down_.insert(k); }
    bool IsDown(KeyCode k) const { return down_.count(k) > 0; }
    void EndFrame() { down_.clear(); }  // a key counts in the frame it was pressed in
    bool focus = true;

  private:
    std::set<KeyCode> down_;
};

}  // namespace wm
