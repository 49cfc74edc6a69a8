// Where the game keeps its files (progress, queued analytics, notifications, remote values).
#pragma once

#include <filesystem>

namespace wm {

// The default data directory by the XDG rules: $XDG_DATA_HOME/wobblemoor when that is an
// absolute path, else $HOME/.local/share/wobblemoor (HOME from the password database when
// unset), else ./wobblemoor-data. Does not create it.
std::filesystem::path DefaultDataDirectory();

}  // namespace wm
