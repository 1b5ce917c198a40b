/*
 * Asks UDisks2 on the system D-Bus to mount a block device's file system, and answers the mount
 * point with a trailing "/".
 */
#include "platform/devices/udisks.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QFileInfo>
#include <QVariantMap>

namespace tolvanix::platform {

QString MountThroughUDisks(const QString& device) {
    // The object path uses the kernel name, so "/dev/cdrom" resolves to "sr0"; a path that does
    // not resolve gives an empty name.
    const QString name = QFileInfo(QFileInfo(device).canonicalFilePath()).fileName();
    if (name.isEmpty()) return {};
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) return {};
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.UDisks2"),
        QStringLiteral("/org/freedesktop/UDisks2/block_devices/") + name,
        QStringLiteral("org.freedesktop.UDisks2.Filesystem"), QStringLiteral("Mount"));
    QVariantMap options;
    options.insert(QStringLiteral("auth.no_user_interaction"), true);
    call << options;
    // Blocks for up to kUDisksTimeoutMs.
    const QDBusReply<QString> reply = bus.call(call, QDBus::Block, kUDisksTimeoutMs);
    // An error reply or an answer that is not an absolute path gives "".
    if (!reply.isValid() || !reply.value().startsWith(u'/')) return {};
    QString root = reply.value();
    if (!root.endsWith(u'/')) root += u'/';
    return root;
}

}  // namespace tolvanix::platform
