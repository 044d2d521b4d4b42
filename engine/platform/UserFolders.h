// The user's own folders on a desktop (XDG base and user directories), for files the
// game writes for the user rather than for itself.
#pragma once

#include <string>

namespace engine {

// XDG_PICTURES_DIR from the user-dirs.dirs file ($XDG_CONFIG_HOME or ~/.config), else
// ~/Pictures when it exists; empty when neither names a folder.
std::string PicturesFolder();
// The game's data folder: $XDG_DATA_HOME/battle, else ~/.local/share/battle. Not created.
std::string DataFolder();
// The game's state folder (logs and records that are not the user's data):
// $XDG_STATE_HOME/battle, else ~/.local/state/battle. Not created.
std::string StateFolder();
// Where screenshots go: the pictures folder, else the data folder's "screenshots";
// created when missing. Empty (logged) when it cannot be.
std::string ScreenshotFolder();

}  // namespace engine
