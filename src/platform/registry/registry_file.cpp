/*
 * Turns a registry key tree into JSON bytes and back. Serialize wraps the recursive output of
 * ToJson under the format name and version. Parse first checks the top-level object as a whole,
 * then hands the root object to TreeReader. TreeReader walks keys depth first, reading each key's
 * values before its subkeys, and adds one line to the caller's dropped list for each entry it
 * skips rather than giving up on the file. Names keep their spelling, but maps are keyed by the
 * Fold form, so a later name differing only in case is refused.
 */
#include "platform/registry/registry_file.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <cmath>

namespace tolvanix::platform::registry_file {
namespace {

constexpr char kFormatName[] = "tolvanix-registry";
constexpr int kFormatVersion = 1;
constexpr int kMaxDepth = 256;  // deeper nesting in a file means it is damaged

QJsonObject ToJson(const Node& n) {
    QJsonObject o;
    o["name"] = n.name;
    QJsonArray values;
    for (const auto& [folded, entry] : n.values) {
        const RegValue& v = entry.second;
        QJsonObject jv;
        jv["name"] = entry.first;
        switch (v.type) {
            case RegType::String:
                jv["type"] = "sz";
                jv["data"] = QString::fromUtf8(v.data);
                break;
            case RegType::Dword: {
                std::uint32_t d = 0;
                // DWORD data is read little-endian, from byte 3 down to byte 0, so byte 0 ends up
                // in the low 8 bits: bytes 01 00 00 00 give 1. Bytes missing from shorter data
                // count as 0.
                for (int i = 3; i >= 0; --i)
                    d = (d << 8) | static_cast<unsigned char>(i < v.data.size() ? v.data[i] : 0);
                jv["type"] = "dword";
                // Widened to qint64 so that values above 2147483647 are written as positive
                // numbers.
                jv["data"] = static_cast<qint64>(d);
                break;
            }
            case RegType::Binary:
                jv["type"] = "binary";
                jv["data"] = QString::fromLatin1(v.data.toBase64());
                break;
        }
        values.append(jv);
    }
    QJsonArray keys;
    // Both maps iterate in folded-name order, so the file lists keys and values sorted by folded
    // name, not in the order they were added.
    for (const auto& [folded, child] : n.keys) keys.append(ToJson(*child));
    o["values"] = values;
    o["keys"] = keys;
    return o;
}

// The value, or why it cannot be one.
std::optional<QString> ValueFromJson(const QJsonObject& o, RegValue* out) {
    const QString type = o.value("type").toString();
    const QJsonValue data = o.value("data");
    if (type == "sz") {
        if (!data.isString()) return QStringLiteral("text data that is no text");
        *out = RegValue::FromString(data.toString());
    } else if (type == "dword") {
        const double d = data.toDouble(-1);
        if (!data.isDouble() || d < 0 || d > 4294967295.0 || d != std::floor(d))
            return QStringLiteral("DWORD data that is no number from 0 to 4294967295");
        *out = RegValue::FromDword(static_cast<std::uint32_t>(d));
    } else if (type == "binary") {
        // Data that is not a string reads as an empty string, which decodes without error, so the
        // isString test is what rejects it.
        auto decoded = QByteArray::fromBase64Encoding(data.toString().toLatin1(),
                                                      QByteArray::AbortOnBase64DecodingErrors);
        if (!data.isString() || !decoded) return QStringLiteral("binary data that is no base 64");
        *out = RegValue::FromBinary(*decoded);
    } else {
        // Separates a type field that is absent or not text from a text type this version does not
        // know.
        return o.value("type").isString() ? QStringLiteral("type \"%1\" not known").arg(type)
                                          : QStringLiteral("no type");
    }
    // No reason means success, and *out holds the value.
    return std::nullopt;
}

class TreeReader {
  public:
    // The list is not owned and must outlive the reader.
    explicit TreeReader(QStringList* dropped) : dropped_(dropped) {}

