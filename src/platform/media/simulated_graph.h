// The simulated twin of the filter-graph engine, for the player's tests: the
// same interfaces over scripted files and a manual clock. Nothing plays and
// nothing waits; a graph that "never gets ready" fails at once with
// HResult::Timeout, as the real one does after its time-out. UI thread only.
//
//   SimulatedMedia media;
//   media.AddFile("/m/a.mp4", {.duration = 5.0});
//   platform::ScopedFilgraphFactory twin(media.Factory());
//   ... the player opens /m/a.mp4 ...
//   media.AdvanceMs(200);  // every running graph plays on by 200 ms
#pragma once

#include <QColor>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "platform/media/filgraph.h"
#include "platform/media/filgraph_factory.h"

namespace tolvanix::platform {

// One knob per way a file can behave or misbehave.
struct SimulatedFile {
    double duration = 10.0;  // what Duration reads (0 or 60000 test the player's limits)
    bool seekable = true;    // false: seeks are refused, CanSeek* read 0
    bool hasAudio = true;
    bool hasVideo = true;
    int width = 320;
    int height = 240;
    QColor colour = QColor(0, 0, 255);  // every frame, in the picture, the image and the grabber
    double baseRate = 1.0;              // what Rate reads before it is set
    bool openFails = false;             // the source filter cannot be made (AddSourceFilter, RenderFile)
    bool prerollNeverEnds = false;      // everything that needs data fails with Timeout
    bool durationFails = false;
    bool positionReadFails = false;    // CurrentPosition fails (the player reads 0 then)
    bool seekFails = false;            // claims seeking, then a seek fails
    bool refuseRate = false;           // SetRate fails
    bool pinWontRender = false;        // IPinInfo::Render fails; RenderFile still works
    bool audioPinWontRender = false;   // only the audio pin's Render fails (after the video pin's)
    double endsEarlyAt = -1.0;         // the stream ends here, before the duration
    double failsAt = -1.0;             // a stream error here while playing (StreamFailed)
    bool freePinsAnswerNoPin = false;  // ConnectedTo of a free pin answers no pin instead of failing
    bool linkTypeFails = false;        // ConnectionMediaType of a linked pin fails
    // Runs once, when the graph is first asked for something that needs data
    // (Duration, CurrentPosition, Run, Pause, CanSeek*): the moment a real
    // graph prerolls.
    std::function<void()> onFirstData = nullptr;
};

class SimulatedGraph;

class SimulatedMedia : public std::enable_shared_from_this<SimulatedMedia> {
  public:
    static std::shared_ptr<SimulatedMedia> Create();

    void AddFile(const QString& path, SimulatedFile file);
    // A filter that can be added by name: accepts "video" or "audio" streams
    // as they come from the source, or nothing ("").
    void AddRegisteredFilter(const QString& name, const QString& accepts);
    // No graph can be made while set: the factory answers nullptr.
    void SetEngineMissing(bool missing) { engineMissing_ = missing; }
    // Runs for every graph made from now on, with its number (1 for the
    // first graph this media ever made), before the graph is handed out.
    void OnNewGraph(std::function<void(int number, SimulatedGraph& graph)> hook) {
        onNewGraph_ = std::move(hook);
    }

    // The manual clock: every running graph plays on by ms times its rate.
    void AdvanceMs(int ms);
    std::int64_t NowMs() const { return nowMs_; }

    // For SetFilgraphFactory / ScopedFilgraphFactory.
    FilgraphFactory Factory();
    std::shared_ptr<FilgraphManager> NewGraph();

    // Graphs made so far that are still alive, oldest first.
    std::vector<std::shared_ptr<SimulatedGraph>> LiveGraphs() const;
    int GraphsMade() const { return made_; }

    const SimulatedFile* FindFile(const QString& path) const;
    struct RegEntry {
        QString name;
        QString accepts;
    };
    const std::vector<RegEntry>& Registered() const { return registered_; }

  private:
    SimulatedMedia() = default;
    std::map<QString, SimulatedFile> files_;
    std::vector<RegEntry> registered_;
    std::vector<std::weak_ptr<SimulatedGraph>> graphs_;
    std::int64_t nowMs_ = 0;
    int made_ = 0;
    bool engineMissing_ = false;
    std::function<void(int, SimulatedGraph&)> onNewGraph_;
};

// Failures of one graph on top of its file's, for a test of several graphs
// of the same file.
struct SimulatedGraphFaults {
    bool runFails = false;
    bool pauseFails = false;
    bool seekFails = false;
    bool positionReadFails = false;
    bool imageFails = false;  // GetCurrentImage fails, as a renderer that cannot give its image
};

// What a test can read back from a graph besides its interfaces.
class SimulatedGraph : public FilgraphManager, public std::enable_shared_from_this<SimulatedGraph> {
  public:
    SimulatedGraphFaults faults;
    virtual FilterState RunState() const = 0;
    virtual std::int32_t LastVolume() const = 0;
    virtual QString Path() const = 0;
    virtual void Advance(int ms) = 0;
};

}  // namespace tolvanix::platform
