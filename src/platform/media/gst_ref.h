// Small owners of GStreamer references. Each is made in one of three ways,
// named for what happens to the reference handed in:
//   Adopt:  the caller owned a full reference (a _new, a transfer-full
//           getter); the holder takes it over.
//   Sink:   a fresh floating object (gst_element_factory_make, a new pad);
//           the holder sinks the floating reference.
//   Borrow: a pointer someone else owns; the holder adds a reference.
// Used on every thread; a holder itself is not shared between threads.
#pragma once

#include <gst/gst.h>

#include <utility>

namespace tolvanix::platform::gst {

template <class T>
struct RefTraits {
    // GstObject and its subclasses.
    static void Ref(T* p) { gst_object_ref(p); }
    static void Unref(T* p) { gst_object_unref(p); }
    static void RefSink(T* p) { gst_object_ref_sink(p); }
};
template <>
struct RefTraits<GstCaps> {
    static void Ref(GstCaps* p) { gst_caps_ref(p); }
    static void Unref(GstCaps* p) { gst_caps_unref(p); }
    static void RefSink(GstCaps* p) { gst_caps_ref(p); }
};
template <>
struct RefTraits<GstSample> {
    static void Ref(GstSample* p) { gst_sample_ref(p); }
    static void Unref(GstSample* p) { gst_sample_unref(p); }
    static void RefSink(GstSample* p) { gst_sample_ref(p); }
};
template <>
struct RefTraits<GstBuffer> {
    static void Ref(GstBuffer* p) { gst_buffer_ref(p); }
    static void Unref(GstBuffer* p) { gst_buffer_unref(p); }
    static void RefSink(GstBuffer* p) { gst_buffer_ref(p); }
};
template <>
struct RefTraits<GstMessage> {
    static void Ref(GstMessage* p) { gst_message_ref(p); }
    static void Unref(GstMessage* p) { gst_message_unref(p); }
    static void RefSink(GstMessage* p) { gst_message_ref(p); }
};
template <>
struct RefTraits<GstQuery> {
    static void Ref(GstQuery* p) { gst_query_ref(p); }
    static void Unref(GstQuery* p) { gst_query_unref(p); }
    static void RefSink(GstQuery* p) { gst_query_ref(p); }
};

template <class T>
class Ref {
  public:
    Ref() = default;
    static Ref Adopt(T* p) { return Ref(p); }
    static Ref Sink(T* p) {
        if (p) RefTraits<T>::RefSink(p);
        return Ref(p);
    }
    static Ref Borrow(T* p) {
        if (p) RefTraits<T>::Ref(p);
        return Ref(p);
    }

    Ref(const Ref& other) : p_(other.p_) {
        if (p_) RefTraits<T>::Ref(p_);
    }
    Ref(Ref&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
    Ref& operator=(Ref other) noexcept {
        std::swap(p_, other.p_);
        return *this;
    }
    ~Ref() { reset(); }

    void reset() {
        if (T* p = std::exchange(p_, nullptr)) RefTraits<T>::Unref(p);
    }
    // Gives the reference up to a call that takes it over (transfer full).
    T* release() { return std::exchange(p_, nullptr); }
    T* get() const { return p_; }
    T* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }
    bool operator==(const Ref& other) const { return p_ == other.p_; }

  private:
    explicit Ref(T* p) : p_(p) {}
    T* p_ = nullptr;
};

using ElementRef = Ref<GstElement>;
using PadRef = Ref<GstPad>;
using CapsRef = Ref<GstCaps>;
using SampleRef = Ref<GstSample>;
using BusRef = Ref<GstBus>;
using FactoryRef = Ref<GstElementFactory>;

// A GError that is freed when it goes.
class ErrorHolder {
  public:
    ErrorHolder() = default;
    ErrorHolder(const ErrorHolder&) = delete;
    ErrorHolder& operator=(const ErrorHolder&) = delete;
    ~ErrorHolder() { g_clear_error(&error_); }
    GError** out() { return &error_; }
    const GError* get() const { return error_; }

  private:
    GError* error_ = nullptr;
};

// A g_malloc'ed string that is freed when it goes.
class GCharHolder {
  public:
    explicit GCharHolder(gchar* s) : s_(s) {}
    GCharHolder(const GCharHolder&) = delete;
    GCharHolder& operator=(const GCharHolder&) = delete;
    ~GCharHolder() { g_free(s_); }
    const gchar* get() const { return s_; }

  private:
    gchar* s_;
};

// The allocator arenas the process's threads share once the engine runs.
inline constexpr int kAllocatorArenas = 2;

// Initialises GStreamer for the engine, once per process, and answers
// whether it could; safe to call from any thread, any number of times.
bool InitializeEngine();

// Makes sure GStreamer is initialised, and ends the process when it cannot
// be; safe to call from any thread, any number of times.
void EnsureInitialized();

}  // namespace tolvanix::platform::gst
