// Registration of the player's component files. Nothing is run to register
// or unregister a file: the registration is a record in the registry store
// (HKEY_LOCAL_MACHINE\Software\Tolvanix\Components, one value per file name
// holding the absolute path that was registered), and unregistering a file
// removes the record of its name. Only absolute paths are taken, and only
// existing regular files are registered.
//
// Tests put a ScopedComponentRecorder in place of the store: while it
// lives, both calls are noted there in order and nothing is recorded.
//
// Blocks briefly on the registry file; UI thread.
#pragma once

#include <QString>

#include <functional>
#include <vector>

namespace tolvanix::platform {

inline constexpr char kComponentsKey[] = "Software\\Tolvanix\\Components";

// Records the file as registered. False for a path that is not absolute or
// not a regular file, and when the record cannot be written.
bool RegisterComponentFile(const QString& absolutePath);

// Removes the registration of the file's name, whatever path registered it
// (the name stands for the component, wherever its file lies); the file
// need not exist. False for a path that is not absolute and when a record
// is left behind.
bool UnregisterComponentFile(const QString& absolutePath);

// The path recorded for a component file name ("CapStill.dll"); empty when
// none is.
QString RegisteredComponentPath(const QString& fileName);

struct ComponentCall {
    bool registering = true;
    QString path;
    bool operator==(const ComponentCall&) const = default;
};

// The double: notes every call in order. Each call answers true, except
// the one made to fail; onCall runs for each call as it is made, before it
// answers (so a test can look at what the caller has written so far).
class ScopedComponentRecorder {
  public:
    ScopedComponentRecorder();
    ~ScopedComponentRecorder();
    ScopedComponentRecorder(const ScopedComponentRecorder&) = delete;
    ScopedComponentRecorder& operator=(const ScopedComponentRecorder&) = delete;

    const std::vector<ComponentCall>& Calls() const { return calls_; }
    // The call with this number (1 for the first) answers false.
    void FailCall(int number) { failing_ = number; }
    std::function<void(const ComponentCall&)> onCall;

    bool Note(const ComponentCall& call);

  private:
    std::vector<ComponentCall> calls_;
    int failing_ = 0;
    ScopedComponentRecorder* previous_;
};

}  // namespace tolvanix::platform
