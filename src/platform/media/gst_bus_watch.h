// Hearing a pipeline's bus without a main loop. The engines poll their
// pipelines; what they need of the bus (a failure, the end, a finished
// state change) is noted by a sync handler on the thread that posts the
// message, mostly a streaming thread, and every message is then dropped,
// so that nothing piles up on a bus that nobody drains. A message kept
// would keep its source, and through it the whole pipeline with its
// threads and descriptors.
#pragma once

#include <gst/gst.h>

#include <atomic>
#include <functional>
#include <memory>

#include "platform/media/gst_ref.h"

namespace tolvanix::platform::gst {

// What a bus has told so far; read and cleared from any thread.
struct BusNews {
    std::atomic<bool> failed{false};     // an error came
    std::atomic<bool> ended{false};      // the end of the stream came
    std::atomic<unsigned> asyncDone{0};  // state changes the pipeline ended on its own time
};

// Notes every message of the pipeline's bus into news while it lives. An
// error is logged when it is the first since news.failed was last cleared:
// the first one says what broke, those after it follow from it. heard, when
// given, is told of each message after the news is noted, on the same
// thread.
class BusWatch {
  public:
    using Heard = std::function<void(GstMessage*)>;
    // news must outlive every message the pipeline posts: take the watch off
    // once the pipeline is in the NULL state, when no thread posts.
    BusWatch(GstElement* pipeline, BusNews& news, Heard heard = {});
    // For a pipeline that may be left running to a thread of its own: the
    // news stays for as long as a streaming thread may still post to it.
    BusWatch(GstElement* pipeline, std::shared_ptr<BusNews> news, Heard heard = {});
    ~BusWatch();
    BusWatch(const BusWatch&) = delete;
    BusWatch& operator=(const BusWatch&) = delete;

  private:
    struct Listener;
    static GstBusSyncReply OnMessage(GstBus*, GstMessage* message, gpointer listener);
    BusRef bus_;
};

// A new pipeline with its bus watched; stopped (NULL) and freed when it goes.
class WatchedPipeline {
  public:
    explicit WatchedPipeline(BusWatch::Heard heard = {});
    ~WatchedPipeline();
    WatchedPipeline(const WatchedPipeline&) = delete;
    WatchedPipeline& operator=(const WatchedPipeline&) = delete;

    GstElement* get() const { return pipeline_.get(); }
    GstBin* bin() const { return GST_BIN(pipeline_.get()); }
    BusNews& News() { return news_; }
    // False when the change failed at once.
    bool SetState(GstState state);

  private:
    ElementRef pipeline_;
    BusNews news_;
    BusWatch watch_;
};

}  // namespace tolvanix::platform::gst
