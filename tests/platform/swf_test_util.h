// What the SWF engine's tests share: a movie read from bytes, a running
// stage, a drawn frame and its pixels.
#pragma once

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/flash/swf_button.h"
#include "platform/flash/swf_movie.h"
#include "platform/flash/swf_render.h"
#include "platform/flash/swf_stage.h"
#include "support/swf_fixtures.h"

namespace tolvanix::test {

// The movie in the bytes; null (and a test failure) when it does not load.
inline std::shared_ptr<const platform::swf::SwfMovie> LoadSwf(const QByteArray& bytes,
                                                              const platform::swf::SwfLimits& limits = {}) {
    auto result = platform::swf::ReadSwf(bytes, limits);
    if (const auto* error = std::get_if<platform::swf::SwfError>(&result)) {
        ADD_FAILURE() << "movie does not load: " << platform::swf::SwfErrorText(*error);
        return nullptr;
    }
    return std::get<std::shared_ptr<const platform::swf::SwfMovie>>(result);
}

inline bool Near(QColor a, QColor b, int tolerance = 6) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

inline std::string ColorText(QColor c) {
    return "(" + std::to_string(c.red()) + "," + std::to_string(c.green()) + "," + std::to_string(c.blue()) +
           ")";
}

// A pixel expected of a drawn frame.
struct Probe {
    QPoint at;
    QColor expected;
    int tolerance = 6;
};

inline void ExpectPixels(const QImage& image, const std::vector<Probe>& probes) {
    for (const Probe& p : probes) {
        const QColor got = image.pixelColor(p.at);
        EXPECT_TRUE(Near(got, p.expected, p.tolerance))
            << "at (" << p.at.x() << "," << p.at.y() << ") " << ColorText(got) << " instead of "
            << ColorText(p.expected);
    }
}

// A movie running on its own stage, drawn on demand.
struct RunningSwf {
    std::shared_ptr<const platform::swf::SwfMovie> movie;
    std::unique_ptr<platform::swf::Stage> stage;

    explicit RunningSwf(const QByteArray& bytes, const platform::swf::SwfLimits& limits = {})
        : movie(LoadSwf(bytes, limits)) {
        if (movie) stage = std::make_unique<platform::swf::Stage>(movie);
    }
    bool ok() const { return stage != nullptr; }
    void Advance(int frames = 1) {
        for (int i = 0; i < frames; ++i) stage->Advance();
    }
    QImage Draw(QSize size = QSize(160, 120)) { return platform::swf::Renderer(*stage).Render(size); }
};

}  // namespace tolvanix::test
