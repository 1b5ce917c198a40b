#include "platform/media/gst_bus_watch.h"

#include <utility>

#include "platform/media/gst_log.h"

namespace tolvanix::platform::gst {

// What the handler needs, owned by the bus: GStreamer frees it only once no
// thread is inside the handler any more, also after the watch came off.
struct BusWatch::Listener {
    std::shared_ptr<BusNews> news;
    Heard heard;
};

BusWatch::BusWatch(GstElement* pipeline, BusNews& news, Heard heard)
    : BusWatch(pipeline, std::shared_ptr<BusNews>(std::shared_ptr<BusNews>(), &news), std::move(heard)) {}

BusWatch::BusWatch(GstElement* pipeline, std::shared_ptr<BusNews> news, Heard heard)
    : bus_(BusRef::Adopt(gst_element_get_bus(pipeline))) {
    gst_bus_set_sync_handler(bus_.get(), OnMessage, new Listener{std::move(news), std::move(heard)},
                             [](gpointer listener) { delete static_cast<Listener*>(listener); });
}

BusWatch::~BusWatch() {
    gst_bus_set_sync_handler(bus_.get(), nullptr, nullptr, nullptr);
}

GstBusSyncReply BusWatch::OnMessage(GstBus*, GstMessage* message, gpointer listener) {
    const auto& self = *static_cast<const Listener*>(listener);
    BusNews& news = *self.news;
    switch (GST_MESSAGE_TYPE(message)) {
        case GST_MESSAGE_ERROR:
            if (!news.failed.exchange(true)) LogBusError(message);
            break;
        case GST_MESSAGE_EOS:
            news.ended = true;
            break;
        case GST_MESSAGE_ASYNC_DONE:
            // Only the pipeline itself posts this on its bus: its elements' go to it.
            ++news.asyncDone;
            break;
        default:
            break;
    }
    if (self.heard) self.heard(message);
    // A dropped message is ours to free.
    gst_message_unref(message);
    return GST_BUS_DROP;
}

WatchedPipeline::WatchedPipeline(BusWatch::Heard heard)
    : pipeline_(ElementRef::Sink(gst_pipeline_new(nullptr))),
      watch_(pipeline_.get(), news_, std::move(heard)) {}

WatchedPipeline::~WatchedPipeline() {
    // The streaming threads stop before the watch comes off.
    gst_element_set_state(pipeline_.get(), GST_STATE_NULL);
}

bool WatchedPipeline::SetState(GstState state) {
    return gst_element_set_state(pipeline_.get(), state) != GST_STATE_CHANGE_FAILURE;
}

}  // namespace tolvanix::platform::gst
