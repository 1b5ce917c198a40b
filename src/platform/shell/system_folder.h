// The folder the player takes for the system's own shared libraries, where
// components that come with the system would lie. It is "/usr/lib/" unless
// the platform is configured with another folder (a system that keeps them
// elsewhere, or a test that makes its own). UI thread only.
#pragma once

#include <QString>

namespace tolvanix::platform {

inline constexpr char kDefaultSystemFolder[] = "/usr/lib/";

// The configured folder, always with a trailing "/". Whether it exists is
// the caller's test.
QString SystemFolder();
// Configures the folder; an empty text brings the default back.
void SetSystemFolder(const QString& folder);

// Configures the folder for one scope and restores the previous one.
class ScopedSystemFolder {
  public:
    explicit ScopedSystemFolder(const QString& folder);
    ~ScopedSystemFolder();
    ScopedSystemFolder(const ScopedSystemFolder&) = delete;
    ScopedSystemFolder& operator=(const ScopedSystemFolder&) = delete;

  private:
    QString previous_;
};

}  // namespace tolvanix::platform
