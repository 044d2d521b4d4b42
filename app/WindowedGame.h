// The game in a window: the platform, the renderer and the interface around the same
// World the headless runner uses. Without a scene it is the whole game: the start-up
// scene, the lobby, matchmaking, battles and results (with --autopilot a FlowPilot
// presses the buttons). The match is seen through the player's own camera
// rig and played with the on-screen joystick, the keyboard or a gamepad; --spectate
// (or --follow) watches it through a free or following camera instead. Scenes without
// a player (the arena, the walking scenario, the gallery) are watched. F3 shows frame
// times; a script (InputScript.h) can play the input and take screenshots.
#pragma once

#include <cstdint>
#include <string>

struct WindowedOptions {
    std::uint64_t seed = 1;
    float seconds = 0;          // game seconds before it closes by itself; 0: never
    std::string scene;          // empty: the game's flow from the start-up scene
    std::string content;
    int width = 1280, height = 720;
    bool windowed = true;
    int benchFrames = 0;        // > 0: measure that many frames, print, and quit
    float benchAfter = 0;       // seconds (fixed 60 Hz frames) of the loaded scene before measuring starts
    bool verbose = false;
    std::string screenshot;     // saves the last frame drawn to this PNG file
    bool overlay = false;       // the frame-time overlay shows from the start
    int follow = 0;             // roster index the camera follows first (0: the player)
    bool weaponGallery = false; // the weapon gallery (WeaponGallery.h) instead of `scene`
    bool autopilot = false;     // the player plays by itself (Autopilot.h)
    bool spectate = false;      // watch through a spectator camera, not the player's
    std::string script;         // scripted input and screenshots (InputScript.h)
    std::string dataDir;        // the saved player record's folder
};

// Runs until the window closes; the process exit code. Returns -1 when no window
// could be opened (the caller falls back to a headless match), with the reason in
// `error`.
int RunWindowed(const WindowedOptions& options, std::string& error);