    // Fills `out` from a key object whose name the caller has checked.
    void Key(const QJsonObject& o, const QString& path, int depth, Node* out) {
        // A missing "values" or "keys" field is not reported. A field that is present but not a
        // list is dropped with a reason.
        ReadValues(o.value("values"), path, out);
        const QJsonValue keys = o.value("keys");
        if (keys.isUndefined()) return;
        if (!keys.isArray()) return Drop(path, QStringLiteral("its subkeys, which are no list"));
        for (const QJsonValue& jk : keys.toArray()) {
            const QJsonObject k = jk.toObject();
            const QString name = k.value("name").toString();
            // A non-object entry becomes an empty object, so it also fails the name check. The
            // checks run in order, and only the first failing reason is recorded.
            if (!jk.isObject() || !k.value("name").isString() || name.isEmpty())
                Drop(path, QStringLiteral("a subkey without a name"));
            else if (name.contains(u'\\'))
                Drop(path, QStringLiteral("subkey \"%1\": \"\\\" in its name").arg(name));
            else if (depth + 1 > kMaxDepth)
                Drop(path, QStringLiteral("subkey \"%1\": deeper than %2 keys").arg(name).arg(kMaxDepth));
            else if (out->keys.count(Fold(name)) > 0)
                Drop(path, QStringLiteral("subkey \"%1\": a second key of that name").arg(name));
            else {
                auto child = std::make_unique<Node>();
                child->name = name;
                // The child is filled completely before it is inserted. Recursion depth is bounded
                // by kMaxDepth.
                Key(k, Join(path, name), depth + 1, child.get());
                out->keys.emplace(Fold(name), std::move(child));
            }
        }
    }

  private:
    void ReadValues(const QJsonValue& values, const QString& path, Node* out) {
        if (values.isUndefined()) return;
        if (!values.isArray()) return Drop(path, QStringLiteral("its values, which are no list"));
        for (const QJsonValue& jv : values.toArray()) {
            const QJsonObject v = jv.toObject();
            if (!jv.isObject() || !v.value("name").isString()) {
                Drop(path, QStringLiteral("a value without a name"));
                continue;
            }
            const QString name = v.value("name").toString();
            RegValue value;
            // emplace fails on a folded name that is already present, which keeps the first value.
            if (const auto why = ValueFromJson(v, &value))
                Drop(path, QStringLiteral("value \"%1\": %2").arg(name, *why));
            else if (!out->values.emplace(Fold(name), std::make_pair(name, value)).second)
                Drop(path, QStringLiteral("value \"%1\": a second value of that name").arg(name));
        }
    }

    static QString Join(const QString& path, const QString& name) {
        // Root subkeys get bare paths, e.g. "Software", then "Software\Foo".
        return path.isEmpty() ? name : path + u'\\' + name;
    }
    void Drop(const QString& path, const QString& what) {
        *dropped_ << (path.isEmpty() ? QStringLiteral("\\") : path) + QStringLiteral(": ") + what;
    }

    QStringList* dropped_;
};

}  // namespace

QString Fold(const QString& name) {
    // Case folding makes "ABC" and "abc" the same key.
    return name.toCaseFolded();
}

bool SameTree(const Node& a, const Node& b) {
    // The value maps compare stored spellings as well as values. The key maps are compared by size
    // and then walked in step, which works because both are sorted by folded name.
    if (a.name != b.name || a.values != b.values || a.keys.size() != b.keys.size()) return false;
    for (auto i = a.keys.begin(), j = b.keys.begin(); i != a.keys.end(); ++i, ++j) {
        if (i->first != j->first || !SameTree(*i->second, *j->second)) return false;
    }
    return true;
}

QByteArray Serialize(const Node& root) {
    QJsonObject top;
    top["format"] = kFormatName;
    top["version"] = kFormatVersion;
    top["root"] = ToJson(root);
    return QJsonDocument(top).toJson(QJsonDocument::Indented);
}

Reading Parse(const QByteArray& bytes) {
    Reading reading;
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject()) {
        reading.dropped << QStringLiteral("everything: no JSON object (%1)").arg(err.errorString());
        return reading;
    }
    const QJsonObject top = doc.object();
    // Read before the format check; a missing version becomes -1 and fails the test below.
    const double version = top.value("version").toDouble(-1);
    if (top.value("format").toString() != kFormatName) {
        reading.dropped << QStringLiteral("everything: not the format \"%1\"").arg(kFormatName);
        return reading;
    }
    // 1 and 2 pass; 0 and 1.5 give no tree.
    if (version < 1 || version != std::floor(version)) {
        reading.dropped << QStringLiteral("everything: no version of the format");
        return reading;
    }
    if (!top.value("root").isObject()) {
        reading.dropped << QStringLiteral("everything: no root key");
        return reading;
    }
    // A newer file is still read, because the reader only looks up fields it knows and ignores the
    // rest.
    reading.newer = version > kFormatVersion;
    reading.root = std::make_unique<Node>();
    // The root object's "name" is not read, so the parsed root's name stays empty. The path starts
    // empty and the depth at 0.
    TreeReader(&reading.dropped).Key(top.value("root").toObject(), QString(), 0, reading.root.get());
    return reading;
}

}  // namespace tolvanix::platform::registry_file
