/*
 * Registers and unregisters component files as string values in the LocalMachine hive of the
 * default registry store, one value per file name under kComponentsKey. While a
 * ScopedComponentRecorder lives, each call goes to the newest recorder instead and the store is
 * not touched. Recorders nest: each saves the one before it and puts it back when destroyed, so
 * they must end in reverse order of creation.
 */
#include "platform/shell/component_registration.h"

#include <QFileInfo>

#include "platform/registry/registry_store.h"

namespace tolvanix::platform {
namespace {

// One pointer shared by every call in the process; null when no recorder lives.
ScopedComponentRecorder*& Recorder() {
    static ScopedComponentRecorder* recorder = nullptr;
    return recorder;
}

// The text after the last "/": "/opt/x/CapStill.dll" gives "CapStill.dll", and "/opt/x/" gives an
// empty name.
QString FileNameOf(const QString& path) {
    return path.mid(path.lastIndexOf(u'/') + 1);
}

}  // namespace

bool RegisterComponentFile(const QString& absolutePath) {
    // The recorder is asked before any check, so even a relative path is noted and answered by it.
    if (ScopedComponentRecorder* recorder = Recorder()) return recorder->Note({true, absolutePath});
    if (!absolutePath.startsWith(u'/')) return false;
    const QFileInfo info(absolutePath);
    if (!info.isFile()) return false;
    // The value is named by the file name alone, so registering the same name from another folder
    // overwrites the earlier path.
    return RegistryStore::Default().SetValue(RegHive::LocalMachine, kComponentsKey, info.fileName(),
                                             RegValue::FromString(absolutePath));
}

bool UnregisterComponentFile(const QString& absolutePath) {
    if (ScopedComponentRecorder* recorder = Recorder()) return recorder->Note({false, absolutePath});
    const QString name = FileNameOf(absolutePath);
    if (!absolutePath.startsWith(u'/') || name.isEmpty()) return false;
    RegistryStore& store = RegistryStore::Default();
    // DeleteValue is false both for a failed write and for a value that was not there, so an
    // absent record afterwards still counts as success.
    return store.DeleteValue(RegHive::LocalMachine, kComponentsKey, name) ||
           !store.GetValue(RegHive::LocalMachine, kComponentsKey, name);
}

QString RegisteredComponentPath(const QString& fileName) {
    const std::optional<RegValue> value =
        RegistryStore::Default().GetValue(RegHive::LocalMachine, kComponentsKey, fileName);
    if (!value || value->type != RegType::String) return {};
    return QString::fromUtf8(value->data);
}

ScopedComponentRecorder::ScopedComponentRecorder() : previous_(Recorder()) {
    Recorder() = this;
}

ScopedComponentRecorder::~ScopedComponentRecorder() {
    Recorder() = previous_;
}

bool ScopedComponentRecorder::Note(const ComponentCall& call) {
    calls_.push_back(call);
    if (onCall) onCall(call);
    // With failing_ at 0 no call fails, since the count is at least 1 here.
    return static_cast<int>(calls_.size()) != failing_;
}

}  // namespace tolvanix::platform
