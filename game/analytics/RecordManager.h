// Names the folders where captures of play would go: "Records/Video" and
// "Records/ScreenShots" beside the game's data folder. Capturing itself is not part of
// the game: the operations record nothing, raise no event and never report a video
// being recorded. A plain class; nothing in the game calls it yet.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Routine.h"

namespace Nuvex {

class RecordManager {
public:
    std::vector<std::function<void(int)>> OnDelayEvent;
    std::vector<std::function<void()>> OnBeforeStartVideoEvent;
    std::vector<std::function<void()>> OnVideoStopedEvent;

    // Full paths; the folders are not created.
    static std::string VideoFolder();
    static std::string ImageFolder();
    // `dataPath`/../Records/`leaf`, normalised: the data folder's last segment is
    // replaced (/x/app/data gives /x/app/Records/Video).
    static std::string FolderBeside(const std::string& dataPath, const std::string& leaf);

    void ScreenShot() {}
    bool IsVideoRecording() const { return _videoStarted; }
    // Ends at once without doing anything.
    engine::Routine StartVideo(int delay, float duration);
    void StopVideo() {}

private:
    bool _videoStarted = false;
};

}  // namespace Nuvex
