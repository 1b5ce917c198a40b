#include "platform/registry/registry_file.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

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
                for (int i = 3; i >= 0; --i)
                    d = (d << 8) | static_cast<unsigned char>(i < v.data.size() ? v.data[i] : 0);
                jv["type"] = "dword";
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
    for (const auto& [folded, child] : n.keys) keys.append(ToJson(*child));
    o["values"] = values;
    o["keys"] = keys;
    return o;
}

bool ValueFromJson(const QJsonValue& jv, QString* name, RegValue* out) {
    if (!jv.isObject()) return false;
    const QJsonObject o = jv.toObject();
    if (!o.value("name").isString() || !o.value("type").isString()) return false;
    *name = o.value("name").toString();
    const QString type = o.value("type").toString();
    const QJsonValue data = o.value("data");
    if (type == "sz") {
        if (!data.isString()) return false;
        *out = RegValue::FromString(data.toString());
    } else if (type == "dword") {
        if (!data.isDouble()) return false;
        const double d = data.toDouble();
        if (d < 0 || d > 4294967295.0 || d != static_cast<double>(static_cast<std::uint32_t>(d)))
            return false;
        *out = RegValue::FromDword(static_cast<std::uint32_t>(d));
    } else if (type == "binary") {
        if (!data.isString()) return false;
        auto decoded = QByteArray::fromBase64Encoding(data.toString().toLatin1(),
                                                      QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded) return false;
        *out = RegValue::FromBinary(*decoded);
    } else {
        return false;
    }
    return true;
}

bool NodeFromJson(const QJsonValue& jn, int depth, bool isRoot, Node* out) {
    if (depth > kMaxDepth || !jn.isObject()) return false;
    const QJsonObject o = jn.toObject();
    if (!o.value("name").isString() || !o.value("values").isArray() || !o.value("keys").isArray())
        return false;
    out->name = o.value("name").toString();
    if (!isRoot && (out->name.isEmpty() || out->name.contains(u'\\'))) return false;
    for (const QJsonValue& jv : o.value("values").toArray()) {
        QString name;
        RegValue v;
        if (!ValueFromJson(jv, &name, &v)) return false;
        if (!out->values.emplace(Fold(name), std::make_pair(name, v)).second) return false;
    }
    for (const QJsonValue& jk : o.value("keys").toArray()) {
        auto child = std::make_unique<Node>();
        if (!NodeFromJson(jk, depth + 1, false, child.get())) return false;
        const QString folded = Fold(child->name);
        if (!out->keys.emplace(folded, std::move(child)).second) return false;
    }
    return true;
}

}  // namespace

QString Fold(const QString& name) {
    return name.toCaseFolded();
}

QByteArray Serialize(const Node& root) {
    QJsonObject top;
    top["format"] = kFormatName;
    top["version"] = kFormatVersion;
    top["root"] = ToJson(root);
    return QJsonDocument(top).toJson(QJsonDocument::Indented);
}

std::unique_ptr<Node> Parse(const QByteArray& bytes) {
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject()) return nullptr;
    const QJsonObject top = doc.object();
    if (top.value("format").toString() != kFormatName || top.value("version").toInt(-1) != kFormatVersion)
        return nullptr;
    auto root = std::make_unique<Node>();
    if (!NodeFromJson(top.value("root"), 0, true, root.get())) return nullptr;
    root->name.clear();
    return root;
}

}  // namespace tolvanix::platform::registry_file
