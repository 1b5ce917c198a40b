// What scripts see of the stage and do to it: sprite instances found by
// name, their properties, their timelines, duplicates, the sounds, the
// clock and the random numbers. It reaches the stage through its methods
// alone, and keeps the budget of the bytes its scripts hold.
//
// UI thread only, with the stage it belongs to.
#pragma once

#include <QElapsedTimer>
#include <QRectF>
#include <QTransform>

#include <cstdint>
#include <memory>

#include "platform/flash/swf_actions.h"

namespace tolvanix::platform::swf {

class Stage;
struct PlacedObject;

class StageScripts : public ScriptHost {
  public:
    explicit StageScripts(Stage& stage);

    int Version() const override;
    const SwfLimits& Limits() const override;
    const std::shared_ptr<ScriptBudget>& Budget() override { return budget_; }
    std::shared_ptr<Clip> Root() override;
    std::shared_ptr<Clip> Parent(const Clip& clip) override;
    std::shared_ptr<Clip> Child(const Clip& clip, const QByteArray& name) override;
    std::size_t ObjectCount(const Clip& clip) override;
    QByteArray Name(const Clip& clip) override;
    ScriptVariables* Variables(const Clip& clip) override;
    ScriptVariables& VariablesOf(Clip& clip) override;
    int FrameCount(const Clip& clip) override;
    int CurrentFrame(const Clip& clip) override;
    int FindLabel(const Clip& clip, QByteArrayView label) override;
    void SetPlaying(const std::shared_ptr<Clip>& clip, bool playing) override;
    void Goto(const std::shared_ptr<Clip>& clip, int frame) override;
    ScriptValue Property(const std::shared_ptr<Clip>& clip, int property) override;
    void SetProperty(const std::shared_ptr<Clip>& clip, int property, const ScriptValue& value) override;
    void Duplicate(const std::shared_ptr<Clip>& clip, const QByteArray& name, int depth) override;
    void Remove(const std::shared_ptr<Clip>& clip) override;
    void StopSounds() override;
    std::vector<QByteArrayView> FrameActions(const Clip& clip, int frame) override;
    double BytesTotal() override;
    double Milliseconds() override;
    double Random() override;

  private:
    ScriptValue Str(const QByteArray& bytes) { return ScriptValue::String(bytes, budget_); }
    // The clip's extent in its parent's twips.
    QRectF Box(const Clip& clip, const QTransform& m);
    // The clip's twips to stage twips.
    QTransform Inside(const std::shared_ptr<Clip>& clip);

    Stage& stage_;
    std::shared_ptr<ScriptBudget> budget_;
    QElapsedTimer clock_;
    std::uint64_t random_ = 0;
};

}  // namespace tolvanix::platform::swf
