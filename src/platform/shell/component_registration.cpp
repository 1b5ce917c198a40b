#include "platform/shell/component_registration.h"

#include <QFileInfo>

#include "platform/registry/registry_store.h"

namespace tolvanix::platform {

bool RegisterComponentFile(const QString& absolutePath) {
    if (!absolutePath.startsWith(u'/')) return false;
    const QFileInfo info(absolutePath);
    if (!info.isFile()) return false;
    return RegistryStore::Default().SetValue(RegHive::LocalMachine, kComponentsKey, info.fileName(),
                                             RegValue::FromString(absolutePath));
}

QString RegisteredComponentPath(const QString& fileName) {
    const std::optional<RegValue> value =
        RegistryStore::Default().GetValue(RegHive::LocalMachine, kComponentsKey, fileName);
    if (!value || value->type != RegType::String) return {};
    return QString::fromUtf8(value->data);
}

}  // namespace tolvanix::platform
