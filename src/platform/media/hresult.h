// Results of the media engine's calls. Every call answers with an HResult
// (or a Result<T> that carries either a value or a failing HResult); no call
// throws. Success codes are >= 0, failures < 0, as the player's code tests
// them (Succeeded / Failed).
#pragma once

#include <cassert>
#include <cstdint>
#include <utility>

namespace tolvanix::platform {

enum class HResult : std::int32_t {
    Ok = 0,
    False = 1,           // done, but not everything (a partial render)
    Fail = -1,           // the engine could not do it
    NotImpl = -2,        // the graph has no part that could do it (no audio renderer)
    NoInterface = -3,    // the graph has no such interface (no video renderer)
    InvalidArg = -4,     // a value out of range (volume, rate)
    Pointer = -5,        // a needed object or buffer was not given
    OutOfMemory = -6,    // a buffer too small for the image
    Unexpected = -7,     // the call does not fit the graph's state
    NotConnected = -8,   // a pin without a connected pin
    Timeout = -9,        // the graph did not get ready in time
    CannotRender = -10,  // no way was found to render a pin or file
    FileNotFound = -11,  // not an absolute path of a readable regular file
    NotSeekable = -12,   // the stream refused the seek
    GraphGone = -13,     // an information object outlived its graph
    AlreadyConnected = -14,
};

constexpr bool Succeeded(HResult hr) {
    return static_cast<std::int32_t>(hr) >= 0;
}
constexpr bool Failed(HResult hr) {
    return static_cast<std::int32_t>(hr) < 0;
}

// A value, or the failure that prevented it.
template <class T>
class Result {
  public:
    Result(T value) : value_(std::move(value)), hr_(HResult::Ok) {}  // NOLINT: implicit on purpose
    Result(HResult failure) : value_(), hr_(failure) {               // NOLINT
        assert(Failed(failure));
        if (Succeeded(failure)) hr_ = HResult::Fail;
    }

    bool ok() const { return Succeeded(hr_); }
    explicit operator bool() const { return ok(); }
    HResult status() const { return hr_; }
    const T& value() const& {
        assert(ok());
        return value_;
    }
    // From a temporary the value is moved out, so that
    // `for (auto& f : *graph.FilterCollection())` does not dangle.
    T value() && {
        assert(ok());
        return std::move(value_);
    }
    const T& operator*() const& { return value(); }
    T operator*() && { return std::move(*this).value(); }
    const T* operator->() const { return &value(); }
    T value_or(T fallback) const { return ok() ? value_ : std::move(fallback); }

  private:
    T value_;
    HResult hr_;
};

}  // namespace tolvanix::platform
